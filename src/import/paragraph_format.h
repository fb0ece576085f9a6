// Paragraph formatting on import: alignment, flow flags, line spacing,
// indents, margins, the paragraph border and the white-space sub-record.
#pragma once

#include <cstdint>
#include <string_view>

namespace cssfilter {

class RecordWriter;

// The leading decimal integer of a text, read as strtol does in base 10
// (leading whitespace, an optional sign, then digits); 0 when there is none.
// Numbers beyond the 64-bit range saturate.
std::int64_t leadingInteger(std::string_view text);

// Margins from the declarations of the current selector, in source order:
// the four indent and space fields and the type-3 sub-records.
void collectMargins(RecordWriter& writer);

// The paragraph conversion of the current record.
void convertParagraphFormat(RecordWriter& writer);

}  // namespace cssfilter
