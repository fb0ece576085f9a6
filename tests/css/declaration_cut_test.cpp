// Cutting declarations: the bytes that end or nest a declaration are found
// sixteen at a time in long runs of other bytes, so each is tried at every
// place of a long body, the ends of the sixteen-byte pieces included.
#include "css/declaration_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace cssfilter {
namespace {

TEST(DeclarationCut, FindsEachByteThatMattersAnywhereInALongBody) {
  const std::string filler(40, 'a');
  for (std::size_t at = 0; at <= filler.size(); ++at) {
    const auto cut = [&](std::string_view inserted) {
      std::string body = filler;
      body.insert(at, inserted);
      return cutDeclaration(body, 0);
    };
    const std::string where = "at " + std::to_string(at);
    EXPECT_EQ(cut(";").end, at) << where;
    EXPECT_EQ(cut(";").next, at + 1) << where;
    EXPECT_EQ(cut(":").colon, at) << where;
    // Nesting and strings hide a ";" up to their end.
    EXPECT_EQ(cut("(;);").end, at + 3) << where;
    EXPECT_EQ(cut("[;];").end, at + 3) << where;
    EXPECT_EQ(cut("\";\";").end, at + 3) << where;
    EXPECT_EQ(cut("';';").end, at + 3) << where;
    EXPECT_EQ(cut("\\;;").end, at + 2) << where;
    const DeclarationCut block = cut("{;}");
    EXPECT_TRUE(block.block) << where;
    EXPECT_EQ(block.end, at + 3) << where;
    EXPECT_EQ(cutDeclaration<true>(filler.substr(0, at) + "/*;*/;" + filler, 0).end, at + 5) << where;
  }
  // Bytes next to the ones that matter are plain ones.
  const std::string plain = "!#&*+,-.019<=>?@AZ^_`az|~";
  EXPECT_EQ(cutDeclaration(plain + plain + ";", 0).end, 2 * plain.size());
  EXPECT_EQ(cutDeclaration(std::string(30, '\xA8') + std::string(30, '\xDB') + ";", 0).end, 60u);
  EXPECT_EQ(cutDeclaration(std::string(30, ')') + ";", 0).end, 30u);
  EXPECT_EQ(cutDeclaration(std::string(30, '}') + ";", 0).end, 30u);
}

}  // namespace
}  // namespace cssfilter
