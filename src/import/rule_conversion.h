// Rule conversion: one HostStyleRecord from the merged style of one selector
// text, and the lookups every mapping step uses.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "css/properties.h"
#include "import/record_writer.h"

namespace cssfilter {

// The merged value of `id` for the current record, or the empty text: a
// view into the sheet, valid while the record is converted.  The mapping
// reads some sixty of these per record, most of them absent, so both
// lookups are inline.
inline std::string_view valueOf(const RecordWriter& writer, PropertyId id) {
  return writer.merged.value(id);
}
// The keyword of that value, written in any letter case, or 0.
inline ValueId keywordOf(const RecordWriter& writer, PropertyId id) {
  const std::string_view value = writer.merged.value(id);
  return value.empty() ? 0 : valueIdIgnoringCase(value);
}
// Whether the merged style holds any of `ids` (which are constants: the
// test is unrolled, one load and branch per property, as most records hold
// none of a group).
template <std::size_t N>
bool holdsAny(const RecordWriter& writer, const std::array<PropertyId, N>& ids) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (writer.merged.has(ids[I]) || ...);
  }(std::make_index_sequence<N>());
}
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
