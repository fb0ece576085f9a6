// Character formatting on import: face, size, weight, italic, decoration and
// the two colours of the current record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cssfilter {

class RecordWriter;

// Writes the face name into both face fields (ANSI, at most 32 bytes, and
// UTF-16, at most 32 code units) and sets character flag bit 0.  True when
// both fields hold the whole name.
bool setFaceName(RecordWriter& writer, std::string_view name);

// The character conversion of the current record.
void convertCharacterFormat(RecordWriter& writer);

}  // namespace cssfilter
