#include "values/color.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32.h"

namespace cssfilter {
namespace {

constexpr ColorNumber rgb(int r, int g, int b) { return r + g * 256 + b * 65536; }

struct ColorCase {
  const char* text;
  ColorNumber expected;
};

TEST(ParseColor, NamesHexAndRgbForms) {
  const ColorCase cases[] = {
      // Names in any case; trailing blanks are trimmed, leading ones are not.
      {"red", 255},
      {"Red", 255},
      {"RED", 255},
      {"red  \t", 255},
      {" red", -1},
      {"mediumpurple", rgb(0x93, 0x70, 0xd8)},
      {"transparent", -1},
      {"inherit", -1},
      {"", -1},
      // Hexadecimal forms, digits in either case.
      {"#f00", 255},
      {"#ff0000", 255},
      {"#FF0000", 255},
      {"#0000Ff ", rgb(0, 0, 255)},
      {"#ff000", -1},
      {"#ff00000", -1},
      {"#", -1},
      // Reading stops at the first non-digit: 0x12345 -> 01 23 45.
      {"#12345z", rgb(1, 35, 69)},
      {"#z12345", 0},
      {"#f0z", rgb(0, 0xff, 0)},  // read as #ff00zz
      // strtol also takes blanks, a sign and a 0x prefix.
      {"# 1234f", rgb(0x01, 0x23, 0x4f)},
      {"#-00001", rgb(0xff, 0xff, 0xff)},
      {"#0x00ff", rgb(0, 0, 0xff)},
      // rgb() integer forms.
      {"rgb(255,0,0)", 255},
      {"RGB( 255 , 0 , 0 )", 255},
      {"rgb(300,0,0)", 255},
      {"rgb(1,2,3)", rgb(1, 2, 3)},
      {"rgb(1,2,3x", rgb(1, 2, 3)},
      {"rgb(1,2,3", -1},
      {"rgb(1,2)", -1},
      {"rgb(1;2;3)", -1},
      {"rgb(-1,2,3)", -1},
      {"rgb()", -1},
      {"rgb(", -1},
      {"rgb", -1},
      // Percentages: the first component decides the mode.
      {"rgb(100%,0%,0%)", 255},
      {"rgb(50%,50%,50%)", rgb(128, 128, 128)},
      {"rgb(10%,20,30)", rgb(26, 51, 77)},
      {"rgb(12.5,0,0)", rgb(32, 0, 0)},
      {"rgb(12.5%, 50.25%, 200%)", rgb(32, 128, 255)},
      {"rgb(10,20%,30)", -1},
      {"rgb(10,20.5,30)", -1},
      {"rgb(10.%,0,0)", -1},
      {"rgb(10.5", -1},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(parseColor(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(parseColor(nullptr), -1);
}

TEST(ParseColor, DoesNotChangeTheText) {
  char text[] = "RED  ";
  EXPECT_EQ(parseColor(text), 255);
  EXPECT_STREQ(text, "RED  ");
}

// Digit runs beyond 32 bits and fraction digits beyond what the divisor holds
// must still give a colour number or -1 (the sanitizer build checks for
// overflow and division by zero).
TEST(ParseColor, OverlongRgbComponents) {
  const std::string digits(400, '9');
  const ColorCase cases[] = {
      {"rgb(4294967296,0,0)", 255},
      {"rgb(99999999999999999999,1,2)", rgb(255, 1, 2)},
      {"rgb(16843010%,0,0)", 255},  // component * 255 exceeds 32 bits
      {"rgb(100.0000000%,0,0)", 255},
      {"rgb(50.000000000000000000000000000000000001%,0,0)", 128},
      {"rgb(12.50000000000000000000000000000000000000000,0,0)", 32},
      {"rgb(0.0000000000000000000000000000000000000000009%,0,0)", 0},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(parseColor(c.text), c.expected) << c.text;
  }
  const std::string huge = "rgb(" + digits + "." + digits + "%," + digits + "," + digits + ")";
  EXPECT_EQ(parseColor(huge.c_str()), rgb(255, 255, 255));
}

TEST(ParseColor, SystemColoursComeFromThePlatform) {
  // Our platform's window colour is white.
  EXPECT_EQ(parseColor("window"), rgb(255, 255, 255));
  EXPECT_EQ(parseColor("Window"), rgb(255, 255, 255));
  EXPECT_EQ(colorTable().at("windowtext"), sysColorText(COLOR_WINDOWTEXT));
  EXPECT_EQ(colorTable().at("threedface"), sysColorText(COLOR_BTNFACE));
  const std::string text = sysColorText(COLOR_WINDOW);
  EXPECT_EQ(text, "#ffffff");
}

TEST(ColorTable, HoldsAllNamedAndSystemColours) {
  const auto& table = colorTable();
  EXPECT_EQ(table.size(), 173u);
  for (const auto& [name, text] : table) {
    ASSERT_EQ(text.size(), 7u) << name;
    EXPECT_EQ(text[0], '#') << name;
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 1), std::string::npos) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
  }
  const std::pair<const char*, const char*> spots[] = {
      {"aliceblue", "#f0f8ff"},    {"darkslategrey", "#2f4f4f"},
      {"lightgoldenrodyellow", "#fafad2"}, {"grey", "#808080"},
      {"yellowgreen", "#9acd32"},  {"mediumpurple", "#9370d8"},
      {"palevioletred", "#d87093"},
  };
  for (const auto& [name, text] : spots) EXPECT_EQ(table.at(name), text) << name;
  EXPECT_EQ(table.count("scrollbar"), 1u);
  EXPECT_EQ(table.count("rebeccapurple"), 0u);
}

TEST(IsColorValue, ClassifiesAndNormalisesWords) {
  struct WordCase {
    const char* word;
    bool colour;
    const char* after;
  };
  const WordCase cases[] = {
      {"Red", true, "red"},
      {"red \t", true, "red"},
      {"WindowText", true, "windowtext"},
      {"rgbx", true, "rgbx"},
      {"rgb(1,2,3)", true, "rgb(1,2,3)"},
      {"RGB(1,2,3)", true, "rgb(1,2,3)"},
      {"Rgb(1,2,3)", true, "rgb(1,2,3)"},
      {"#abc", true, "#abc"},
      {"#ABCDEF  ", true, "#ABCDEF"},
      {"#abcd", false, "#abcd"},
      {"#ggg", false, "#ggg"},
      {"#ab", false, "#ab"},
      {"re", false, "re"},
      {"re   ", false, "re"},
      {"Inherit", false, "inherit"},
      {"", false, ""},
  };
  for (const WordCase& c : cases) {
    std::string word = c.word;
    EXPECT_EQ(isColorValue(word), c.colour) << c.word;
    EXPECT_EQ(word, c.after) << c.word;
  }
}

TEST(TrimRight, RemovesTheTrailingWhitespaceRun) {
  const std::pair<const char*, const char*> cases[] = {
      {"a b \t\r\n\v\f", "a b"}, {"  a", "  a"}, {" \t ", ""}, {"", ""}, {"a\xa0", "a\xa0"},
  };
  for (const auto& [in, out] : cases) {
    std::string text = in;
    trimRight(text);
    EXPECT_EQ(text, out) << in;
  }
}

}  // namespace
}  // namespace cssfilter
