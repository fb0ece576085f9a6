// Declarations -> stored longhands.  Shorthands go to their expansion
// handlers (css/shorthands.h); every longhand, from the style sheet or from a
// handler, passes through addDeclaration, which checks the value and hands it
// to the sink.  Nothing is reported but to the sink's observer: unknown
// properties, empty expansions and refused values leave the sink unchanged.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "css/declaration_parser.h"
#include "css/vocabulary_ids.h"

namespace cssfilter {

// Routes one declaration by its property name (any letter case): shorthands
// and "font-family" to their handlers, every other name to addDeclaration.
void dispatchProperty(LonghandSink& list, std::string_view name, std::string_view value);

// Removes trailing whitespace from `value`, checks it with isValidValue and,
// when it passes, hands the trimmed value as written, without one pair of
// outer quotes, to the sink.
void addDeclaration(LonghandSink& list, std::string_view name, std::string_view value);
// The same with the property already looked up.
void addDeclaration(LonghandSink& list, PropertyId id, std::string_view value);

// One pair of outer quotes (either kind, not necessarily matching) taken
// off; a lone quote is both the first and the last character.
std::string_view withoutOuterQuotes(std::string_view value);

// The words of a value.  One pair of outer quotes (either kind, not
// necessarily matching) is removed first.  Only the space character
// separates words; after it every further whitespace byte is skipped.  The
// list always has at least one word: an empty text gives one empty word, and
// a text that begins with a space gives an empty first word.
std::vector<std::string> splitValue(std::string_view value);

// "none" ... "outset" in any letter case.
bool isBorderStyle(std::string_view word);

// "thin", "medium", "thick" in the order whose position gives the pixels.
inline constexpr std::array<std::string_view, 3> borderWidthKeywords = {"thin", "medium", "thick"};

// 2, 4 or 6 for "thin", "medium", "thick" in any letter case; 0 otherwise.
int borderWidthPixels(std::string_view word);

}  // namespace cssfilter
