// Rule preludes -> selector names.  Selectors are kept as text: a prelude
// is split at its commas, and each piece is tidied (whitespace trimmed and
// shrunk, the spaces around ">" and "+" taken away).  The tidied text is the
// style name the import sees.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "values/ascii.h"
#include "values/font_family.h"

namespace cssfilter {

// Reusable buffers for splitting preludes.
struct SelectorScratch {
  std::string piece;
  std::string tidied;
  std::string decoded;
};

// Writes the tidied piece to `out`; whether it names a selector (holds more
// than whitespace).  A piece of fewer than two bytes is copied as it is;
// otherwise whitespace is trimmed at both ends, every whitespace run shrinks
// to its first byte and one whitespace byte on each side of every ">" and
// "+" is removed.
bool tidySelector(std::string_view piece, std::string& out);

// Splits a prelude at commas (not at an escaped one) and calls
// onName(std::string_view) with the name of each piece that holds more than
// whitespace, in order (",," or a trailing "," add nothing): the piece
// tidied, then its CSS escapes decoded ("\2f " or "\/" is "/"), so that a
// record is named with the characters the escapes stand for.  A piece that
// decodes to nothing names nothing.  Control characters are ignored.  The
// view is valid until the next call.  onName may take the piece's place in
// the prelude as well: onName(name, begin, end).
namespace selector_detail {

struct PieceEnd {
  std::size_t comma;  // the "," that ends the piece, or the prelude's size
  bool control;       // the piece holds a control character
  bool backslash;     // the piece holds a backslash
  std::size_t blanks;  // the " ", ">" and "+" it holds (an escaped one too)
};

// Where the piece from `begin` ends: at the first "," that no backslash
// escapes (a backslash escapes the byte after it, whatever it is).
PieceEnd pieceEnd(std::string_view prelude, std::size_t begin);

}  // namespace selector_detail

template <class OnName>
void forEachSelectorName(std::string_view prelude, SelectorScratch& scratch, OnName&& onName) {
  auto named = [&](std::string_view name, std::size_t begin, std::size_t end) {
    if constexpr (std::is_invocable_v<OnName&, std::string_view, std::size_t, std::size_t>) {
      onName(name, begin, end);
    } else {
      onName(name);
    }
  };
  std::size_t begin = 0;
  while (begin <= prelude.size()) {
    const selector_detail::PieceEnd found = selector_detail::pieceEnd(prelude, begin);
    const std::size_t comma = found.comma;
    std::string_view piece = prelude.substr(begin, comma - begin);
    if (found.control) {
      scratch.piece.clear();
      for (const char ch : piece) {
        if (!ascii::isControl(static_cast<unsigned char>(ch))) scratch.piece.push_back(ch);
      }
      piece = scratch.piece;
    }
    // Empty pieces (",," or a trailing ",") add nothing.  Tidying takes
    // away whitespace only, so the tidied text holds a backslash when the
    // piece does.  A piece without controls whose only spaces, ">" and "+"
    // are the spaces at its ends is tidied by trimming them.
    std::string_view tidied = piece;
    bool tidy = true;
    if (!found.control) {
      std::size_t blanks = found.blanks;
      while (!tidied.empty() && tidied.front() == ' ') {
        tidied.remove_prefix(1);
        --blanks;
      }
      while (!tidied.empty() && tidied.back() == ' ') {
        tidied.remove_suffix(1);
        --blanks;
      }
      tidy = blanks != 0;
    }
    if (!piece.empty() && (tidy ? tidySelector(piece, scratch.tidied) : !tidied.empty())) {
      if (tidy) tidied = scratch.tidied;
      if (!found.backslash) {
        named(tidied, begin, comma);
      } else {
        decodeEscapes(tidied, scratch.decoded);
        if (!scratch.decoded.empty()) named(std::string_view(scratch.decoded), begin, comma);
      }
    }
    begin = comma + 1;
  }
}

// One compound of a tidied selector: [begin, end), and the combinator that
// joins it to the compound before (' ', '>', '+' or '~'; 0 for the first).
struct SelectorCompound {
  std::size_t begin, end;
  char combinator;
};
// The compounds of a tidied selector, cut at combinators outside
// parentheses, brackets and quotes ("a > b", "a>b" and "a ~ b" alike).
std::vector<SelectorCompound> selectorCompounds(std::string_view selector);
// The same into `compounds` (cleared first), reusing its storage.
void selectorCompounds(std::string_view selector, std::vector<SelectorCompound>& compounds);

// The other selector texts whose rules reach what `selector` matches, as
// custom properties reach it, nearest first:
//   - the selector with fewer conditions on its last compound, the last
//     first ("a .b.c:hover" -> "a .b.c", "a .b"): they match every element
//     it does, and a pseudo-element is its element's child;
//   - its last compound alone, and that with fewer conditions, when the
//     selector has more than one compound ("a .b.c" -> ".b.c", ".b");
//   - its ancestors: the selector up to each compound that a descendant or
//     child combinator follows, the nearest first ("a > b c" -> "a > b",
//     "a"), spelled as the selector spells them.
// No text is listed twice, nor the selector itself; each is a view of
// `selector`.
std::vector<std::string_view> inheritedScopes(std::string_view selector);

// inheritedScopes for one selector after another, reusing its storage from
// call to call.
class InheritedScopes {
 public:
  // The texts for `selector`, valid until the next call.
  const std::vector<std::string_view>& of(std::string_view selector);

 private:
  std::vector<std::string_view> scopes_;
  std::vector<SelectorCompound> compounds_;
  std::vector<std::size_t> starts_;
};

}  // namespace cssfilter
