// Rule preludes -> selector objects.  Selectors are kept as text: only the
// universal selector and the first class or id marker of each piece are
// recognised, and the spaces around ">" and "+" are tidied away.  What a
// selector's name() returns is the style name the import sees.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "css/scanner.h"
#include "css/stylesheet.h"

namespace cssfilter {

// Splits a prelude at commas and makes one selector per piece that holds
// more than whitespace, in order.  Null for an empty prelude; the list may be
// empty (a prelude of commas or spaces only).  Control characters are
// ignored.
std::unique_ptr<SelectorList> parseSelectorGroup(std::string_view prelude);

// Tidies a piece in place; a piece of fewer than two bytes is left alone.
// Trims whitespace at both ends, shrinks every whitespace run to its first
// byte and removes one whitespace byte on each side of every ">" and "+".
void normalizeSelector(std::string& piece);

// Reusable buffers for splitting preludes.
struct SelectorScratch {
  std::string piece;
  std::string tidied;
};

// Calls onName(std::string_view) with the name of each selector that
// parseSelectorGroup would make from `prelude`, in order.  The view is valid
// until the next call.
template <class OnName>
void forEachSelectorName(std::string_view prelude, SelectorScratch& scratch, OnName&& onName);

// Exactly "*" -> WildcardSelector; otherwise split at the first "." anywhere
// -> DotSelector; otherwise at the first "#" -> HashSelector; otherwise a
// SimpleSelector named with the whole piece.
std::unique_ptr<Selector> createSelector(const std::string& piece);

}  // namespace cssfilter

namespace cssfilter {

// The piece tidied as normalizeSelector does, written to `out`; whether it
// names a selector (holds more than whitespace).
bool tidySelector(std::string_view piece, std::string& out);

template <class OnName>
void forEachSelectorName(std::string_view prelude, SelectorScratch& scratch, OnName&& onName) {
  std::size_t begin = 0;
  while (begin <= prelude.size()) {
    std::size_t comma = prelude.find(',', begin);
    if (comma == std::string_view::npos) comma = prelude.size();
    std::string_view piece = prelude.substr(begin, comma - begin);
    bool control = false;
    for (const char ch : piece) control |= ascii::isControl(static_cast<unsigned char>(ch));
    if (control) {
      scratch.piece.clear();
      for (const char ch : piece) {
        if (!ascii::isControl(static_cast<unsigned char>(ch))) scratch.piece.push_back(ch);
      }
      piece = scratch.piece;
    }
    // Empty pieces (",," or a trailing ",") add nothing.
    if (!piece.empty() && tidySelector(piece, scratch.tidied)) {
      onName(std::string_view(scratch.tidied));
    }
    begin = comma + 1;
  }
}

}  // namespace cssfilter
