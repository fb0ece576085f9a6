#include "css/declaration_parser.h"

#include <algorithm>
#include <array>
#include <string>

#include "css/declaration_cut.h"
#include "css/parse_observer.h"
#include "css/property_dispatch.h"
#include "css/scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cssfilter {

namespace {

constexpr std::array<bool, 256> byteSet(bool (*member)(unsigned char)) {
  std::array<bool, 256> set{};
  for (int c = 0; c < 256; ++c) {
    set[static_cast<std::size_t>(c)] = member(static_cast<unsigned char>(c));
  }
  return set;
}

constexpr std::array<bool, 256> kNameBytes =
    byteSet([](unsigned char c) { return ascii::isAlnum(c) || c == '-' || c == '*'; });

// Bytes 0x80-0xFF are letters of the ANSI code page and stay in values.
constexpr std::array<bool, 256> kValueBytes = byteSet([](unsigned char c) {
  if (ascii::isAlnum(c) || c >= 0x80) return true;
  switch (c) {
    case '#': case '.': case '-': case '(': case ')': case ',':
    case '%': case '/':
      return true;
    default:
      return false;
  }
});

// Value bytes and the space: a run of them after the first kept byte is
// kept as it is.
constexpr std::array<bool, 256> kValueRunBytes =
    byteSet([](unsigned char c) { return c == ' ' || kValueBytes[c]; });

#if defined(__SSE2__)
// Sixteen copies of the byte c.
__m128i set(int c) { return _mm_set1_epi8(static_cast<char>(c)); }

// Each byte of v that is at most `limit`, compared unsigned.
__m128i within(__m128i v, int limit) { return _mm_cmpeq_epi8(_mm_min_epu8(v, set(limit)), v); }
#endif

// The end of the run of kValueRunBytes that starts at body[from], at most
// `to`.  Values run long (lists, gradients, shadows): where SSE2 is there,
// sixteen bytes are tested at once while they lie inside `body` (past `to`
// they are read but not taken).
std::size_t valueRunEnd(std::string_view body, std::size_t from, std::size_t to) {
  std::size_t end = from;
#if defined(__SSE2__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  while (end < to && end + 16 <= body.size()) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end));
    const __m128i high = _mm_cmplt_epi8(b, _mm_setzero_si128());  // 0x80-0xFF
    const __m128i digit = within(_mm_sub_epi8(b, set('0')), 9);
    const __m128i letter = within(_mm_sub_epi8(_mm_or_si128(b, set(0x20)), set('a')), 25);
    // ", - . /" are 0x2C-0x2F, "( )" 0x28-0x29.
    const __m128i punct = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(b, set(0xFC)), set(0x2C)),
                                       _mm_cmpeq_epi8(_mm_and_si128(b, set(0xFE)), set(0x28)));
    const __m128i singles = _mm_or_si128(_mm_cmpeq_epi8(b, set(' ')),
                                         _mm_or_si128(_mm_cmpeq_epi8(b, set('#')), _mm_cmpeq_epi8(b, set('%'))));
    const __m128i in = _mm_or_si128(_mm_or_si128(high, digit),
                                    _mm_or_si128(letter, _mm_or_si128(punct, singles)));
    const unsigned outside = ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFFu;
    if (outside != 0) return std::min(to, end + static_cast<std::size_t>(__builtin_ctz(outside)));
    end += 16;
  }
  if (end >= to) return to;
#endif
  while (end < to && kValueRunBytes[static_cast<unsigned char>(body[end])]) ++end;
  return end;
}

// The end of the run of kNameBytes that starts at body[from], at most `to`,
// sixteen bytes at a time in the same way.
std::size_t nameRunEnd(std::string_view body, std::size_t from, std::size_t to) {
  std::size_t end = from;
#if defined(__SSE2__)
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  while (end < to && end + 16 <= body.size()) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + end));
    const __m128i digit = within(_mm_sub_epi8(b, set('0')), 9);
    const __m128i letter = within(_mm_sub_epi8(_mm_or_si128(b, set(0x20)), set('a')), 25);
    const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(b, set('-')), _mm_cmpeq_epi8(b, set('*')));
    const __m128i in = _mm_or_si128(_mm_or_si128(digit, letter), marks);
    const unsigned outside = ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFFu;
    if (outside != 0) return std::min(to, end + static_cast<std::size_t>(__builtin_ctz(outside)));
    end += 16;
  }
  if (end >= to) return to;
#endif
  while (end < to && kNameBytes[static_cast<unsigned char>(body[end])]) ++end;
  return end;
}

bool keptInName(unsigned char c) { return kNameBytes[c]; }
bool keptInValue(unsigned char c) { return kValueBytes[c]; }

