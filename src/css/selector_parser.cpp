#include "css/selector_parser.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cssfilter {
namespace {

constexpr std::array<bool, 256> byteSet(bool (*member)(unsigned char)) {
  std::array<bool, 256> set{};
  for (int c = 0; c < 256; ++c) set[static_cast<std::size_t>(c)] = member(static_cast<unsigned char>(c));
  return set;
}

// What a byte is to the search for a piece's end: a stop (",", "\\" or
// a control character), a blank that tidying may change (" ", ">", "+"),
// or neither.
enum : unsigned char { kPieceStop = 1, kPieceBlank = 2 };
constexpr std::array<unsigned char, 256> kPieceBytes = [] {
  std::array<unsigned char, 256> bytes{};
  for (int c = 0; c < 256; ++c) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ',' || c == '\\' || ascii::isControl(byte)) bytes[byte] = kPieceStop;
    if (c == ' ' || c == '>' || c == '+') bytes[byte] = kPieceBlank;
  }
  return bytes;
}();

// The bytes that tidying does not copy as they are: whitespace, ">" and "+".
constexpr std::array<bool, 256> kTidyStops =
    byteSet([](unsigned char c) { return c == '>' || c == '+' || ascii::isSpace(c); });

// The bytes that cutting a selector into compounds looks at: quotes, the
// backslash, brackets and combinators.  The others pass in runs.
constexpr std::array<bool, 256> kCompoundStops = byteSet([](unsigned char c) {
  return c == '"' || c == '\'' || c == '\\' || c == '(' || c == '[' || c == ')' || c == ']' || c == ' ' ||
         c == '>' || c == '+' || c == '~';
});

// The bytes that finding a compound's conditions looks at.
constexpr std::array<bool, 256> kConditionStops = byteSet([](unsigned char c) {
  return c == '"' || c == '\'' || c == '\\' || c == '(' || c == '[' || c == ')' || c == ']' || c == '.' ||
         c == '#' || c == ':';
});

}  // namespace

namespace selector_detail {

PieceEnd pieceEnd(std::string_view prelude, std::size_t begin) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(prelude.data());
  const std::size_t size = prelude.size();
  PieceEnd found{size, false, false, 0};
  std::size_t i = begin;
  while (true) {
#if defined(__SSE2__)
    // Sixteen bytes at a time up to the first stop among them; the spaces,
    // ">" and "+" before it are counted.
    while (i + 16 <= size) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      // 0x00-0x1F (unsigned at most 0x1F) and 0x7F.
      const __m128i control =
          _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, _mm_set1_epi8(0x1F)), b), is(b, 0x7F));
      const __m128i hit = _mm_or_si128(control, _mm_or_si128(is(b, ','), is(b, '\\')));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
      const unsigned blanks =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(is(b, ' '), _mm_or_si128(is(b, '>'), is(b, '+')))));
      if (mask != 0) {
        const unsigned stop = static_cast<unsigned>(__builtin_ctz(mask));
        found.blanks += static_cast<std::size_t>(__builtin_popcount(blanks & ((1u << stop) - 1)));
        i += stop;
        break;
      }
      found.blanks += static_cast<std::size_t>(__builtin_popcount(blanks));
      i += 16;
    }
#endif
    while (i < size && (kPieceBytes[bytes[i]] & kPieceStop) == 0) {
      found.blanks += kPieceBytes[bytes[i]] >> 1;
      ++i;
    }
    if (i >= size) return found;
    if (bytes[i] == ',') {
      found.comma = i;
      return found;
    }
    if (bytes[i] == '\\') {
      found.backslash = true;
      if (i + 1 < size && ascii::isControl(bytes[i + 1])) found.control = true;
      // The escaped byte counts as a blank too (tidying does not know of
      // escapes).
      if (i + 1 < size && kPieceBytes[bytes[i + 1]] == kPieceBlank) ++found.blanks;
      i += 2;
    } else {
      found.control = true;
      ++i;
    }
  }
}

}  // namespace selector_detail

