// CSS lengths: number and unit, and their conversion to twips.
#include "values/length.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace cssfilter {
namespace {

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Whether `text` with "A"-"Z" lowered is `lower`.
bool equalsLowered(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// The C conversion of a run of digits and points (optionally after "-") to a
// double, as strtod does in the C locale: the longest valid prefix counts
// ("1.2.3" is 1.2), and text without digits gives 0.  from_chars is used
// because it ignores the process locale.  It leaves the value alone when the
// result is out of range, where strtod gives HUGE_VAL or 0; without an
// exponent only a nonzero integer part can overflow.
double convertNumber(std::string_view text) {
  // The longest valid prefix read directly when it is short.
  double value = 0;
  const std::size_t from = !text.empty() && text.front() == '-' ? 1 : 0;
  std::size_t prefix = from;
  bool anyDigit = false;
  bool point = false;
  for (; prefix < text.size(); ++prefix) {
    if (text[prefix] == '.') {
      if (point) break;
      point = true;
    } else {
      anyDigit = true;
    }
  }
  if (anyDigit && exactDecimal(text.substr(from, prefix - from), from == 1, value)) return value;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (error == std::errc::result_out_of_range) {
    bool negative = text.front() == '-';
    std::string_view digits = text.substr(negative ? 1 : 0, end - first - (negative ? 1 : 0));
    bool overflow = false;
    for (char c : digits) {
      if (c == '.') break;
      if (c != '0') overflow = true;
    }
    value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (error != std::errc()) {
    value = 0;
  }
  return value;
}

struct UnitText {
  const char* text;
  LengthUnit unit;
};

constexpr UnitText kUnits[] = {
    {"pt", LengthUnit::Pt}, {"px", LengthUnit::Px}, {"cm", LengthUnit::Cm},
    {"mm", LengthUnit::Mm}, {"pc", LengthUnit::Pc}, {"in", LengthUnit::In},
    {"em", LengthUnit::Em}, {"%", LengthUnit::Percent},
};

}  // namespace

bool exactDecimal(std::string_view digits, bool negative, double& number) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::uint64_t whole = 0;
  int count = 0;
  int afterPoint = -1;
  for (const char c : digits) {
    if (c == '.') {
      afterPoint = 0;
      continue;
    }
    if (++count > 15) return false;
    whole = whole * 10 + static_cast<unsigned>(c - '0');
    if (afterPoint >= 0) ++afterPoint;
  }
  const double value = static_cast<double>(whole) / kPowers[afterPoint < 0 ? 0 : afterPoint];
  number = negative ? -value : value;
  return true;
}

const std::array<std::string, 7>& fontSizeKeywords() {
  static const std::array<std::string, 7> keywords = {
      "xx-small", "x-small", "small", "medium", "large", "x-large", "xx-large"};
  return keywords;
}

namespace {
// Builds the list while the library loads.
[[maybe_unused]] const auto& kLoadedFontSizeKeywords = fontSizeKeywords();
}  // namespace

CssLength parseLength(std::string_view text) {
  CssLength result;
  std::size_t start = 0;
  while (start < text.size() && !isNumberChar(text[start])) ++start;

  if (start == text.size()) {
    for (const std::string& keyword : fontSizeKeywords()) {
      if (equalsLowered(text, keyword)) {
        result.unit = LengthUnit::Keyword;
        result.keyword = std::string(text);
        break;
      }
    }
    return result;
  }

  std::size_t end = start;
  while (end < text.size() && isNumberChar(text[end])) ++end;
  if (start > 0 && text[start - 1] == '-') --start;
  result.number = convertNumber(text.substr(start, end - start));

  const std::string_view unit = text.substr(end);
  for (const UnitText& candidate : kUnits) {
    if (equalsLowered(unit, candidate.text)) {
      result.unit = candidate.unit;
      break;
    }
  }
  return result;
}

double exactTwips(double number, LengthUnit unit) {
  switch (unit) {
    case LengthUnit::Pt: return number * 20;
    case LengthUnit::Px: return number * 1440 / 96;
    case LengthUnit::Cm: return number * 144000 / 254;
    case LengthUnit::Mm: return number * 14400 / 254;
    case LengthUnit::Pc: return number * 240;
    case LengthUnit::In: return number * 365760 / 254;
    case LengthUnit::Keyword: return std::pow(1.2, number) * -220;
    default: return 0;
  }
}

std::int32_t toTwips(double number, LengthUnit unit) {
  double twips = exactTwips(number, unit);
  // Converting a double outside the int32 range is undefined: clamp first.
  if (!std::isfinite(twips)) return 0;
  twips = std::trunc(twips);
  if (twips >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (twips <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(twips);
}

}  // namespace cssfilter
