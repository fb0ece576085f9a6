// CSS lengths beyond the units the mapping reads: font-relative units (rem,
// em), bare numbers, and the math functions calc(), min(), max() and
// clamp(), worked out to one number or one length in points.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cssfilter {

// The font sizes in points that rem and em count against.
class FontSizes {
 public:
  virtual double remPoints() = 0;
  virtual double emPoints() = 0;

 protected:
  ~FontSizes() = default;
};

// Why a length or a math function could not be worked out.
enum class MathFailure : std::uint8_t {
  None,
  Percentage,      // a percentage: of a box the filter does not know
  RelativeUnit,    // a unit of the window or of the glyphs: vw, vh, ex, ch, ...
  UnknownUnit,     // letters after a number that are no unit
  NotArithmetic,   // text that is not arithmetic over numbers and lengths
  MixedTypes,      // a number added to a length, a length times a length
  DivisionByZero,
};

// A number, a length in points, or (where percentages are taken) a
// percentage.
struct MathValue {
  enum Kind : std::uint8_t { Number, Length, Percent };
  double value = 0;
  Kind kind = Number;
  bool length() const { return kind == Length; }
};

struct MathResult {
  MathValue value;
  MathFailure failure = MathFailure::None;
  bool ok() const { return failure == MathFailure::None; }
};

// Whether `word` opens a math function ("calc(", "min(", "max(", "clamp("),
// in any letter case.
bool isMathFunction(std::string_view word);

// The units of a length word: a number (optional sign, digits, point,
// exponent) followed by letters or "%", or nothing.
enum class UnitKind : std::uint8_t {
  None,          // a bare number
  Absolute,      // pt px cm mm pc in q
  Rem,
  Em,
  Percent,
  Relative,      // vw vh vmin vmax ex ch ... (not worked out)
  Unknown,
  NotANumber,    // the word does not start with a number
};
struct LengthWord {
  double number = 0;
  UnitKind kind = UnitKind::NotANumber;
  double pointsPerUnit = 0;  // for Absolute
};
// Reads one word; letters of the unit in any case.
LengthWord readLengthWord(std::string_view word);

// Works out a whole math function word ("calc(1rem + 2px)"), or a single
// length word, to a number or a length in points.  Percentages (unless
// `percentages`, when they are a kind of their own that adds only to
// percentages), window and glyph units fail; rem and em ask `sizes` (null:
// 12pt, the size of 16px, for both).
MathResult evaluateLength(std::string_view text, FontSizes* sizes, bool percentages = false);

// `value` in decimal, rounded to at most `decimals` fraction digits (0 to
// 9), without trailing zeros or a "-0"; the same in every locale.  `suffix`
// (a unit) is appended.
std::string decimalText(double value, int decimals, std::string_view suffix = {});

// `points` as CSS text in points ("13.5pt"), exact to a thousandth of a twip
// and free of the rounding noise of binary fractions, so that reading it back
// as twips gives what `points` was meant to be.
std::string pointsText(double points);

}  // namespace cssfilter
