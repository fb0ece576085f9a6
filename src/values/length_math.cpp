/*
 * Turns CSS length text into numbers or points, and turns points back into short decimal text.
 * Both readers share readNumber and the kUnits table: readLengthWord splits one word into number
 * and unit, while evaluateLength runs a MathParser over a whole expression. The parser descends
 * from sum to product to operand, so "*" and "/" bind tighter than "+" and "-", and operand climbs
 * back to term for parentheses and function arguments. Its methods share one read position and one
 * failure, which run checks at the end. The writing half is separate: decimalText and pointsText
 * both go through writeDecimal, which rounds and drops trailing zeros.
 */
#include "values/length_math.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <limits>
#include <system_error>

#include "values/ascii.h"
#include "values/length.h"

namespace cssfilter {
namespace {

// One known unit. The points field is 0 in rows that are not Absolute, so it must not be used as a
// factor before kind is checked.
struct UnitRow {
  std::string_view name;
  UnitKind kind;
  double points;  // per unit, for absolute units
};

// Names must be in lower case, because equalsLowered lowers only the text it is given. A unit is
// compared as a whole, so "rem" cannot match the "em" row and the order of rows does not affect
// the result.
constexpr UnitRow kUnits[] = {
    {"pt", UnitKind::Absolute, 1},
    {"px", UnitKind::Absolute, 0.75},
    {"in", UnitKind::Absolute, 72},
    {"pc", UnitKind::Absolute, 12},
    {"cm", UnitKind::Absolute, 72 / 2.54},
    {"mm", UnitKind::Absolute, 72 / 25.4},
    {"q", UnitKind::Absolute, 72 / 101.6},
    {"rem", UnitKind::Rem, 0},
    {"em", UnitKind::Em, 0},
    {"ex", UnitKind::Relative, 0},
    {"ch", UnitKind::Relative, 0},
    {"cap", UnitKind::Relative, 0},
    {"ic", UnitKind::Relative, 0},
    {"lh", UnitKind::Relative, 0},
    {"rlh", UnitKind::Relative, 0},
    {"rex", UnitKind::Relative, 0},
    {"rch", UnitKind::Relative, 0},
    {"vw", UnitKind::Relative, 0},
    {"vh", UnitKind::Relative, 0},
    {"vi", UnitKind::Relative, 0},
    {"vb", UnitKind::Relative, 0},
    {"vmin", UnitKind::Relative, 0},
    {"vmax", UnitKind::Relative, 0},
    {"svw", UnitKind::Relative, 0},
    {"svh", UnitKind::Relative, 0},
    {"lvw", UnitKind::Relative, 0},
    {"lvh", UnitKind::Relative, 0},
    {"dvw", UnitKind::Relative, 0},
    {"dvh", UnitKind::Relative, 0},
    {"cqw", UnitKind::Relative, 0},
    {"cqh", UnitKind::Relative, 0},
    {"cqi", UnitKind::Relative, 0},
    {"cqb", UnitKind::Relative, 0},
    {"cqmin", UnitKind::Relative, 0},
    {"cqmax", UnitKind::Relative, 0},
};

// The sizes are compared first because std::equal takes only the start of the second range and
// would read past a shorter one.
bool equalsLowered(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() &&
         std::equal(text.begin(), text.end(), lower.begin(),
                    [](char a, char b) { return ascii::toLower(a) == b; });
}

bool isUnitByte(unsigned char c) { return ascii::isAlpha(c); }

// The length of the number at the start of `text` (sign, digits, point,
// exponent), 0 when there is none; its value in `number`.
std::size_t readNumber(std::string_view text, double& number) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const std::size_t digitsStart = i;
  bool digits = false;
  while (i < text.size() && ascii::isDigit(static_cast<unsigned char>(text[i]))) ++i, digits = true;
  // A point belongs to the number only when a digit follows: ".5" is read whole, but "1." gives 1
  // and leaves the point to the caller.
  if (i < text.size() && text[i] == '.' && i + 1 < text.size() &&
      ascii::isDigit(static_cast<unsigned char>(text[i + 1]))) {
    ++i;
    while (i < text.size() && ascii::isDigit(static_cast<unsigned char>(text[i]))) ++i;
    digits = true;
  }
  if (!digits) return 0;
  // An exponent only when digits follow ("1em" is one em).
  bool exponent = false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // Looks ahead with j so that i stays on the "e" unless a digit is found: "1e3" is taken whole,
    // while "1em" stops after the 1 and leaves "em" as the unit.
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && ascii::isDigit(static_cast<unsigned char>(text[j]))) {
      while (j < text.size() && ascii::isDigit(static_cast<unsigned char>(text[j]))) ++j;
      i = j;
      exponent = true;
    }
  }
  // Plain numbers of up to 15 digits end here. Longer ones, and those with an exponent, leave
  // `number` untouched and go on to from_chars. Reading text[0] is valid because at least one
  // digit was found.
  if (!exponent && exactDecimal(text.substr(digitsStart, i - digitsStart), text[0] == '-', number)) return i;
  // from_chars takes no "+" and ignores the locale.
  const std::size_t from = text[0] == '+' ? 1 : 0;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + from, text.data() + i, value);
  if (error == std::errc::result_out_of_range) {
    // Too large: as large as a double goes (the field saturates later); too
    // small (a negative exponent): zero.
    const std::string_view digits = text.substr(digitsStart, i - digitsStart);
    const std::size_t exponent = digits.find_first_of("eE");
    const bool tiny = exponent != std::string_view::npos && exponent + 1 < digits.size() &&
                      digits[exponent + 1] == '-';
    value = tiny ? 0 : std::numeric_limits<double>::max();
    if (text[0] == '-') value = -value;
  } else if (error != std::errc() || end != text.data() + i) {
    return 0;
  }
  number = value;
  return i;
}

