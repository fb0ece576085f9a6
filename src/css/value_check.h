// Which values the filter keeps for each longhand property.
#pragma once

#include <string>
#include <string_view>

#include "css/vocabulary_ids.h"

namespace cssfilter {

// Whether `text` is an acceptable value of property `id`.  Lowers the ASCII
// letters of `text` in place (callers pass a copy).  Refuses every id outside
// the longhands the filter carries: 0, 35, 36, 44, 51, 65, 72, 78 and every
// shorthand (89 and up, "outline" included).  "inherit" passes only where any
// text does ("font-family", "quotes", "text-decoration").
bool isValidValue(PropertyId id, std::string& text);

// In words, what isValidValue accepts for `id` ("a length with a unit", "a
// colour", "one of: left, right, center, justify"); "no value" for the ids
// it refuses whatever the text.  Kept next to isValidValue, case for case.
const char* acceptedValues(PropertyId id);

// A number (one optional leading "-", then any mix of digits and dots)
// followed by "%" or by one of the units cm, em, in, mm, pt, px, pc.  Units
// are compared in lower case only and bytes after them are not examined, so
// "12PX" fails while "1.2.3px" and "50%x" pass.  A bare number, even 0, is not
// a length.
bool isLengthValue(std::string_view text);

// Every byte an ASCII digit; true for the empty text.
bool isAllDigits(std::string_view text);

}  // namespace cssfilter
