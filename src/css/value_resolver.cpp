#include "css/value_resolver.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "css/parse_observer.h"
#include "css/properties.h"
#include "css/property_dispatch.h"
#include "css/value_check.h"
#include "values/ascii.h"
#include "values/color.h"

namespace cssfilter {
namespace {

std::string percentText(double percent);

// The math functions inside a colour function worked out, percentages
// kept as such: "hsl(221, 14%, calc(100% + -5%))" -> "hsl(221, 14%, 95%)".
// False, and `out` left alone, when there is none or one cannot be.
bool colourMath(std::string_view value, std::string& out) {
  std::string text;
  std::size_t copied = 0;
  for (std::size_t i = 1; i < value.size(); ++i) {
    const auto before = static_cast<unsigned char>(value[i - 1]);
    if (ascii::isAlnum(before) || before == '-' || !isMathFunction(value.substr(i))) continue;
    const std::size_t open = value.find('(', i);
    int depth = 0;
    std::size_t close = open;
    for (; close < value.size(); ++close) {
      if (value[close] == '(') ++depth;
      if (value[close] == ')' && --depth == 0) break;
    }
    if (close >= value.size()) return false;
    const MathResult result = evaluateLength(value.substr(i, close + 1 - i), nullptr, true);
    if (!result.ok() || result.value.kind == MathValue::Length) return false;
    text.append(value.substr(copied, i - copied));
    text += result.value.kind == MathValue::Percent ? percentText(result.value.value)
                                                    : decimalText(result.value.value, 4);
    copied = close + 1;
    i = close;
  }
  if (copied == 0) return false;
  text.append(value.substr(copied));
  out = std::move(text);
  return true;
}

// Colours: math in colour functions, and what has no colour of its own.
LonghandResolution resolveColour(PropertyId id, std::string_view value, std::string& out) {
  // Only "transparent" and "currentColor" of the keywords, and functions.
  const bool function = isColorFunction(value);
  if (!function && value.size() != 11 && value.size() != 12) return {};
  const ValueId keyword = function ? 0 : valueIdIgnoringCase(value);
  if (keyword == kw::Currentcolor) return {LonghandResolution::Refused, Unresolved::CurrentColour};
  bool transparent = keyword == kw::Transparent;
  bool rewritten = false;
  if (function) {
    if (value.find('(', value.find('(') + 1) != std::string_view::npos && colourMath(value, out)) {
      rewritten = true;
      value = out;
    }
    // An alpha follows a third comma or a "/"; without one a colour
    // function is opaque, and it need not be read.
    if (value.find('/') != std::string_view::npos || std::count(value.begin(), value.end(), ',') >= 3) {
      transparent = isTransparentColor(value);
    }
  }
  if (!transparent) return rewritten ? LonghandResolution{LonghandResolution::Resolved} : LonghandResolution{};
  // A background may be none; a text or border colour has no such value.
  if (!valueSyntax(id).keywords.contains(kw::Transparent)) {
    return {LonghandResolution::Refused, Unresolved::NoColour};
  }
  if (keyword == kw::Transparent) return {};
  out = "transparent";
  return {LonghandResolution::Resolved};
}

// The longhands whose mapping reads em itself: relative to the font, which
// the host scales with it.
bool keepsEm(PropertyId id) {
  return id == prop::FontSize || id == prop::LineHeight || id == prop::TextIndent;
}

// 12pt (16px) for both sizes when the caller knows none.
class DefaultSizes final : public FontSizes {
 public:
  double remPoints() override { return 12; }
  double emPoints() override { return 12; }
};

// em inside the math of a font size counts against the parent's size, which
// the filter takes to be the root's.
class ParentSizes final : public FontSizes {
 public:
  explicit ParentSizes(FontSizes& sizes) : sizes_(sizes) {}
  double remPoints() override { return sizes_.remPoints(); }
  double emPoints() override { return sizes_.remPoints(); }

