// Reading the blocks exchanged with the host; their layout is in
// host/layout.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/byte_io.h"
#include "host/layout.h"

namespace cssfilter::host {

// ---- Reading a HostDocumentBlock ---------------------------------------------------

struct DocumentHeader {
  std::uint16_t version = 0;
  std::uint16_t namedSectionCount = 0;
  std::uint32_t firstSectionOffset = 0;
  std::uint16_t fixedEntryCount = 0;
  std::uint32_t fixedEntryOffset = 0;
};

// The header fields; the block must hold at least the 14 header bytes.
DocumentHeader readDocumentHeader(Bytes block);

// Where the StyleSection's records are.
struct StyleTable {
  std::size_t sectionOffset = 0;  // start of the StyleSection in the block
  std::size_t firstRecord = 0;    // offset of record 1 in the block
  std::uint16_t recordCount = 0;  // 0 when the section holds no styles
};

// Finds the StyleSection through the fixed-form entries or the named
// sections.  Throws BadInput for a named section whose tag is not of type 2,
// or for a section or entry that reaches past the block.
StyleTable locateStyleTable(Bytes block, const DocumentHeader& header);

// One record of the table: where it is and how long it is.
struct RecordSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// The table's records, in order, each checked to lie inside the block and to
// be at least 274 bytes plus its name length; anything else throws BadInput.
std::vector<RecordSpan> walkRecords(Bytes block, const StyleTable& table);

}  // namespace cssfilter::host
