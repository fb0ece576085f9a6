// The resolving step: between reading a declaration and checking its
// values, the value forms of today's CSS become the forms that the value
// check and the mapping read (absolute lengths, colours, percentages,
// keywords).  A value that uses none of them is left as it is, and nothing
// is allocated for it.
//
// It works at two places.  A declaration's var() references are replaced by
// the values of the custom properties they name (substituteVariables), before
// the declaration is dispatched and its shorthand split, since a variable
// may stand for several words.  Each longhand's value is then resolved by the
// forms its property takes (resolveLonghand): rem, em, math functions, bare
// numbers, colours of no colour.  Custom properties, var() and the font sizes
// that rem and em count against are known only once the whole sheet is read,
// so a declaration that needs them is kept as it is written and resolved
// record by record (css/sheet_resolver.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "css/vocabulary_ids.h"
#include "values/length_math.h"

namespace cssfilter {

// Why a value could not be resolved; its longhand (or its declaration) is
// dropped, as CSS drops a declaration that is invalid where it is used.
enum class Unresolved : std::uint8_t {
  NoColour,           // transparent, or a colour of alpha 0, where only a colour is kept
  CurrentColour,      // currentColor: the text's own colour, which no field refers to
  FunctionFamily,     // a font family that is a function, such as env(...)
  Percentage,         // a percentage inside calc(), min(), max() or clamp()
  RelativeUnit,       // a unit of the window or of the glyphs (vw, ch, ...) in a math function
  UnknownUnit,        // letters after a number that are no unit
  NotArithmetic,      // a math function that is not arithmetic over numbers and lengths
  MixedTypes,         // a number added to a length, a length times a length
  DivisionByZero,
  NotALength,         // a math function that gives a number where a length is wanted
  UndefinedVariable,  // var(--x) of a custom property that no rule declares, without fallback
  VariableCycle,      // custom properties that refer to each other, without fallback
  MalformedVariable,  // var( without a "--" name or its ")"
  TooLong,            // the substituted text grew past the limit
  EmptyValue,         // the substitution left nothing
};

// What resolveLonghand made of a value.
struct LonghandResolution {
  enum Outcome : std::uint8_t {
    Unchanged,  // no form to resolve: the value goes on as it is
    Resolved,   // the value to check is the text put in `out`
    Refused,    // the longhand is dropped, for `why`
  };
  Outcome outcome = Unchanged;
  Unresolved why{};
};

// Resolves the (trimmed) value of longhand `id`, by the forms the property
// takes (its row of the vocabulary's accepted-values column), word by word:
//   - a property that takes a length: rem (against the root font size) and
//     em (against the record's own font size, or the root's) become points,
//     except where the mapping reads em itself (font-size, line-height,
//     text-indent); calc(), min(), max() and clamp() over numbers and such
//     lengths become one length in points, and other math is dropped; a bare
//     0 is a zero length; a bare number as line-height n is n x 100 %;
//   - a property that takes a colour: "transparent" and colours of alpha 0
//     are "transparent" for "background-color" (no background) and dropped
//     elsewhere; "currentColor" is dropped.
// `sizes` gives the font sizes (null: 12pt for both, the size of 16px).
// `out` is written only when the outcome is Resolved.
LonghandResolution resolveLonghand(PropertyId id, std::string_view value, FontSizes* sizes,
                                   std::string& out);

// What a declaration's value needs of the rest of the sheet.
struct ValueNeeds {
  bool variables = false;  // a var() reference
  bool fontSizes = false;  // rem, or em that a longhand of `id` resolves
  bool any() const { return variables || fontSizes; }
};
// Reads the value of a declaration of property `id` (a shorthand or a
// longhand) for what resolving it needs.  Cheap: one pass over the bytes,
// nothing allocated.
ValueNeeds valueNeeds(PropertyId id, std::string_view value);

// Entry number for a value that no entry of the sheet gave (a fallback).
inline constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;

// A custom property's value as var() sees it: its own var() references
// already replaced, or the reason it has none.
struct VariableValue {
  const std::string* text = nullptr;  // null: no value, for `why`
  std::uint32_t entry = kNoEntry;     // the sheet entry that declared it
  Unresolved why = Unresolved::UndefinedVariable;
};

// Where var() finds custom properties, and how much text substitution may
// still produce in this import.
class VariableSource {
 public:
  virtual VariableValue variable(std::string_view name) = 0;
  virtual std::size_t budget() const = 0;
  virtual void spend(std::size_t bytes) = 0;

 protected:
  ~VariableSource() = default;
};

class ParseObserver;

// Replaces every var(--name) and var(--name, fallback) of `value` by the
// value of the custom property `source` gives for the name, else by its
// fallback (whose own var() references are replaced too); a reference with
// neither makes the whole value fail.  The result, trimmed, goes to `out`
// (at most `limit` bytes).  `observer`, when given, hears of each reference
// replaced at the top level of `value`.
struct Substitution {
  bool ok = true;
  Unresolved why{};
  std::string name;  // the custom property that failed, when there is one
};
Substitution substituteVariables(std::string_view value, VariableSource& source, std::string& out,
                                 std::size_t limit, ParseObserver* observer = nullptr);

// Whether `name` is the name of a custom property: "--" and at least one
// more byte.
inline bool isCustomPropertyName(std::string_view name) {
  return name.size() > 2 && name[0] == '-' && name[1] == '-';
}

}  // namespace cssfilter
