#include "values/font_family.h"

#include <gtest/gtest.h>

namespace cssfilter {
namespace {

TEST(GenericFontFor, MapsExactlyTheFiveGenericFamilies) {
  const std::pair<const char*, const char*> cases[] = {
      {"serif", "Times New Roman"}, {"sans-serif", "Arial"}, {"cursive", "Comic Sans MS"},
      {"fantasy", "Impact"},        {"monospace", "Courier New"},
      {"Monospace", nullptr},       {" monospace", nullptr},  {"monospace ", nullptr},
      {"Arial", nullptr},           {"", nullptr},
  };
  for (const auto& [family, face] : cases) {
    const char* found = genericFontFor(family);
    if (face == nullptr) {
      EXPECT_EQ(found, nullptr) << family;
    } else {
      ASSERT_NE(found, nullptr) << family;
      EXPECT_STREQ(found, face) << family;
    }
  }
}

}  // namespace
}  // namespace cssfilter
