/*
 * Finds a sub-record's row by scanning only the sub-record ids, because offsets in other rows
 * count bytes.
 */
#include "host/record_fields.h"

namespace cssfilter::host {

const FieldRow* subRecordRow(std::uint32_t type) {
  for (std::size_t i = indexOf(RecordFieldId::SubDisplay);
       i <= indexOf(RecordFieldId::SubPageBreakBefore); ++i) {
    if (kRecordFields[i].offset == type) return &kRecordFields[i];
  }
  return nullptr;
}

}  // namespace cssfilter::host
