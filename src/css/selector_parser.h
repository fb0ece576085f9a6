// Rule preludes -> selector objects.  Selectors are kept as text: only the
// universal selector and the first class or id marker of each piece are
// recognised, and the spaces around ">" and "+" are tidied away.  What a
// selector's name() returns is the style name the import sees.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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

// Exactly "*" -> WildcardSelector; otherwise split at the first "." anywhere
// -> DotSelector; otherwise at the first "#" -> HashSelector; otherwise a
// SimpleSelector named with the whole piece.
std::unique_ptr<Selector> createSelector(const std::string& piece);

}  // namespace cssfilter
