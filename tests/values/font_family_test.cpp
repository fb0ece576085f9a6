#include "values/font_family.h"

#include <gtest/gtest.h>

#include <string>

#include "values/ansi_text.h"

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

TEST(FaceEscapes, FindUnescapedSkipsEscapedBytes) {
  EXPECT_EQ(findUnescaped("a,b", ','), 1u);
  EXPECT_EQ(findUnescaped("a\\,b,c", ','), 4u);
  EXPECT_EQ(findUnescaped("a\\\\,b", ','), 3u);  // an escaped backslash escapes nothing
  EXPECT_EQ(findUnescaped("'a\\'b'", '\'', 1), 5u);
  EXPECT_EQ(findUnescaped("a\\", ','), std::string_view::npos);
  EXPECT_EQ(findUnescaped("", ','), std::string_view::npos);
}

// Every text of up to seven bytes of "a", "," and "\\", from every start:
// the byte found is the first "," that no backslash escapes, a backslash
// escaping the byte after it whatever that is.
TEST(FaceEscapes, FindUnescapedAgreesWithAByteByByteReading) {
  const auto expected = [](std::string_view text, char c, std::size_t from) {
    bool escaped = false;  // the byte before escapes this one
    for (std::size_t i = from; i < text.size(); ++i) {
      if (escaped) escaped = false;
      else if (text[i] == '\\') escaped = true;
      else if (text[i] == c) return i;
    }
    return std::string_view::npos;
  };
  std::string text;
  for (int length = 0; length <= 7; ++length) {
    int count = 1;
    for (int k = 0; k < length; ++k) count *= 3;
    for (int n = 0; n < count; ++n) {
      text.clear();
      for (int k = 0, rest = n; k < length; ++k, rest /= 3) text += "a,\\"[rest % 3];
      for (std::size_t from = 0; from <= text.size() + 1; ++from) {
        for (const char c : {',', '\\'}) {
          ASSERT_EQ(findUnescaped(text, c, from), expected(text, c, from)) << text << " from " << from;
        }
      }
    }
  }
}

TEST(FaceEscapes, DecodeEscapesIntoTheCodePage) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"a\\3b b", "a;b"},          // one space after the digits belongs to the escape
      {"a\\3b  b", "a; b"},        // a second one does not
      {"a\\3B\\7D", "a;}"},        // upper-case digits; an escape ends at a backslash
      {"\\0000411", "A1"},         // at most six digits
      {"\\e9\\20ac\\FF", "\xe9\x80\xff"},
      {"\\,\\;\\'\\\\\\_", ",;'\\_"},  // any other byte stands for itself
      {"\\g", "g"},
      {"end\\", "end"},            // a backslash at the end stands for nothing
      {"\\100", "?"},              // not in the code page
      {"\\0", "?"},                // U+0000, surrogates and beyond U+10FFFF: U+FFFD
      {"\\D800\\dfff", "??"},
      {"\\110000", "?"},
      {"\\1F600", "?"},            // beyond the first plane
      {"\\FFFD", "?"},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(decodeEscapes(in), out) << in;
  }
}

TEST(AnsiText, NoBestFitAndAFallbackForCodePagesWithoutFlags) {
  // The fullwidth number sign has a best fit ("#") in some conversions;
  // here it is the default character.
  const WCHAR text[] = {u'a', 0xFF03, 0x0100, u'b'};
  char out[8] = {};
  ASSERT_EQ(wideToAnsi(CP_ACP, text, 4, out, sizeof out), 4);
  EXPECT_EQ(std::string(out, 4), "a??b");
  EXPECT_EQ(wideToAnsi(CP_ACP, text, 4, nullptr, 0), 4);
  // UTF-8 takes no best-fit flag; the conversion still succeeds.
  ASSERT_EQ(wideToAnsi(CP_UTF8, text, 4, out, sizeof out), 7);
  EXPECT_EQ(std::string(out, 7), "a\xef\xbc\x83\xc4\x80" "b");
}

}  // namespace
}  // namespace cssfilter
