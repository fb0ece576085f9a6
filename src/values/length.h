// CSS lengths: parsing into number and unit, conversion to twips.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cssfilter {

enum class LengthUnit : int {
  None = 0,
  Pt = 1,
  Px = 2,
  Em = 3,
  Cm = 4,
  Mm = 5,
  Pc = 6,
  In = 7,
  Percent = 8,
  Keyword = 9,  // a font-size keyword
};

struct CssLength {
  double number = 0;
  LengthUnit unit = LengthUnit::None;
  std::string keyword;  // the text as written when unit is Keyword
};

// "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large".
const std::array<std::string, 7>& fontSizeKeywords();

// The value of `digits` (ASCII digits with at most one point among them,
// at least one digit), negated when `negative`, when it has at most 15
// digits: that integer and 10^k for the k digits after the point are exact
// doubles, so their quotient is the double nearest the decimal, as from_chars
// gives it.  False, and `number` left alone, for longer numbers.
bool exactDecimal(std::string_view digits, bool negative, double& number);

// Never fails; see the unit codes above.
CssLength parseLength(std::string_view text);

// Twips (1/1440 inch) of a length, truncated toward zero; em, percent and
// no unit give 0.  Pixels count at a fixed 96 per inch.
std::int32_t toTwips(double number, LengthUnit unit);
// The twips before truncation (0 for em, percent and no unit).
double exactTwips(double number, LengthUnit unit);

// True for pt, px, cm, mm, pc and in: the units toTwips converts.
inline bool isAbsoluteUnit(LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Pt:
    case LengthUnit::Px:
    case LengthUnit::Cm:
    case LengthUnit::Mm:
    case LengthUnit::Pc:
    case LengthUnit::In:
      return true;
    default:
      return false;
  }
}

}  // namespace cssfilter
