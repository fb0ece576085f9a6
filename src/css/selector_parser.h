// Rule preludes -> selector names.  Selectors are kept as text: a prelude
// is split at its commas, and each piece is tidied (whitespace trimmed and
// shrunk, the spaces around ">" and "+" taken away).  The tidied text is the
// style name the import sees.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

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
    std::size_t comma = findUnescaped(prelude, ',', begin);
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
      if (scratch.tidied.find('\\') == std::string::npos) {
        named(std::string_view(scratch.tidied), begin, comma);
      } else {
        scratch.decoded = decodeEscapes(scratch.tidied);
        if (!scratch.decoded.empty()) named(std::string_view(scratch.decoded), begin, comma);
      }
    }
    begin = comma + 1;
  }
}

}  // namespace cssfilter