bool tidySelector(std::string_view piece, std::string& out) {
  out.clear();
  if (piece.size() < 2) {
    for (const char ch : piece) out.push_back(ch);
  } else {
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end && ascii::isSpace(static_cast<unsigned char>(piece[begin]))) ++begin;
    while (end > begin && ascii::isSpace(static_cast<unsigned char>(piece[end - 1]))) --end;

    // One pass builds the tidied text: whitespace runs shrink to their first
    // byte, and around a combinator the whitespace byte before it is taken
    // back and the one after it skipped.  The bytes between are copied a run
    // at a time.
    for (std::size_t i = begin; i < end; ++i) {
      std::size_t run = i;
      while (run < end && !kTidyStops[static_cast<unsigned char>(piece[run])]) ++run;
      out.append(piece.data() + i, run - i);
      if (run == end) break;
      i = run;
      const char ch = piece[i];
      if (ascii::isSpace(static_cast<unsigned char>(ch))) {
        if (i > begin && ascii::isSpace(static_cast<unsigned char>(piece[i - 1]))) continue;
        out.push_back(ch);
        continue;
      }
      // A combinator.
      if (!out.empty() && ascii::isSpace(static_cast<unsigned char>(out.back()))) out.pop_back();
      out.push_back(ch);
      // The trimmed text never ends in whitespace, so a whitespace byte
      // after the combinator is never the last byte; after the run was
      // shrunk it is a single byte.
      if (i + 1 < end && ascii::isSpace(static_cast<unsigned char>(piece[i + 1]))) {
        ++i;
        while (i + 1 < end && ascii::isSpace(static_cast<unsigned char>(piece[i + 1]))) ++i;
      }
    }
  }
  // A piece of whitespace only (a trailing comma, "a , , b") names nothing.
  for (const char ch : out) {
    if (!ascii::isSpace(static_cast<unsigned char>(ch))) return true;
  }
  return false;
}

std::vector<SelectorCompound> selectorCompounds(std::string_view selector) {
  std::vector<SelectorCompound> compounds;
  selectorCompounds(selector, compounds);
  return compounds;
}

void selectorCompounds(std::string_view selector, std::vector<SelectorCompound>& compounds) {
  compounds.clear();
  int depth = 0;      // parentheses and brackets
  char quote = 0;
  std::size_t begin = 0;
  char combinator = 0;
  auto isCombinator = [](char c) { return c == ' ' || c == '>' || c == '+' || c == '~'; };
  std::size_t i = 0;
  while (i < selector.size()) {
    if (quote == 0) {
      while (i < selector.size() && !kCompoundStops[static_cast<unsigned char>(selector[i])]) ++i;
      if (i == selector.size()) break;
    }
    const char c = selector[i];
    if (quote != 0) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(' || c == '[') {
      ++depth;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (depth == 0 && isCombinator(c)) {
      // A run of spaces with at most one of > + ~ is one combinator.
      const std::size_t end = i;
      char kind = ' ';
      while (i < selector.size() && isCombinator(selector[i])) {
        if (selector[i] != ' ') kind = selector[i];
        ++i;
      }
      if (end > begin) {
        compounds.push_back({begin, end, combinator});
        combinator = kind;
      }
      begin = i;
      continue;
    }
    ++i;
  }
  if (selector.size() > begin) compounds.push_back({begin, std::min(selector.size(), i), combinator});
}

namespace {

// Where the simple selectors of a compound after its first begin: ".", "#",
// "[" and ":" ("::" as one) outside parentheses, brackets and quotes.
void conditionStarts(std::string_view selector, const SelectorCompound& part, std::vector<std::size_t>& starts) {
  starts.clear();
  int depth = 0;
  char quote = 0;
  for (std::size_t i = part.begin; i < part.end; ++i) {
    if (quote == 0) {
      while (i < part.end && !kConditionStops[static_cast<unsigned char>(selector[i])]) ++i;
      if (i == part.end) break;
    }
    const char c = selector[i];
    if (quote != 0) {
      if (c == '\\') ++i;
      else if (c == quote) quote = 0;
      continue;
    }
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    const bool opens = depth == 0 && (c == '.' || c == '#' || c == '[' || c == ':');
    if (opens && i > part.begin && !(c == ':' && selector[i - 1] == ':')) starts.push_back(i);
    if (c == '(' || c == '[') ++depth;
    if ((c == ')' || c == ']') && depth > 0) --depth;
  }
}

}  // namespace

std::vector<std::string_view> inheritedScopes(std::string_view selector) {
  InheritedScopes scopes;
  return scopes.of(selector);
}

const std::vector<std::string_view>& InheritedScopes::of(std::string_view selector) {
  std::vector<std::string_view>& scopes = scopes_;
  scopes.clear();
  auto add = [&](std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty() || text == selector) return;
    for (const std::string_view known : scopes) {
      if (known == text) return;
    }
    scopes.push_back(text);
  };
  std::vector<SelectorCompound>& compounds = compounds_;
  selectorCompounds(selector, compounds);
  if (compounds.empty()) return scopes;
  const SelectorCompound& last = compounds.back();
  std::vector<std::size_t>& starts = starts_;
  conditionStarts(selector, last, starts);
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) add(selector.substr(0, *it));
  if (compounds.size() > 1) {
    add(selector.substr(last.begin, last.end - last.begin));
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
      add(selector.substr(last.begin, *it - last.begin));
    }
  }
  for (std::size_t k = compounds.size() - 1; k > 0; --k) {
    const char joins = compounds[k].combinator;
    if (joins == ' ' || joins == '>') add(selector.substr(0, compounds[k - 1].end));
  }
  return scopes;
}

}  // namespace cssfilter
