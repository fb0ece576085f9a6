// The import's compact sheet: selector texts interned once, in the order in
// which they first appear, and the longhands of every rule that names one.
#include <gtest/gtest.h>

#include <string>

#include "css/import_sheet.h"

namespace cssfilter {
namespace {

TEST(ImportSheet, InternsEachTextOnceInFirstAppearanceOrder) {
  ImportSheet sheet;
  ASSERT_EQ(0, sheet.parse("b, a { color: red } a, c, a { margin-top: 1pt } , { color: red } "
                           "d { } e {color:red"));
  // The empty body of "d" keeps no rule; the open block of "e" does.
  EXPECT_EQ(4u, sheet.ruleCount());
  ASSERT_EQ(4u, sheet.selectorCount());
  EXPECT_EQ("b", sheet.selectorName(0));
  EXPECT_EQ("a", sheet.selectorName(1));
  EXPECT_EQ("c", sheet.selectorName(2));
  EXPECT_EQ("e", sheet.selectorName(3));
  EXPECT_FALSE(sheet.hasHighBytes());

  // "a" is named by two rules, once each although the second lists it twice.
  std::string seen;
  sheet.forEachLonghand(1, [&](PropertyId id, std::string_view value) {
    seen += std::to_string(id) + "=" + std::string(value) + ";";
  });
  EXPECT_EQ(std::to_string(prop::Color) + "=red;" + std::to_string(prop::MarginTop) + "=1pt;", seen);

  ImportSheet high;
  ASSERT_EQ(0, high.parse("p\xe9{color:red}"));
  EXPECT_TRUE(high.hasHighBytes());
  EXPECT_EQ(-1, ImportSheet().parse(""));
}

}  // namespace
}  // namespace cssfilter