 private:
  FontSizes& sizes_;
};

Unresolved unresolvedOf(MathFailure failure) {
  switch (failure) {
    case MathFailure::Percentage: return Unresolved::Percentage;
    case MathFailure::RelativeUnit: return Unresolved::RelativeUnit;
    case MathFailure::UnknownUnit: return Unresolved::UnknownUnit;
    case MathFailure::MixedTypes: return Unresolved::MixedTypes;
    case MathFailure::DivisionByZero: return Unresolved::DivisionByZero;
    default: return Unresolved::NotArithmetic;
  }
}

// A percentage as text ("150%"), to a ten-thousandth, without the noise of
// binary fractions (1.15 is 115%, not 114.99999999999999%).
std::string percentText(double percent) { return decimalText(percent, 4, "%"); }

// One word of a length value: unchanged (`changed` stays false), resolved
// into `text`, or refused.
LonghandResolution resolveLengthWord(PropertyId id, std::string_view word, FontSizes& sizes,
                                     std::string& text, bool integers) {
  if (isMathFunction(word)) {
    ParentSizes parent(sizes);
    const MathResult result = evaluateLength(word, id == prop::FontSize ? static_cast<FontSizes*>(&parent) : &sizes);
    if (!result.ok()) return {LonghandResolution::Refused, unresolvedOf(result.failure)};
    if (result.value.length()) {
      text = pointsText(result.value.value);
    } else if (id == prop::LineHeight) {
      text = percentText(result.value.value * 100);
    } else if (result.value.value == 0) {
      text = "0pt";
    } else {
      return {LonghandResolution::Refused, Unresolved::NotALength};
    }
    return {LonghandResolution::Resolved};
  }
  const LengthWord length = readLengthWord(word);
  switch (length.kind) {
    case UnitKind::None:
      if (id == prop::LineHeight) {
        if (length.number < 0) return {};
        text = percentText(length.number * 100);
        return {LonghandResolution::Resolved};
      }
      // CSS lets the unit of a zero length go; other bare numbers are the
      // value check's to refuse (or, where the property takes a whole
      // number, to keep).
      if (integers || length.number != 0) return {};
      text = "0pt";
      return {LonghandResolution::Resolved};
    case UnitKind::Rem:
      text = pointsText(length.number * sizes.remPoints());
      return {LonghandResolution::Resolved};
    case UnitKind::Em:
      if (keepsEm(id)) return {};
      text = pointsText(length.number * sizes.emPoints());
      return {LonghandResolution::Resolved};
    default:
      return {};
  }
}

// Whether a word may hold a form to resolve: a function, a unit ending in
// "m" (rem, em), or a bare number.  Cheap, so that plain lengths ("12pt",
// "50%", "auto") are passed over without reading their numbers.
bool mayResolve(std::string_view word) {
  if (word.empty()) return false;
  const char last = word.back();
  return last == ')' || last == 'm' || last == 'M' || ascii::isDigit(static_cast<unsigned char>(last)) ||
         last == '.';
}

// Whether some word of a value may hold a form (mayResolve of each word),
// in one pass over its bytes.
bool anyMayResolve(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '(') return true;
    if (i + 1 == value.size() || value[i + 1] == ' ') {
      if (mayResolve(value.substr(i, 1))) return true;
    }
  }
  return false;
}

LonghandResolution resolveLengths(PropertyId id, std::string_view value, FontSizes& sizes,
                                  std::string& out, bool integers) {
  if (!anyMayResolve(value)) return {};
  // Most values have no word to resolve and are left without a copy.
  bool copying = false;
  std::size_t pos = 0;
  std::string word;
  while (pos <= value.size()) {
    std::size_t end = nextWordBreak(value, pos);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view piece = value.substr(pos, end - pos);
    const LonghandResolution one =
        mayResolve(piece) ? resolveLengthWord(id, piece, sizes, word, integers) : LonghandResolution{};
    if (one.outcome == LonghandResolution::Refused) return one;
    if (one.outcome == LonghandResolution::Resolved && !copying) {
      out.assign(value.substr(0, pos));
      copying = true;
    }
    if (copying) {
      out += one.outcome == LonghandResolution::Resolved ? std::string_view(word) : piece;
      if (end < value.size()) out += value[end];
    }
    pos = end + 1;
  }
  return copying ? LonghandResolution{LonghandResolution::Resolved} : LonghandResolution{};
}

}  // namespace

LonghandResolution resolveLonghand(PropertyId id, std::string_view value, FontSizes* sizes,
                                   std::string& out) {
  const ValueSyntax& syntax = valueSyntax(id);
  if (syntax.takes(form::Colour)) return resolveColour(id, value, out);
  if (!syntax.takes(form::Length)) return {};
  DefaultSizes defaults;
  return resolveLengths(id, value, sizes != nullptr ? *sizes : defaults, out,
                        syntax.takes(form::Integer));
}

// ---- What a declaration needs ---------------------------------------------

