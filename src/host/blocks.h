// Reading the blocks exchanged with the host; their layout is in
// host/layout.h.
//
// Each step that can find a block not holding together has two forms: one
// that throws BadInput (the export's), and one that returns false and says
// in a BlockFault what is wrong and where (for a reader that words it).
// Both accept exactly the same blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/byte_io.h"
#include "host/layout.h"

namespace cssfilter::host {

// What does not hold together in a block, and where.  Offsets count from the
// start of the structure the fault names: the block, or the StyleSection
// for its head and its records.
struct BlockFault {
  enum Kind : std::uint8_t {
    None,
    NoNamedSections,        // the header's named-section count is 0
    FirstSectionInHeader,   // `offset`: the first named section's, inside the header
    EntryPastEnd,           // fixed-form entry `item` at `offset` runs past the end
    SectionPastEnd,         // named section `item` would start at `offset`, past the end
    SectionTagType,         // named section `item` has the tag type `value` (not 2)
    SectionNamePastEnd,     // named section `item`: its name runs past the end
    SectionCountPastEnd,    // named section `item`: its byte count lies past the end
    SectionsPastEnd,        // the sections before the StyleSection end at `offset`, past the end
    SectionFieldPastEnd,    // the StyleSection's `field` (`width` bytes at `offset`) lies outside it
    RecordPastEnd,          // record `item` would start at `offset`, past the end
    RecordLengthPastEnd,    // record `item` at `offset` has the length `value`, past the end
    RecordWithoutFixedPart, // record `item` has the length `value`, less than its fixed part
    RecordNamePastEnd,      // record `item`: its `width`-byte name runs past its length `value`
  };
  Kind kind = None;
  std::uint64_t item = 0;    // from 1
  std::uint64_t offset = 0;
  std::uint64_t value = 0;
  std::size_t width = 0;
  const char* field = nullptr;  // SectionFieldPastEnd: "StyleSection size word", "length A", ...
  std::size_t size = 0;         // the bytes of the structure the offsets count in
};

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

// The header's own consistency: at least one named section, the first of
// them after the header.
bool checkDocumentHeader(const DocumentHeader& header, BlockFault& fault);

// One named section, as locateStyleTable passes it.
struct NamedSection {
  std::size_t offset = 0;   // of its tag
  std::uint16_t units = 0;  // the name's code units, without the terminator
};

// Where the StyleSection's records are.
struct StyleTable {
  std::size_t sectionOffset = 0;  // start of the StyleSection in the block
  std::uint32_t sectionSize = 0;  // its size word (48 or less: no styles)
  std::uint16_t lengthA = 0, lengthB = 0, lengthC = 0;
  std::size_t firstRecord = 0;    // offset of record 1 in the block
  std::uint32_t recordCount = 0;  // 0 when the section holds no styles
};

// Finds the StyleSection through the fixed-form entries or the named
// sections.  Throws BadInput for a named section whose tag is not of type 2,
// or for a section or entry that reaches past the block.
StyleTable locateStyleTable(Bytes block, const DocumentHeader& header);
// The same, saying what is wrong; `sections`, when given, receives the
// named sections passed on the way.
bool locateStyleTable(Bytes block, const DocumentHeader& header, StyleTable& table, BlockFault& fault,
                      std::vector<NamedSection>* sections = nullptr);

// One record of the table: where it is and how long it is.
struct RecordSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Record `number` (from 1) at `offset` of `block`: it lies inside the
// block and is at least 274 bytes plus its name length long.
bool recordAt(Bytes block, std::size_t offset, std::uint64_t number, RecordSpan& span, BlockFault& fault);

// The table's records, in order, each checked as recordAt does; anything
// else throws BadInput.
std::vector<RecordSpan> walkRecords(Bytes block, const StyleTable& table);

}  // namespace cssfilter::host
