// The closed CSS vocabulary: 102 property names and 181 keywords, their ids,
// and the lookups between names and ids.  All tables are constant data; the
// lookups allocate nothing (apart from the lower-cased copy that
// propertyIdFromName makes).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "css/vocabulary_ids.h"

namespace cssfilter {

struct PropertyEntry {
  const char* name;          // lower-case ASCII
  PropertyId id;             // 1 to 102
  const char* initialValue;  // CSS's initial value, possibly empty (reference data)
  bool inherited;            // CSS's inherited flag (reference data)
};

struct KeywordEntry {
  const char* name;
  ValueId id;  // 1 to 181
};

// The entry whose name equals the first `length` bytes of `text` exactly
// (case-sensitive), or null.  `length` must be the real length of the text.
const PropertyEntry* findProperty(const char* text, std::size_t length);

// The PropertyId of a name written in any ASCII letter case; 0 for a null or
// unknown name.
PropertyId propertyIdFromName(const char* text);
PropertyId propertyIdFromName(std::string_view text);

// The name of property `id`, or null for 0 and every number outside 1 to 102.
const char* propertyNameFromId(int id);

// The entry whose keyword equals the text exactly (case-sensitive), or null.
const KeywordEntry* findKeyword(const char* text, std::size_t length);

// The keyword of `id`, or null for 0 and every number outside 1 to 181.
const char* keywordNameFromId(int id);

// The ValueId of a keyword, case-sensitive; 0 when the text is not a keyword.
ValueId valueIdFromName(const char* text);
ValueId valueIdFromName(std::string_view text);
// The ValueId of a keyword written in any ASCII letter case; 0 when the
// text is not a keyword.
ValueId valueIdIgnoringCase(std::string_view text);

// The list-style-type keywords of the host's numbering types 3 to 7, in
// that order: decimal, lower-alpha, upper-alpha, upper-roman, lower-roman.
extern const std::array<const char*, 5> listNumberingNames;

}  // namespace cssfilter
