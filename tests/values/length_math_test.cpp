// Lengths beyond the mapping's units: math functions worked out to one
// value, length words read by their units, points written back as text.
#include "values/length_math.h"

#include <gtest/gtest.h>

#include <string>

namespace cssfilter {
namespace {

class TestSizes final : public FontSizes {
 public:
  double remPoints() override { return 10; }
  double emPoints() override { return 20; }
};

TEST(LengthMath, WorksOutCalcMinMaxClamp) {
  struct Case {
    const char* text;
    double value;
    bool length;
  };
  const Case cases[] = {
      {"calc(1rem + 2px)", 11.5, true},
      {"CALC( 2em - 1pt )", 39, true},
      {"calc(1in / 2)", 36, true},
      {"calc(3 * 2pt)", 6, true},
      {"calc(2pt * 3)", 6, true},
      {"calc((1pt + 1pt) * 2)", 4, true},
      {"calc(1pt + 2pt * 3)", 7, true},
      {"calc(1 + 2 * 3)", 7, false},
      {"calc(0 + 1pt)", 1, true},
      {"calc(1e1pt)", 10, true},
      {"calc(-1pt - -2pt)", 1, true},
      {"min(10pt, 1rem, 2em)", 10, true},
      {"max(1pt, 2pc)", 24, true},
      {"clamp(1pt, 5pt, 3pt)", 3, true},
      {"clamp(4pt, 1pt, 3pt)", 4, true},  // the lower bound wins
      {"calc(2.54cm + 25.4mm + 4q * 25.4)", 216, true},
      {"calc(min(1pt, 2pt) + max(1pt, 2pt))", 3, true},
      {"1rem", 10, true},
  };
  TestSizes sizes;
  for (const Case& c : cases) {
    const MathResult result = evaluateLength(c.text, &sizes);
    ASSERT_TRUE(result.ok()) << c.text;
    EXPECT_NEAR(result.value.value, c.value, 1e-9) << c.text;
    EXPECT_EQ(result.value.length(), c.length) << c.text;
  }
}

TEST(LengthMath, SaysWhyMathFails) {
  const std::pair<const char*, MathFailure> cases[] = {
      {"calc(100% - 1pt)", MathFailure::Percentage},
      {"calc(5vw)", MathFailure::RelativeUnit},
      {"calc(2ch + 1pt)", MathFailure::RelativeUnit},
      {"calc(1foo)", MathFailure::UnknownUnit},
      {"calc(1pt + 1)", MathFailure::MixedTypes},
      {"calc(1pt * 1pt)", MathFailure::MixedTypes},
      {"calc(1 / 1pt)", MathFailure::MixedTypes},
      {"min(1pt, 2)", MathFailure::MixedTypes},
      {"calc(1pt / 0)", MathFailure::DivisionByZero},
      {"calc(1pt +)", MathFailure::NotArithmetic},
      {"calc(1pt", MathFailure::NotArithmetic},
      {"calc()", MathFailure::NotArithmetic},
      {"calc(1pt) x", MathFailure::NotArithmetic},
      {"clamp(1pt, 2pt)", MathFailure::NotArithmetic},
      {"calc(attr(x))", MathFailure::NotArithmetic},
      {"calc(var(--x))", MathFailure::NotArithmetic},
  };
  TestSizes sizes;
  for (const auto& [text, failure] : cases) {
    EXPECT_EQ(evaluateLength(text, &sizes).failure, failure) << text;
  }
  // Without font sizes rem and em are 16px (a colour function's math has none
  // to give; found by the import fuzzer).
  EXPECT_NEAR(evaluateLength("calc(1rem + 1em)", nullptr).value.value, 24, 1e-9);
  // Nesting deeper than any sheet needs fails instead of running out of stack.
  const std::string deep = std::string(100000, '(') + "1pt" + std::string(100000, ')');
  EXPECT_EQ(evaluateLength("calc" + deep, &sizes).failure, MathFailure::NotArithmetic);
  std::string calls;
  for (int i = 0; i < 50000; ++i) calls += "calc(";
  EXPECT_EQ(evaluateLength(calls + "1pt", &sizes).failure, MathFailure::NotArithmetic);
}

TEST(LengthMath, ReadsLengthWordsByTheirUnits) {
  struct Case {
    const char* word;
    UnitKind kind;
    double number;
  };
  const Case cases[] = {
      {"0", UnitKind::None, 0},     {"-1.5", UnitKind::None, -1.5}, {"+.5", UnitKind::None, 0.5},
      {"1.25rem", UnitKind::Rem, 1.25}, {"2EM", UnitKind::Em, 2},  {"3px", UnitKind::Absolute, 3},
      {"50%", UnitKind::Percent, 50}, {"5vw", UnitKind::Relative, 5}, {"1e2", UnitKind::None, 100},
      {"2x", UnitKind::Unknown, 2}, {"px", UnitKind::NotANumber, 0}, {".", UnitKind::NotANumber, 0},
      {"1e400", UnitKind::None, 1.7976931348623157e308},
  };
  for (const Case& c : cases) {
    const LengthWord word = readLengthWord(c.word);
    EXPECT_EQ(word.kind, c.kind) << c.word;
    EXPECT_DOUBLE_EQ(word.number, c.number) << c.word;
  }
}

// The text reads back as the twips that were meant: no 233.99999 for 234.
TEST(LengthMath, PointsTextIsExactInTwips) {
  const std::pair<double, const char*> cases[] = {
      {12, "12pt"},        {11.7, "11.7pt"},      {1.3 * 9, "11.7pt"}, {0.225, "0.225pt"},
      {-13.5, "-13.5pt"},  {0, "0pt"},           {-0.0, "0pt"},       {1e300, "50000000000pt"},
      {0.1 + 0.2, "0.3pt"}, {0.00004, "0.00005pt"},
  };
  for (const auto& [points, text] : cases) EXPECT_EQ(pointsText(points), text) << points;
}

// Rounded to the places asked for, trailing zeros and "-0" gone, alike on
// both sides of 2^22 (where the digits stop being written directly) and with
// a unit appended.
TEST(LengthMath, DecimalTextRoundsAndTrims) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case cases[] = {
      {1.23456789, 4, "1.2346"}, {-1.23456789, 4, "-1.2346"}, {2.5, 0, "3"},
      {-0.00004, 4, "0"},        {100, 0, "100"},             {0.1 + 0.2, 9, "0.3"},
      {1.05, 9, "1.05"},         {4194303.75, 2, "4194303.75"}, {4194304.25, 2, "4194304.25"},
      {-8388608.5, 1, "-8388608.5"}, {1e300, 4, "10000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(decimalText(c.value, c.decimals), c.text) << c.value;
  EXPECT_EQ(decimalText(115.00000000000001, 4, "%"), "115%");
}

}  // namespace
}  // namespace cssfilter