namespace {

// Eight bytes of `text` from `at` (which has eight more), the first in the
// lowest byte.
std::uint64_t eightBytes(std::string_view text, std::size_t at) {
  std::uint64_t word;
  std::memcpy(&word, text.data() + at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// Bit 7 of the bytes of `word` that are zero: exact for the lowest one (a
// borrow may set bits above it, which no caller reads).
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
  return (word - kEachByte) & ~word & (kEachByte * 0x80);
}

// The index of the lowest byte a zeroBytes mask marks.
std::size_t firstMarked(std::uint64_t mask) { return static_cast<std::size_t>(__builtin_ctzll(mask)) / 8; }

// The position of the first "(", "m" or "M" at or after `from`, or the
// size of `value`: sixteen bytes at a time, then eight, where they are there.
std::size_t nextNeedByte(std::string_view value, std::size_t from) {
  const std::size_t n = value.size();
#if defined(__SSE2__)
  const __m128i open = _mm_set1_epi8('(');
  const __m128i lowerM = _mm_set1_epi8('m');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  for (; from + 16 <= n; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data() + from));
    const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, open),
                                      _mm_cmpeq_epi8(_mm_or_si128(bytes, caseBit), lowerM));
    const int mask = _mm_movemask_epi8(hits);
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  if (from + 8 <= n) {
    const std::uint64_t word = eightBytes(value, from);
    // "m" and "M" are the bytes that give "m" with bit 5 set.
    const std::uint64_t hits = zeroBytes(word ^ (kEachByte * '(')) |
                               zeroBytes((word | (kEachByte * 0x20)) ^ (kEachByte * 'm'));
    if (hits != 0) return from + firstMarked(hits);
    from += 8;
  }
  for (; from < n; ++from) {
    const char c = value[from];
    if (c == '(' || c == 'm' || c == 'M') return from;
  }
  return n;
}

}  // namespace

ValueNeeds valueNeeds(PropertyId id, std::string_view value) {
  ValueNeeds needs;
  bool em = false;
  bool math = false;
  const std::size_t n = value.size();
  // Only a "(" (of var() or math) and an "m" (of rem or em) can matter.
  for (std::size_t i = nextNeedByte(value, 0); i < n; i = nextNeedByte(value, i + 1)) {
    const char c = value[i];
    if (c == '(') {
      // Six letters back at most: a longer name is none of those below.
      std::size_t start = i;
      while (start > 0 && i - start < 6 && ascii::isAlpha(static_cast<unsigned char>(value[start - 1]))) --start;
      // The name of the function, which the "(" ends.
      const std::string_view name = value.substr(start, i - start);
      if (ascii::equalsLowered(name, "var")) {
        needs.variables = true;
      } else if (ascii::equalsLowered(name, "calc") || ascii::equalsLowered(name, "min") ||
                 ascii::equalsLowered(name, "max") || ascii::equalsLowered(name, "clamp")) {
        math = true;  // isMathFunction of the word
      }
      continue;
    }
    // "em" or "rem" right after a number, not followed by a letter.
    if (i < 2 || ascii::toLower(value[i - 1]) != 'e') continue;
    if (i + 1 < n && ascii::isAlpha(static_cast<unsigned char>(value[i + 1]))) continue;
    const bool rem = ascii::toLower(value[i - 2]) == 'r';
    const std::size_t before = rem ? i - 2 : i - 1;  // the unit's first byte
    if (before == 0) continue;
    const char last = value[before - 1];
    if (!ascii::isDigit(static_cast<unsigned char>(last)) && last != '.') continue;
    if (rem) {
      needs.fontSizes = true;
    } else {
      em = true;
    }
  }
  // A font shorthand feeds em only to font-size and line-height, which keep
  // it, unless it is inside math.
  const bool kept = keepsEm(id) || id == prop::Font;
  if (em && (!kept || math)) needs.fontSizes = true;
  return needs;
}

// ---- var() ----------------------------------------------------------------

namespace {

constexpr int kMaxFallbackDepth = 32;

bool isNameByte(unsigned char c) { return ascii::isAlnum(c) || c == '-' || c == '_' || c >= 0x80; }

// The position of the first "(" or ")" at or after `from`, or the size of
// `text`.  The two differ in bit 0 alone, so one comparison finds both;
// sixteen bytes at a time, then eight, where they are there.
std::size_t nextParenthesis(std::string_view text, std::size_t from) {
  const std::size_t n = text.size();
#if defined(__SSE2__)
  const __m128i close = _mm_set1_epi8(')');
  const __m128i lowBit = _mm_set1_epi8(1);
  for (; from + 16 <= n; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(bytes, lowBit), close));
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  if (from + 8 <= n) {
    const std::uint64_t hits = zeroBytes((eightBytes(text, from) | kEachByte) ^ (kEachByte * ')'));
    if (hits != 0) return from + firstMarked(hits);
    from += 8;
  }
  for (; from < n; ++from) {
    if ((text[from] | 1) == ')') return from;
  }
  return n;
}

