#include "values/color.h"

#include <gtest/gtest.h>

#include <cctype>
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
      // Percentages: with commas the first component decides the mode.
      {"rgb(100%,0%,0%)", 255},
      {"rgb(50%,50%,50%)", rgb(128, 128, 128)},
      {"rgb(10%,20,30)", rgb(26, 51, 77)},
      {"rgb(12.5%, 50.25%, 200%)", rgb(32, 128, 255)},
      {"rgb(10,20%,30)", -1},
      // A fraction is a number, rounded half up, not a percentage.
      {"rgb(12.5,0,0)", rgb(13, 0, 0)},
      {"rgb(10,20.5,30)", rgb(10, 21, 30)},
      {"rgb(19.78, 104.06, 159.96)", rgb(20, 104, 160)},
      {"rgb(0.49,0,0)", 0},
      {"rgb(10.%,0,0)", -1},
      {"rgb(10.5", -1},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(parseColor(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(parseColor(nullptr), -1);
}

// The colour functions of today's CSS: rgba(), spaces instead of commas, an
// alpha after "," or "/", and hsl()/hsla().
TEST(ReadColor, FunctionsWithAlphaAndSpaces) {
  struct Case {
    const char* text;
    ColorNumber color;
    double alpha;
    bool clamped;
  };
  const Case cases[] = {
      {"rgba(255, 0, 0, 0.5)", 255, 0.5, false},
      {"rgba(255,0,0,.25)", 255, 0.25, false},
      {"rgba(255,0,0,40%)", 255, 0.4, false},
      {"rgba(255,0,0)", 255, 1, false},
      {"rgb(255,0,0,0)", 255, 0, false},
      {"RGBA(0 128 255)", rgb(0, 128, 255), 1, false},
      {"rgb(0 128 255 / 0)", rgb(0, 128, 255), 0, false},
      {"rgb(0 50% 100% / 10%)", rgb(0, 128, 255), 0.1, false},
      {"rgb(0 0 0/.5)", 0, 0.5, false},
      {"rgba(0,0,0,2)", 0, 1, false},
      // An alpha that cannot be read is no alpha; the rest is not examined.
      {"rgba(1,2,3,x)", rgb(1, 2, 3), 1, false},
      // Separators may not be mixed; the components must all be there.
      {"rgb(1 2,3)", -1, 1, false},
      {"rgb(1,2 3)", -1, 1, false},
      {"rgb(1 2)", -1, 1, false},
      {"rgb(1 2 3", -1, 1, false},
      {"rgb(300 0 0)", 255, 1, true},
      {"rgb(300,0,0)", 255, 1, true},
      {"rgb(100%,0%,0%)", 255, 1, false},
      {"rgb(101%,0%,0%)", 255, 1, true},
      // hsl(): hue in degrees or an angle unit, saturation and lightness in
      // per cent.
      {"hsl(0, 100%, 50%)", 255, 1, false},
      {"hsl(120, 100%, 25%)", rgb(0, 128, 0), 1, false},
      {"hsl(240deg 100% 50%)", rgb(0, 0, 255), 1, false},
      {"hsl(0.5turn 100% 50% / 0.5)", rgb(0, 255, 255), 0.5, false},
      {"hsla(-120, 100%, 50%, 0)", rgb(0, 0, 255), 0, false},
      {"hsl(210 20% 98%)", rgb(0xf9, 0xfa, 0xfb), 1, false},
      {"HSL(3.14159265rad 100% 50%)", rgb(0, 255, 255), 1, false},
      {"hsl(0 0% 150%)", rgb(255, 255, 255), 1, true},
      {"hsl(0, 100, 50)", -1, 1, false},
      {"hsl(0 100%)", -1, 1, false},
      {"hsl(1x 100% 50%)", -1, 1, false},
      {"hsl(50%, 100%, 50%)", -1, 1, false},
      {"hsl(0 0% 0% / 0) \t", 0, 0, false},
      // Names and hexadecimal forms have no alpha.
      {"Red", 255, 1, false},
      {"#00f", rgb(0, 0, 255), 1, false},
  };
  for (const Case& c : cases) {
    const ColorReading reading = readColor(c.text);
    EXPECT_EQ(reading.color, c.color) << c.text;
    EXPECT_NEAR(reading.alpha, c.alpha, 1e-9) << c.text;
    EXPECT_EQ(reading.clamped, c.clamped) << c.text;
    // The resolving step's shorter question gets readColor's answer.
    EXPECT_EQ(isTransparentColor(c.text), c.color != kNotAColor && c.alpha == 0) << c.text;
  }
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
      {"rgb(12.50000000000000000000000000000000000000000,0,0)", 13},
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

// The names are found in any letter case, the first and the last of the
// table's order included.
TEST(ColorTable, EveryNameReadsAsItsColour) {
  for (const auto& [name, text] : colorTable()) {
    EXPECT_EQ(parseColor(name.c_str()), parseColor(text.c_str())) << name;
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
    EXPECT_EQ(parseColor(upper.c_str()), parseColor(text.c_str())) << upper;
    EXPECT_EQ(parseColor((name + "x").c_str()), kNotAColor) << name;
  }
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
      {"HSLA(1 2% 3%)", true, "hsla(1 2% 3%)"},
      {"hsl(var(--h), 50%, 50%)", false, "hsl(var(--h), 50%, 50%)"},
      {"hslx", false, "hslx"},
      {"hsl(0.5turn 20% 30% / 0.5)", true, "hsl(0.5turn 20% 30% / 0.5)"},
      {"hsl(1, 2, 3%)", false, "hsl(1, 2, 3%)"},
      {"hsl(1foo 2% 3%)", false, "hsl(1foo 2% 3%)"},
      {"hsl 1 2% 3%", false, "hsl 1 2% 3%"},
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
    // The value check's variant for words already lowered says the same.
    std::string lowered = c.word;
    for (char& ch : lowered) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string expected = lowered;
    EXPECT_EQ(isLoweredColorValue(lowered), isColorValue(expected)) << c.word;
    EXPECT_EQ(lowered, expected) << c.word;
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
