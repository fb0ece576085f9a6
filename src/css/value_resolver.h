// The resolving step: between reading a longhand and checking its value, the
// value forms of today's CSS become the forms that the value check and the
// mapping read (absolute lengths, colours, percentages, keywords).  A value
// that uses none of them is left as it is, and nothing is allocated for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "css/vocabulary_ids.h"

namespace cssfilter {

// Why a value could not be resolved; its longhand (or its declaration) is
// dropped, as CSS drops a declaration that is invalid where it is used.
enum class Unresolved : std::uint8_t {
  NoColour,       // transparent, or a colour of alpha 0, where only a colour is kept
  CurrentColour,  // currentColor: the text's own colour, which no field refers to
  FunctionFamily,  // a font family that is a function, such as env(...)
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
// takes (its row of the vocabulary's accepted-values column):
//   - a property that takes a colour: "transparent" and colours of alpha 0
//     are "transparent" for "background-color" (no background) and dropped
//     elsewhere; "currentColor" is dropped.
// `out` is written only when the outcome is Resolved.
LonghandResolution resolveLonghand(PropertyId id, std::string_view value, std::string& out);

}  // namespace cssfilter
