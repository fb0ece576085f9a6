/*
 * Checks the path from the text of a CSS length to whole twips. Parsing splits the text into a
 * number, a unit and, for the named font sizes, the matched word; conversion then takes just the
 * number and the unit. Short decimals have a direct reading of their own, which must give the same
 * double as the standard library. The tests share no state and most walk a table, printing the
 * input of a row that fails.
 */
#include "values/length.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace cssfilter {
namespace {

// Unit and keyword match in either case, but a space before or after the unit loses it while the
// number stays: "12pt " gives 12 with no unit. The number stops at a second point, yet the unit
// after it still counts, so "1.2.3pt" is 1.2pt.
TEST(ParseLength, NumberUnitAndKeyword) {
  struct Case {
    const char* text;
    double number;
    LengthUnit unit;
    // The keyword keeps the spelling of the input, and is empty when no keyword matched.
    const char* keyword;
  };
  const Case cases[] = {
      {"-2.5mm", -2.5, LengthUnit::Mm, ""},
      {"12pt", 12, LengthUnit::Pt, ""},
      {"12PT", 12, LengthUnit::Pt, ""},
      {"12 pt", 12, LengthUnit::None, ""},
      {"12pt ", 12, LengthUnit::None, ""},
      {"12", 12, LengthUnit::None, ""},
      {"3px", 3, LengthUnit::Px, ""},
      {"1.5Em", 1.5, LengthUnit::Em, ""},
      {"2cm", 2, LengthUnit::Cm, ""},
      {"1pc", 1, LengthUnit::Pc, ""},
      {".5in", 0.5, LengthUnit::In, ""},
      {"-.5in", -0.5, LengthUnit::In, ""},
      {"150%", 150, LengthUnit::Percent, ""},
      {"5.pt", 5, LengthUnit::Pt, ""},
      {"1.2.3pt", 1.2, LengthUnit::Pt, ""},
      {"abc3pt", 3, LengthUnit::Pt, ""},
      {"+3pt", 3, LengthUnit::Pt, ""},
      {"--3pt", -3, LengthUnit::Pt, ""},
      {".pt", 0, LengthUnit::Pt, ""},
      {"Medium", 0, LengthUnit::Keyword, "Medium"},
      {"xx-small", 0, LengthUnit::Keyword, "xx-small"},
      {"X-LARGE", 0, LengthUnit::Keyword, "X-LARGE"},
      {"larger", 0, LengthUnit::None, ""},
      {" medium", 0, LengthUnit::None, ""},
      {"auto", 0, LengthUnit::None, ""},
      {"", 0, LengthUnit::None, ""},
  };
  for (const Case& c : cases) {
    CssLength length = parseLength(c.text);
    EXPECT_EQ(length.number, c.number) << c.text;
    EXPECT_EQ(length.unit, c.unit) << c.text;
    EXPECT_EQ(length.keyword, c.keyword) << c.text;
  }
}

TEST(ParseLength, OutOfRangeNumbersFollowStrtod) {
  const std::string big = std::string(400, '9') + "pt";
  CssLength length = parseLength(big);
  EXPECT_EQ(length.unit, LengthUnit::Pt);
  EXPECT_EQ(length.number, std::numeric_limits<double>::infinity());
  // The sign survives the overflow, and the last case, 1e-401, is below the smallest double and
  // becomes zero.
  EXPECT_EQ(parseLength("-" + big).number, -std::numeric_limits<double>::infinity());
  EXPECT_EQ(parseLength("0." + std::string(400, '0') + "1pt").number, 0.0);
}

// The direct reading of short decimals gives from_chars's double to the
// bit, and leaves numbers of more than 15 digits to it.
TEST(ExactDecimal, MatchesFromCharsUpToFifteenDigits) {
  // Zeros count as digits too: the last entry has fifteen, with just one that is significant.
  const char* const cases[] = {"0",   "7",    ".5",   "5.",   "0.1",   "0.3",  "1.15",  "11.7",
                               "13.333333333333", "999999999999999", ".000000000000001",
                               "123456789.012345", "00000000000000.1"};
  for (const char* text : cases) {
    for (const bool negative : {false, true}) {
      double expected = 0;
      const std::string written = std::string(negative ? "-" : "") + text;
      std::from_chars(written.data(), written.data() + written.size(), expected);
      // Starts at a value that no case expects, so a success that stored nothing would show.
      double got = 1;
      ASSERT_TRUE(exactDecimal(text, negative, got)) << written;
      // 0.0 and -0.0 compare equal, so only the sign bit tells "-0" from "0".
      EXPECT_EQ(std::signbit(got), std::signbit(expected)) << written;
      EXPECT_EQ(got, expected) << written;
    }
  }
  double untouched = 1;
  EXPECT_FALSE(exactDecimal("1234567890123456", false, untouched));
  EXPECT_FALSE(exactDecimal("0.0000000000000001", false, untouched));
  // A refused number must leave the output as it was.
  EXPECT_EQ(untouched, 1);
}

// Fractions are cut towards zero: 1cm is 566.9 twips and gives 566, -2.5mm is -141.7 and gives
// -141. For a keyword the number is an exponent, -220 * 1.2^n, so 1 gives -264.
TEST(ToTwips, ConvertsAbsoluteUnitsAndTruncates) {
  struct Case {
    double number;
    LengthUnit unit;
    std::int32_t twips;
  };
  const Case cases[] = {
      {12, LengthUnit::Pt, 240},     {0.5, LengthUnit::Pt, 10},   {-1, LengthUnit::Pt, -20},
      {12, LengthUnit::Px, 180},     {1, LengthUnit::Px, 15},     {1, LengthUnit::Cm, 566},
      {1, LengthUnit::Mm, 56},       {-2.5, LengthUnit::Mm, -141}, {1, LengthUnit::Pc, 240},
      {1, LengthUnit::In, 1440},     {0.5, LengthUnit::In, 720},  {0, LengthUnit::Keyword, -220},
      {1, LengthUnit::Keyword, -264}, {2, LengthUnit::Em, 0},     {50, LengthUnit::Percent, 0},
      {7, LengthUnit::None, 0},
      // Outside the int32 range the result is clamped; non-finite gives 0.
      {1e300, LengthUnit::Pt, std::numeric_limits<std::int32_t>::max()},
      {-1e300, LengthUnit::In, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::infinity(), LengthUnit::Pt, 0},
      {std::numeric_limits<double>::quiet_NaN(), LengthUnit::Cm, 0},
      {-1e300, LengthUnit::Keyword, 0},  // 1.2^-1e300 * -220 is -0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toTwips(c.number, c.unit), c.twips) << c.number << " unit " << static_cast<int>(c.unit);
  }
}

// Array equality compares position by position, so a reordered list fails as well.
TEST(FontSizeKeywords, InOrder) {
  const std::array<std::string, 7> expected = {"xx-small", "x-small", "small", "medium",
                                               "large",    "x-large", "xx-large"};
  EXPECT_EQ(fontSizeKeywords(), expected);
}

}  // namespace
}  // namespace cssfilter