// The end of the parenthesised text that starts after an opening "(" at
// `from`: the position of its matching ")", or npos.
std::size_t matchingParenthesis(std::string_view text, std::size_t from) {
  int depth = 1;
  for (std::size_t i = nextParenthesis(text, from); i < text.size(); i = nextParenthesis(text, i + 1)) {
    if (text[i] == '(') {
      ++depth;
    } else if (--depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The position of the next "var(" at or after `from` that opens a function
// (not the end of a longer name), or npos.
std::size_t nextVar(std::string_view text, std::size_t from) {
  // From one "(" to the next.
  for (std::size_t open = text.find('(', from + 3); open != std::string_view::npos;
       open = text.find('(', open + 1)) {
    const std::size_t i = open - 3;
    if (!ascii::equalsLowered(text.substr(i, 3), "var")) continue;
    if (i > 0 && isNameByte(static_cast<unsigned char>(text[i - 1]))) continue;
    return i;
  }
  return std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && ascii::isSpace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && ascii::isSpace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

class Substituter {
 public:
  Substituter(VariableSource& source, std::size_t limit, ParseObserver* observer)
      : source_(source), limit_(limit), observer_(observer) {}

  Substitution run(std::string_view value, std::string& out, int depth) {
    if (depth > kMaxFallbackDepth) return fail(Unresolved::TooLong, {});
    std::size_t pos = 0;
    while (true) {
      const std::size_t at = nextVar(value, pos);
      if (at == std::string_view::npos) break;
      if (!append(out, value.substr(pos, at - pos))) return fail(Unresolved::TooLong, {});
      const std::size_t close = matchingParenthesis(value, at + 4);
      if (close == std::string_view::npos) return fail(Unresolved::MalformedVariable, {});
      const std::string_view inside = value.substr(at + 4, close - at - 4);
      const std::size_t comma = inside.find(',');
      const std::string_view name = trimmed(inside.substr(0, comma));
      if (!isCustomPropertyName(name)) return fail(Unresolved::MalformedVariable, name);
      const VariableValue found = source_.variable(name);
      if (found.text != nullptr) {
        if (depth == 0 && observer_ != nullptr) {
          observer_->variableSubstituted(name, found.entry, *found.text);
        }
        if (!append(out, *found.text)) return fail(Unresolved::TooLong, name);
      } else if (comma != std::string_view::npos) {
        // The fallback as it is written, its own references replaced.
        const std::size_t from = out.size();
        const Substitution inner = run(trimmed(inside.substr(comma + 1)), out, depth + 1);
        if (!inner.ok) return inner;
        if (depth == 0 && observer_ != nullptr) {
          observer_->variableSubstituted(name, kNoEntry, std::string_view(out).substr(from));
        }
      } else {
        return fail(found.why, name);
      }
      pos = close + 1;
    }
    if (!append(out, value.substr(pos))) return fail(Unresolved::TooLong, {});
    return {};
  }

 private:
  bool append(std::string& out, std::string_view text) {
    if (out.size() + text.size() > limit_) return false;
    out += text;
    return true;
  }
  static Substitution fail(Unresolved why, std::string_view name) {
    return Substitution{false, why, std::string(name)};
  }

  VariableSource& source_;
  std::size_t limit_;
  ParseObserver* observer_;
};

}  // namespace

Substitution substituteVariables(std::string_view value, VariableSource& source, std::string& out,
                                 std::size_t limit, ParseObserver* observer) {
  out.clear();
  Substitution result = Substituter(source, limit, observer).run(value, out, 0);
  if (!result.ok) return result;
  const std::string_view kept = trimmed(out);
  if (kept.empty()) return Substitution{false, Unresolved::EmptyValue, {}};
  if (kept.size() != out.size()) {
    // In place, keeping the buffer: the trimmed bytes are a slice of it.
    const std::size_t from = static_cast<std::size_t>(kept.data() - out.data());
    out.erase(from + kept.size());
    out.erase(0, from);
  }
  return result;
}

}  // namespace cssfilter
