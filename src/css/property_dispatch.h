// Declarations -> stored longhands.  Shorthands go to their expansion
// handlers (css/shorthands.h); every longhand, from the style sheet or from a
// handler, passes through addDeclaration, which checks the value and hands it
// to the sink.  Nothing is reported but to the sink's observer: unknown
// properties, empty expansions and refused values leave the sink unchanged.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "css/declaration_parser.h"
#include "css/vocabulary_ids.h"

namespace cssfilter {

// One declaration as the parser cut it: a custom property goes to
// addCustom; while the sheet is read (the sink has no variables), a
// declaration whose value needs what only the whole sheet knows goes to
// addDeferred as written; while a record is resolved, its var() references
// are replaced (a reference that fails drops the declaration, told to the
// observer as valueUnresolved of the declared property); then it is
// dispatched.
void declareProperty(LonghandSink& list, std::string_view name, std::string_view value);
// The same with the property already looked up (not a custom property).
void declareProperty(LonghandSink& list, PropertyId id, std::string_view value);

// Routes one declaration by its property name (any letter case): shorthands
// and "font-family" to their handlers, every other name to addDeclaration.
void dispatchProperty(LonghandSink& list, std::string_view name, std::string_view value);
void dispatchProperty(LonghandSink& list, PropertyId id, std::string_view value);

// The longest text that var() substitution gives one value.
inline constexpr std::size_t kMaxSubstitutedValue = 64 * 1024;

// Removes trailing whitespace from `value`, resolves it (resolveLonghand),
// checks it with isValidValue and, when it passes, hands the trimmed value as
// written or as resolved, without one pair of outer quotes, to the sink.
void addDeclaration(LonghandSink& list, std::string_view name, std::string_view value);
// The same with the property already looked up.
void addDeclaration(LonghandSink& list, PropertyId id, std::string_view value);

// addDeclaration of one value for each of `ids` in turn.  Where the
// longhands take the same values (the sides of a box) the value is resolved
// and checked once, for all of them alike.
void addDeclarations(LonghandSink& list, std::span<const PropertyId> ids, std::string_view value);

// One pair of outer quotes (either kind, not necessarily matching) taken
// off; a lone quote is both the first and the last character.
std::string_view withoutOuterQuotes(std::string_view value);

// The words of a value.  One pair of outer quotes (either kind, not
// necessarily matching) is removed first.  Only the space character
// separates words, and not inside parentheses (a function such as
// "rgb(0, 0, 0)" is one word); after it every further whitespace byte is
// skipped.  The list always has at least one word: an empty text gives one
// empty word, and a text that begins with a space gives an empty first word.
std::vector<std::string> splitValue(std::string_view value);

// The words of splitValue one at a time, as views into the value, without
// a copy.
class WordReader {
 public:
  explicit WordReader(std::string_view value) : text_(withoutOuterQuotes(value)) {}
  // The next word, into `word`; false when there is none left.
  bool next(std::string_view& word);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool done_ = false;
};

// The position of the first space at or after `pos` that is not inside
// parentheses (an unclosed "(" runs to the end), or npos.
std::size_t nextWordBreak(std::string_view text, std::size_t pos);

// Whether a word of a shorthand is its colour: what isColorValue takes (and
// the word as it leaves it), or "transparent" or "currentColor" in any case,
// which the resolving step judges.
bool isColourWord(std::string& word);

// Whether a word of a shorthand is a length: what the value check takes as
// one, or a length the resolving step works out (rem, em, a math function,
// a bare zero).
bool isLengthWord(std::string_view word);

// "none" ... "outset" in any letter case.
bool isBorderStyle(std::string_view word);

// "thin", "medium", "thick" in the order whose position gives the pixels.
inline constexpr std::array<std::string_view, 3> borderWidthKeywords = {"thin", "medium", "thick"};

// 2, 4 or 6 for "thin", "medium", "thick" in any letter case; 0 otherwise.
int borderWidthPixels(std::string_view word);

}  // namespace cssfilter
