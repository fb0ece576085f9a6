// Rule conversion: one HostStyleRecord from the merged style of one selector
// text, and the lookups every mapping step uses.
#pragma once

#include <string>

#include "css/properties.h"

namespace cssfilter {

class RecordWriter;

// The merged value of `id` for the current record, or the empty text.
std::string valueOf(const RecordWriter& writer, PropertyId id);
// The keyword of that value, written in any letter case, or 0.
ValueId keywordOf(const RecordWriter& writer, PropertyId id);
// Whether the merged style declares any of the box properties that make a
// rule without "display" a table cell.
bool hasBoxProperties(const RecordWriter& writer);

// Fills the current record's fixed part and appends its sub-records from the
// merged style in the writer.
void convertRule(RecordWriter& writer);

// Writes the whole record of the writer's current name from its merged
// style: begins it, converts the rule and ends it.
void writeRecord(RecordWriter& writer);

}  // namespace cssfilter