// Recursive descent over the text of a math function.  Nesting deeper than
// kMaxDepth fails rather than exhausting the stack.
class MathParser {
 public:
  // Keeps only a view and a pointer, so the text and the sizes must outlive the parser; sizes may
  // be null.
  MathParser(std::string_view text, FontSizes* sizes, bool percentages)
      : text_(text), sizes_(sizes), percentages_(percentages) {}

  MathResult run() {
    MathResult result;
    result.value = term(0);
    skipSpaces();
    // Text left over after a complete expression is an error, so "1px 2px" fails although its
    // first half is valid.
    if (failure_ == MathFailure::None && pos_ != text_.size()) failure_ = MathFailure::NotArithmetic;
    result.failure = failure_;
    // Only finite values leave the parser: a product such as 1e308 * 10 overflows to infinity and
    // is brought back to the largest double, keeping its sign.
    if (result.ok() && !std::isfinite(result.value.value)) {
      result.value.value = result.value.value < 0 ? -std::numeric_limits<double>::max()
                                                  : std::numeric_limits<double>::max();
    }
    return result;
  }

 private:
  // Each parenthesis or function call adds one level to the starting depth of 0, so 32 nested
  // levels are accepted and the 33rd fails.
  static constexpr int kMaxDepth = 32;

  // The first failure is kept, since later ones are often its consequences. In "calc(1 / 0 + 2)"
  // parsing stops at the zero, and the missing ")" noticed there does not replace DivisionByZero.
  void fail(MathFailure why) {
    if (failure_ == MathFailure::None) failure_ = why;
  }
  bool failed() const { return failure_ != MathFailure::None; }
  void skipSpaces() {
    while (pos_ < text_.size() && ascii::isSpace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  // Spaces are consumed even when the character does not match, so a caller can go on to test for
  // another one.
  bool take(char c) {
    skipSpaces();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // A unit: one value of a function call, a parenthesised sum or a number
  // with its unit.
  MathValue term(int depth) {
    if (depth > kMaxDepth) {
      fail(MathFailure::NotArithmetic);
      return {};
    }
    skipSpaces();
    return sum(depth);
  }

  // Works from left to right, so 10 - 2 - 3 is 5. A sign after a complete operand is an operator
  // here, while a sign where an operand is due belongs to the number: "2 - -3" is 5.
  MathValue sum(int depth) {
    MathValue left = product(depth);
    while (!failed()) {
      skipSpaces();
      if (pos_ >= text_.size() || (text_[pos_] != '+' && text_[pos_] != '-')) break;
      const bool minus = text_[pos_++] == '-';
      const MathValue right = product(depth);
      if (left.kind != right.kind) {
        // CSS keeps a bare 0 a number, but a zero on its own side adds
        // nothing in any unit.
        const bool leftZero = left.kind == MathValue::Number && left.value == 0;
        const bool rightZero = right.kind == MathValue::Number && right.value == 0;
        if (!leftZero && !rightZero) {
          fail(MathFailure::MixedTypes);
          break;
        }
        // The sum takes the kind of the other side: "0 + 2px" becomes a length of 1.5 points. A
        // zero on the right needs no change, as left already has the kind.
        if (leftZero) left.kind = right.kind;
      }
      left.value = minus ? left.value - right.value : left.value + right.value;
    }
    return left;
  }

  MathValue product(int depth) {
    MathValue left = operand(depth);
    while (!failed()) {
      skipSpaces();
      if (pos_ >= text_.size() || (text_[pos_] != '*' && text_[pos_] != '/')) break;
      const bool divide = text_[pos_++] == '/';
      const MathValue right = operand(depth);
      if (divide) {
        // A divisor must be a bare number; a length divided by a length is refused even though the
        // units would cancel.
        if (right.kind != MathValue::Number) {
          fail(MathFailure::MixedTypes);
          break;
        }
        if (right.value == 0) {
          fail(MathFailure::DivisionByZero);
          break;
        }
        left.value /= right.value;
      } else {
        if (left.kind != MathValue::Number && right.kind != MathValue::Number) {
          fail(MathFailure::MixedTypes);
          break;
        }
        left.value *= right.value;
        // At most one factor has a unit, and the product takes it: "2 * 3px" starts as a number
        // and ends as a length of 4.5 points.
        if (left.kind == MathValue::Number) left.kind = right.kind;
      }
    }
    return left;
  }

  // A sign is accepted only as part of a number, so "-(2px)" fails as NotArithmetic. On failure
  // the value returned is a bare 0, which callers may carry along because failure_ already spoils
  // the result.
  MathValue operand(int depth) {
    skipSpaces();
    if (pos_ >= text_.size()) {
      fail(MathFailure::NotArithmetic);
      return {};
    }
    if (text_[pos_] == '(') {
      ++pos_;
      const MathValue inner = term(depth + 1);
      if (!take(')')) fail(MathFailure::NotArithmetic);
      return inner;
    }
    if (ascii::isAlpha(static_cast<unsigned char>(text_[pos_]))) return call(depth);
    double number = 0;
    const std::size_t length = readNumber(text_.substr(pos_), number);
    if (length == 0) {
      fail(MathFailure::NotArithmetic);
      return {};
    }
    pos_ += length;
    // Letters and "%" are gathered as one run, so "5%px" has the unit "%px" and fails as unknown
    // rather than being read as a percentage with text after it.
    std::size_t unitEnd = pos_;
    while (unitEnd < text_.size() && (isUnitByte(static_cast<unsigned char>(text_[unitEnd])) ||
                                      text_[unitEnd] == '%')) {
      ++unitEnd;
    }
    const std::string_view unit = text_.substr(pos_, unitEnd - pos_);
    pos_ = unitEnd;
    return withUnit(number, unit);
  }

  // Lengths are turned into points at once, so sums and comparisons never see mixed units: 12px
  // becomes 9. Percentages keep their number as written.
  MathValue withUnit(double number, std::string_view unit) {
    if (unit.empty()) return {number, MathValue::Number};
    if (unit == "%") {
      if (percentages_) return {number, MathValue::Percent};
      fail(MathFailure::Percentage);
      return {};
    }
    for (const UnitRow& row : kUnits) {
      if (!equalsLowered(unit, row.name)) continue;
      switch (row.kind) {
        case UnitKind::Absolute: return {number * row.points, MathValue::Length};
        // Without sizes, both count 16px (12pt).
        case UnitKind::Rem: return {number * (sizes_ ? sizes_->remPoints() : 12), MathValue::Length};
        case UnitKind::Em: return {number * (sizes_ ? sizes_->emPoints() : 12), MathValue::Length};
        default: fail(MathFailure::RelativeUnit); return {};
      }
    }
    fail(MathFailure::UnknownUnit);
    return {};
  }

  // calc(), min(), max(), clamp().
  MathValue call(int depth) {
    const std::size_t nameStart = pos_;
    while (pos_ < text_.size() && (ascii::isAlpha(static_cast<unsigned char>(text_[pos_])) ||
                                   text_[pos_] == '-')) {
      ++pos_;
    }
    const std::string_view name = text_.substr(nameStart, pos_ - nameStart);
    // The parenthesis must follow the name directly; "calc (1px)" fails.
    if (pos_ >= text_.size() || text_[pos_] != '(') {
      fail(MathFailure::NotArithmetic);
      return {};
    }
    ++pos_;
    MathValue result;
    if (equalsLowered(name, "calc")) {
      result = term(depth + 1);
    } else if (equalsLowered(name, "min") || equalsLowered(name, "max")) {
      const bool lowest = equalsLowered(name, "min");
      result = term(depth + 1);
      while (!failed() && take(',')) {
        const MathValue next = term(depth + 1);
        // Kinds must match exactly. The allowance sum makes for a bare 0 does not apply, so
        // "min(0, 5px)" fails as MixedTypes.
        if (next.kind != result.kind) fail(MathFailure::MixedTypes);
        result.value = lowest ? std::min(result.value, next.value) : std::max(result.value, next.value);
      }
    } else if (equalsLowered(name, "clamp")) {
      const MathValue low = term(depth + 1);
      // Parsing goes on after a missing comma, but the recorded failure keeps the value from
      // counting.
      if (!take(',')) fail(MathFailure::NotArithmetic);
      const MathValue middle = term(depth + 1);
      if (!take(',')) fail(MathFailure::NotArithmetic);
      const MathValue high = term(depth + 1);
      if (low.kind != middle.kind || middle.kind != high.kind) fail(MathFailure::MixedTypes);
      // The lower bound wins over the upper one, as in CSS.
      result = middle;
      // With clamp(20px, 10px, 15px) the points are 15, 7.5 and 11.25: the inner min gives 7.5 and
      // the outer max gives 15.
      result.value = std::max(low.value, std::min(middle.value, high.value));
    } else {
      fail(MathFailure::NotArithmetic);
      return {};
    }
    if (!take(')')) fail(MathFailure::NotArithmetic);
    return result;
  }

  std::string_view text_;
  FontSizes* sizes_;
  bool percentages_;
  // Only moves forward; what has been read is not read again.
  std::size_t pos_ = 0;
  MathFailure failure_ = MathFailure::None;
};

}  // namespace

// Looks at the opening only, not at the arguments or the closing parenthesis. The "(" is part of
// each comparison, so a word such as "minimum" is not taken for min().
bool isMathFunction(std::string_view word) {
  // By the first letter, to compare one or two names rather than four.
  if (word.size() < 4) return false;
  switch (ascii::toLower(word[0])) {
    case 'c':
      return (word.size() >= 5 && equalsLowered(word.substr(0, 5), "calc(")) ||
             (word.size() >= 6 && equalsLowered(word.substr(0, 6), "clamp("));
    case 'm':
      return equalsLowered(word.substr(0, 4), "min(") || equalsLowered(word.substr(0, 4), "max(");
    default:
      return false;
  }
}

// Everything after the number counts as the unit, spaces included, so "1 px" is Unknown. "12px"
// gives 12, Absolute and 0.75 points per unit; without a leading number the defaults are returned.
LengthWord readLengthWord(std::string_view word) {
  LengthWord result;
  const std::size_t length = readNumber(word, result.number);
  if (length == 0) return result;
  const std::string_view unit = word.substr(length);
  if (unit.empty()) {
    result.kind = UnitKind::None;
    return result;
  }
  if (unit == "%") {
    result.kind = UnitKind::Percent;
    return result;
  }
  result.kind = UnitKind::Unknown;
  for (const UnitRow& row : kUnits) {
    if (equalsLowered(unit, row.name)) {
      result.kind = row.kind;
      result.pointsPerUnit = row.points;
      break;
    }
  }
  return result;
}

// A function name is not required: a plain sum such as "1px + 2px" is worked out too.
MathResult evaluateLength(std::string_view text, FontSizes* sizes, bool percentages) {
  return MathParser(text, sizes, percentages).run();
}

namespace {

// 10^0 ... 10^9, exact as doubles (std::pow gives the same), and as integers.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
// Indexed by the same `decimals` as kPowersOfTen, so both tables must cover 0 to 9.
constexpr std::uint64_t kIntegerPowersOfTen[] = {1,         10,         100,         1000,
                                                 10000,     100000,     1000000,     10000000,
                                                 100000000, 1000000000};

// The size of decimalText's buffer.
constexpr std::size_t kDecimalBuffer = 64;

// Writes decimalText's text for `value` to `out` (kDecimalBuffer bytes); its
// length.
std::size_t writeDecimal(double value, int decimals, char* out) {
  const bool tabled = decimals >= 0 && decimals <= 9;
  const double scale = tabled ? kPowersOfTen[decimals] : std::pow(10.0, decimals);
  // Far past any field; the digits stay few.
  const double limit = 1e17;
  // Value as a whole count of the last decimal place: 13.5 with 5 decimals is 1350000.
  const double units = std::round(std::clamp(value * scale, -limit, limit));
  // Below 2^22 the double nearest units / 10^decimals lies within 2^-31 of
  // it, less than half of 10^-9: printing it to `decimals` places gives the
  // digits of `units` with the point put in, which are written here without
  // the general (slow) conversion.  NaN fails the test.
  if (tabled && std::fabs(units) < scale * 4194304.0) {
    // The bound above keeps this under about 4.2e15, well within 64 bits. For 1350000 units at 5
    // decimals the whole part is 13 and the fraction 50000.
    const auto whole = static_cast<std::uint64_t>(std::fabs(units));
    char* at = out;
    if (units < 0) *at++ = '-';  // -0 has no digits to sign: it is "0"
    const std::uint64_t unit = kIntegerPowersOfTen[decimals];
    at = std::to_chars(at, out + kDecimalBuffer, whole / unit).ptr;
    std::uint64_t fraction = whole % unit;
    if (fraction != 0) {
      int digits = decimals;
      // Ends because the fraction is not 0. Each zero removed also shortens the field: 50000 with
      // 5 digits becomes 5 with 1 digit, giving "13.5".
      while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
      }
      *at++ = '.';
      // Filled from the right so that leading zeros survive: 105 units at 2 decimals leave
      // fraction 5 in 2 digits, written as "05" to give "1.05".
      for (int i = digits - 1; i >= 0; --i) {
        at[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
      }
      at += digits;
    }
    return static_cast<std::size_t>(at - out);
  }
  double rounded = units / scale;
  if (rounded == 0) rounded = 0;  // no "-0"
  const auto [end, error] = std::to_chars(out, out + kDecimalBuffer, rounded, std::chars_format::fixed, decimals);
  if (error != std::errc()) return 0;
  std::size_t size = static_cast<std::size_t>(end - out);
  // Zeros may be cut only after a point; without this test "100" would lose its own.
  if (std::string_view(out, size).find('.') != std::string_view::npos) {
    while (out[size - 1] == '0') --size;
    if (out[size - 1] == '.') --size;
  }
  return size;
}

}  // namespace

// If the number cannot be written, only the suffix comes back.
std::string decimalText(double value, int decimals, std::string_view suffix) {
  char buffer[kDecimalBuffer + 8];
  const std::size_t size = writeDecimal(value, decimals, buffer);
  std::string text;
  text.reserve(size + suffix.size());
  text.append(buffer, size);
  text.append(suffix);
  return text;
}

std::string pointsText(double points) {
  // Whole thousandths of a twip, so that 11.7pt is 234 twips and not
  // 233.99999999999997; points then have five decimals at most (twips / 20
  // with three of their own).
  const double limit = 1e15;
  // One point is 20 twips, hence 20000 thousandths: 11.7 points become 234000, and dividing again
  // gives "11.7pt". One thousandth is 0.00005 points, which is why five decimals are enough.
  const double milliTwips = std::round(std::clamp(points * 20000, -limit, limit));
  char buffer[kDecimalBuffer + 2];
  std::size_t size = writeDecimal(milliTwips / 20000, 5, buffer);
  buffer[size++] = 'p';
  buffer[size++] = 't';
  return std::string(buffer, size);
}

}  // namespace cssfilter
