#include "host/blocks.h"

namespace cssfilter::host {
namespace {

// offset + delta, or BadInput when the result would leave the block.
std::size_t advance(Bytes block, std::size_t offset, std::uint64_t delta) {
  if (offset > block.size() || delta > block.size() - offset) fail(BadInput);
  return offset + static_cast<std::size_t>(delta);
}

}  // namespace

DocumentHeader readDocumentHeader(Bytes block) {
  requireInside(block, 0, document::kHeaderSize);
  DocumentHeader h;
  h.version = loadU16(block, document::Version);
  h.namedSectionCount = loadU16(block, document::NamedSectionCount);
  h.firstSectionOffset = loadU32(block, document::FirstSectionOffset);
  h.fixedEntryCount = loadU16(block, document::FixedEntryCount);
  h.fixedEntryOffset = loadU32(block, document::FixedEntryOffset);
  return h;
}

StyleTable locateStyleTable(Bytes block, const DocumentHeader& header) {
  std::size_t pos = 0;
  if (header.fixedEntryCount != 0) {
    pos = advance(block, 0, header.fixedEntryOffset);
    for (unsigned i = 0; i < header.fixedEntryCount; ++i) {
      const std::uint32_t count = loadU32(block, pos + document::FixedEntryByteCount);
      pos = advance(block, pos, std::uint64_t{document::kFixedEntryBase} + count);
    }
  } else {
    pos = advance(block, 0, header.firstSectionOffset);
    for (unsigned i = 0; i < header.namedSectionCount; ++i) {
      const std::uint32_t tag = loadU32(block, pos);
      if ((tag >> 16) != document::kNamedSectionType) fail(BadInput);
      const std::uint64_t nameBytes = (std::uint64_t{tag & 0xFFFFu} + 1) * 2;
      pos = advance(block, pos, 4 + nameBytes);
      const std::uint32_t count = loadU32(block, pos);
      pos = advance(block, pos, std::uint64_t{4} + count);
    }
  }

  StyleTable table;
  table.sectionOffset = pos;
  if (loadU32(block, pos + section::Check) <= section::kMinCheck) return table;
  const std::uint16_t count = loadU16(block, pos + section::RecordCount);
  if (count == 0) return table;
  const std::uint64_t skip = std::uint64_t{section::kRecordsBase} + loadU16(block, pos + section::LengthA) +
                             loadU16(block, pos + section::LengthB) + loadU16(block, pos + section::LengthC);
  table.firstRecord = advance(block, pos, skip);
  table.recordCount = count;
  return table;
}

std::vector<RecordSpan> walkRecords(Bytes block, const StyleTable& table) {
  std::vector<RecordSpan> records;
  records.reserve(table.recordCount);
  std::size_t pos = table.firstRecord;
  for (unsigned i = 0; i < table.recordCount; ++i) {
    requireInside(block, pos, record::kFixedSize);
    const std::uint32_t length = loadU32(block, pos + record::Length);
    const std::uint16_t nameLength = loadU16(block, pos + record::NameLength);
    if (length < record::kFixedSize + std::uint32_t{nameLength}) fail(BadInput);
    requireInside(block, pos, length);
    records.push_back({pos, length});
    pos += length;
  }
  return records;
}

}  // namespace cssfilter::host
