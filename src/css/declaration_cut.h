// Where the declarations of a block body begin and end, as CSS cuts them: a
// declaration ends at the first ";" that is neither inside a string, nor
// inside (), [] or {}, nor escaped by a backslash; the ":" between its name
// and its value is the first one outside these too.  Header-only, so that
// the tool cuts the bodies it shows exactly as the import cuts them.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cssfilter {

constexpr bool isLineBreak(unsigned char c) { return c == '\n' || c == '\r' || c == '\f'; }

struct StringEnd {
  std::size_t end;  // just past the closing quote, or where the string stops
  bool bad;         // stopped unclosed at a line break (which is not part of it)
};

// The end of the string whose opening quote is text[at].  A backslash
// escapes the byte after it; one before a line break joins the lines.  A
// string left open at the end of `text` ends there, as CSS ends one at the
// end of the sheet; one left open at a line break ends before it, bad.
inline StringEnd stringEnd(std::string_view text, std::size_t at) {
  const char quote = text[at];
  std::size_t i = at + 1;
  while (i < text.size()) {
    const char c = text[i];
    if (c == quote) return {i + 1, false};
    if (isLineBreak(static_cast<unsigned char>(c))) return {i, true};
    if (c != '\\') {
      ++i;
    } else if (i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') {
      i += 3;
    } else {
      i += 2;
    }
  }
  return {text.size(), false};
}

struct DeclarationCut {
  static constexpr std::size_t npos = std::string_view::npos;
  std::size_t colon = npos;  // the first ":" outside strings and nesting
  std::size_t end = 0;       // where the declaration's text ends
  std::size_t next = 0;      // where the next one begins
  bool badString = false;    // holds a string ended by a line break
  bool block = false;        // holds a {} block: a nested rule, no declaration
};

namespace declaration_cut_detail {

// Bytes the cut looks at; every other byte is passed in a run.
constexpr std::array<bool, 256> kStops = [] {
  std::array<bool, 256> stops{};
  for (const unsigned char c : std::string_view("\"'\\/()[]{}:;")) stops[c] = true;
  return stops;
}();

// The position of the first byte of kStops at or after `i`, or `size`:
// sixteen bytes at a time while they are there.
inline std::size_t nextStop(std::string_view body, std::size_t i) {
  const std::size_t size = body.size();
#if defined(__SSE2__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  for (; i + 16 <= size; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    auto is = [](__m128i v, int c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(c))); };
    // "(" ")" and ":" ";" differ in their lowest bit, "[" "{" and "]" "}"
    // in the bit of 0x20.
    const __m128i pairs = _mm_or_si128(is(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xFE))), '('),
                                       is(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xFE))), ':'));
    const __m128i noCase = _mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xDF)));
    const __m128i brackets = _mm_or_si128(is(noCase, '['), is(noCase, ']'));
    const __m128i singles = _mm_or_si128(_mm_or_si128(is(b, '"'), is(b, '\'')),
                                         _mm_or_si128(is(b, '\\'), is(b, '/')));
    const unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(pairs, _mm_or_si128(brackets, singles))));
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (i < size && !kStops[static_cast<unsigned char>(body[i])]) ++i;
  return i;
}

}  // namespace declaration_cut_detail

// Cuts the declaration that starts at body[from].  It ends at its ";" (next
// is past it), at the "}" that closes a {} block it holds (a nested rule,
// which ends with its block), or at the end of the body.  With
// kSkipComments, "/* */" comments outside strings are passed over (an
// unclosed one runs to the end); the import's bodies come without them.
template <bool kSkipComments = false>
DeclarationCut cutDeclaration(std::string_view body, std::size_t from) {
  using declaration_cut_detail::nextStop;
  DeclarationCut cut;
  std::string closers;  // what closes each open (, [ and {, innermost last
  const std::size_t size = body.size();
  std::size_t i = from;
  while (i < size) {
    i = nextStop(body, i);
    if (i == size) break;
    const char c = body[i];
    switch (c) {
      case '"':
      case '\'': {
        const StringEnd string = stringEnd(body, i);
        cut.badString = cut.badString || string.bad;
        i = string.end;
        continue;
      }
      case '\\':
        // An escape takes the byte after it, unless that is a line break.
        i += i + 1 < size && !isLineBreak(static_cast<unsigned char>(body[i + 1])) ? 2 : 1;
        continue;
      case '/':
        if (kSkipComments && i + 1 < size && body[i + 1] == '*') {
          const std::size_t close = body.find("*/", i + 2);
          i = close == std::string_view::npos ? size : close + 2;
          continue;
        }
        break;
      case '(': closers.push_back(')'); break;
      case '[': closers.push_back(']'); break;
      case '{':
        if (closers.empty()) cut.block = true;
        closers.push_back('}');
        break;
      case ')':
      case ']':
      case '}':
        // A closer that closes nothing open, or not the innermost, is a
        // plain byte.
        if (!closers.empty() && closers.back() == c) {
          closers.pop_back();
          if (c == '}' && closers.empty()) {
            cut.end = cut.next = i + 1;
            return cut;
          }
        }
        break;
      case ':':
        if (closers.empty() && cut.colon == DeclarationCut::npos) cut.colon = i;
        break;
      case ';':
        if (closers.empty()) {
          cut.end = i;
          cut.next = i + 1;
          return cut;
        }
        break;
      default:
        break;
    }
    ++i;
  }
  cut.end = cut.next = size;
  return cut;
}

}  // namespace cssfilter