// Whether the end of `value` lies inside parentheses (an open "(" that no
// ")" has closed yet).
bool insideParentheses(std::string_view value) {
  int depth = 0;
  for (const char c : value) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return depth > 0;
}

// Whether body[i] is the "!" of a priority marker: "!", optional whitespace,
// then the word "important" in any letter case, not followed by another name
// byte.
bool isPriorityMarker(std::string_view body, std::size_t i) {
  if (body[i] != '!') return false;
  std::size_t pos = i + 1;
  while (pos < body.size() && ascii::isSpace(static_cast<unsigned char>(body[pos]))) ++pos;
  constexpr std::string_view kWord = "important";
  if (body.size() - pos < kWord.size()) return false;
  for (std::size_t k = 0; k < kWord.size(); ++k) {
    if (ascii::toLower(body[pos + k]) != kWord[k]) return false;
  }
  pos += kWord.size();
  if (pos == body.size()) return true;
  const auto next = static_cast<unsigned char>(body[pos]);
  return !(ascii::isAlnum(next) || next == '-' || next == '_' || next >= 0x80);
}

// Keeps the value bytes of body[from, to): strings whole, as written, and
// of everything else what the filter keeps.  True when bytes were left out.
bool filterValue(std::string_view body, std::size_t from, std::size_t to, PieceText& value) {
  const char* const data = body.data();
  bool removed = false;
  for (std::size_t i = from; i < to; ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == '"' || c == '\'') {
      const std::size_t end = std::min(stringEnd(body, i).end, to);
      value.keep(data + i, data + end);
      i = end - 1;
    } else if (c == '\\') {
      // An escape stays in the value as written, with the byte it escapes;
      // face names decode it later.  Before a line break it escapes nothing.
      const std::size_t from = i;
      if (i + 1 < to && !isLineBreak(static_cast<unsigned char>(body[i + 1]))) ++i;
      value.keep(data + from, data + i + 1);
    } else if (c == '!' && isPriorityMarker(body.substr(0, to), i)) {
      break;  // the rest of the declaration is ignored
    } else if (keptInValue(c) || (c == ' ' && !value.empty())) {
      // Once a byte is kept, each space is kept as it is too: the value
      // bytes and spaces that follow go in one piece.
      const std::size_t end = valueRunEnd(body, i + 1, to);
      value.keep(data + i, data + end);
      i = end - 1;
    } else if (ascii::isSpace(c)) {
      if (!value.empty()) {
        if (c == ' ') {
          value.keep(data + i, data + i + 1);
        } else {
          value.append(' ');
        }
      }
    } else if ((c == '+' || c == '*') && insideParentheses(value.view())) {
      value.keep(data + i, data + i + 1);
    } else {
      removed = true;
    }
  }
  return removed;
}

// Each declaration as cutDeclaration cuts it; of its name the name bytes
// are kept, of its value what filterValue keeps.  Name and value stay views
// of the body unless a dropped byte splits them.  One that holds a string
// ended by a line break is dropped, as CSS drops it.  With kObserved the
// diagnostics hear of every declaration cut; without, the loop is the plain
// one.
template <bool kObserved>
void cutDeclarations(std::string_view body, LonghandSink& sink) {
  const char* const data = body.data();
  const std::size_t size = body.size();
  PieceText name;
  PieceText value;
  std::size_t from = 0;
  while (from < size) {
    const DeclarationCut cut = cutDeclaration(body, from);
    const std::size_t nameEnd = std::min(cut.colon, cut.end);
    [[maybe_unused]] std::size_t start = 0;  // where the declaration's name begins
    for (std::size_t i = from; i < nameEnd; ++i) {
      if (!keptInName(static_cast<unsigned char>(body[i]))) continue;
      if (name.empty()) start = i;
      const std::size_t end = nameRunEnd(body, i + 1, nameEnd);
      name.keep(data + i, data + end);
      i = end - 1;
    }
    [[maybe_unused]] bool removed = false;  // bytes of the value were left out
    if (cut.colon < cut.end) removed = filterValue(body, cut.colon + 1, cut.end, value);
    if (!name.empty()) {
      if constexpr (kObserved) {
        sink.diagnostics->declarationCut(name.view(), cut.badString ? std::string_view() : value.view(),
                                         start, cut.end, removed);
        if (cut.badString) {
          sink.diagnostics->unclosedString();
        } else if (value.empty()) {
          sink.diagnostics->emptyValue();
        }
      }
      if (!value.empty() && !cut.badString) declareProperty(sink, name.view(), value.view());
    }
    name.clear();
    value.clear();
    from = cut.next;
  }
}

}  // namespace

void parseDeclarations(std::string_view body, LonghandSink& sink) {
  if (sink.diagnostics != nullptr) {
    cutDeclarations<true>(body, sink);
  } else {
    cutDeclarations<false>(body, sink);
  }
}

}  // namespace cssfilter
