/*
 * Finds the style records in a HostDocumentBlock by walking it from front to back. The header says
 * what precedes the StyleSection; stepping over that gives the section's start, its head gives the
 * first record's offset and the record count, and each record's length leads to the next. The
 * walking steps check bounds before they load and describe a mismatch in a BlockFault; the
 * throwing forms run those same steps and turn a false result into BadInput.
 */
#include "host/blocks.h"

namespace cssfilter::host {
namespace {

// Returns false so that a check can fail in one statement. It clears `out` first, so a caller that
// also sets width or field must do so after this call.
bool fault(BlockFault& out, BlockFault::Kind kind, std::uint64_t item, std::uint64_t offset,
           std::size_t size, std::uint64_t value = 0) {
  out = BlockFault{};
  out.kind = kind;
  out.item = item;
  out.offset = offset;
  out.value = value;
  out.size = size;
  return false;
}

// Reads a field of the StyleSection's head, or says that it lies outside.
template <class Load>
bool sectionField(Bytes section, std::size_t offset, std::size_t width, const char* name, Load load,
                  std::uint32_t& value, BlockFault& out) {
  // The span starts at the StyleSection, so offsets count from there. Checking first keeps `load`
  // from throwing BadInput in the form that reports by return value.
  if (!fits(section.size(), offset, width)) {
    fault(out, BlockFault::SectionFieldPastEnd, 0, offset, section.size());
    out.width = width;
    out.field = name;
    return false;
  }
  value = load(section, offset);
  return true;
}

bool walkFixedEntries(Bytes block, const DocumentHeader& header, std::uint64_t& pos, BlockFault& out) {
  pos = header.fixedEntryOffset;
  for (unsigned i = 1; i <= header.fixedEntryCount; ++i) {
    if (!fits(block.size(), pos, document::kFixedEntryBase)) {
      return fault(out, BlockFault::EntryPastEnd, i, pos, block.size());
    }
    // Only the 36-byte base has been checked here; where the counted bytes end is looked at by the
    // next round or by the caller's final comparison. The 64-bit sum does not wrap at 32 bits. An
    // entry at 14 with a count of 10 puts the next one at 60.
    pos += document::kFixedEntryBase + std::uint64_t{loadU32(block, pos + document::FixedEntryByteCount)};
  }
  return true;
}

// A named section: uint32 tag (type 2 in the upper half, n in the lower),
// n + 1 code units, uint32 byte count L, L bytes.
bool walkNamedSections(Bytes block, const DocumentHeader& header, std::uint64_t& pos, BlockFault& out,
                       std::vector<NamedSection>* sections) {
  pos = header.firstSectionOffset;
  for (unsigned i = 1; i <= header.namedSectionCount; ++i) {
    if (!fits(block.size(), pos, 4)) return fault(out, BlockFault::SectionPastEnd, i, pos, block.size());
    const std::uint32_t tag = loadU32(block, pos);
    if ((tag >> 16) != document::kNamedSectionType) {
      return fault(out, BlockFault::SectionTagType, i, pos, block.size(), tag >> 16);
    }
    // Includes the terminator, so units - 1 is the name alone. With the tag 0x00020005 at 100,
    // units is 6, the name starts at 104, the byte count is at 116, and L = 10 puts the next
    // section at 130.
    const std::uint64_t units = std::uint64_t{tag & 0xFFFFu} + 1;
    // The name's characters, then its terminator and the byte count.
    if (!fits(block.size(), pos + 4, 2 * (units - 1))) {
      return fault(out, BlockFault::SectionNamePastEnd, i, pos, block.size());
    }
    const std::uint64_t countAt = pos + 4 + 2 * units;
    if (!fits(block.size(), countAt, 4)) {
      return fault(out, BlockFault::SectionCountPastEnd, i, pos, block.size());
    }
    // Appended before the section's L bytes are known to fit, so a walk that fails later leaves
    // the sections passed so far in the list.
    if (sections != nullptr) {
      sections->push_back({static_cast<std::size_t>(pos), static_cast<std::uint16_t>(units - 1)});
    }
    pos = countAt + 4 + loadU32(block, countAt);
  }
  return true;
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

// Has only the header to go by, so its faults carry a size of 0. The named-section count must not
// be 0 even when there are fixed-form entries. locateStyleTable does not call this; its caller has
// to.
bool checkDocumentHeader(const DocumentHeader& header, BlockFault& out) {
  if (header.namedSectionCount == 0) return fault(out, BlockFault::NoNamedSections, 0, 0, 0);
  if (header.firstSectionOffset < document::kHeaderSize) {
    return fault(out, BlockFault::FirstSectionInHeader, 0, header.firstSectionOffset, 0);
  }
  return true;
}

bool locateStyleTable(Bytes block, const DocumentHeader& header, StyleTable& table, BlockFault& out,
                      std::vector<NamedSection>* sections) {
  table = StyleTable{};
  std::uint64_t pos = 0;
  // Fixed-form entries take precedence: when there are any, the named sections are not walked and
  // `sections` receives nothing.
  const bool walked = header.fixedEntryCount != 0 ? walkFixedEntries(block, header, pos, out)
                                                  : walkNamedSections(block, header, pos, out, sections);
  if (!walked) return false;
  // subspan below needs an offset no greater than the size. An offset equal to it passes and gives
  // an empty section, which then fails at the size word.
  if (pos > block.size()) return fault(out, BlockFault::SectionsPastEnd, 0, pos, block.size());

  table.sectionOffset = static_cast<std::size_t>(pos);
  const Bytes section = block.subspan(table.sectionOffset);
  const auto u16 = [](Bytes b, std::size_t at) -> std::uint32_t { return loadU16(b, at); };
  const auto u32 = [](Bytes b, std::size_t at) -> std::uint32_t { return loadU32(b, at); };
  std::uint32_t check = 0, a = 0, b = 0, c = 0, count = 0;
  if (!sectionField(section, section::Check, 4, "StyleSection size word", u32, check, out)) return false;
  table.sectionSize = check;
  // A size word of 48 or less is a success with no records; the rest of the head is not read and
  // may be absent. From 49 on, all four fields must be there.
  if (check <= section::kMinCheck) return true;
  if (!sectionField(section, section::LengthA, 2, "length A", u16, a, out) ||
      !sectionField(section, section::LengthB, 2, "length B", u16, b, out) ||
      !sectionField(section, section::LengthC, 2, "length C", u16, c, out) ||
      !sectionField(section, section::RecordCount, 2, "record count", u16, count, out)) {
    return false;
  }
  table.lengthA = static_cast<std::uint16_t>(a);
  table.lengthB = static_cast<std::uint16_t>(b);
  table.lengthC = static_cast<std::uint16_t>(c);
  // Counted from the start of the block, not of the section: a section at 100 with lengths 40, 4
  // and 6 gives 158. The sum is not compared with the block here; recordAt does that when the
  // record is read.
  table.firstRecord = table.sectionOffset + section::kRecordsBase + a + b + c;
  table.recordCount = count;
  return true;
}

StyleTable locateStyleTable(Bytes block, const DocumentHeader& header) {
  StyleTable table;
  BlockFault fault;
  if (!locateStyleTable(block, header, table, fault)) fail(BadInput);
  return table;
}

bool recordAt(Bytes block, std::size_t offset, std::uint64_t number, RecordSpan& span, BlockFault& out) {
  if (!fits(block.size(), offset, 4)) return fault(out, BlockFault::RecordPastEnd, number, offset, block.size());
  const std::uint32_t length = loadU32(block, offset + record::Length);
  if (!fits(block.size(), offset, length)) {
    return fault(out, BlockFault::RecordLengthPastEnd, number, offset, block.size(), length);
  }
  // Must come before the name length is read: that field sits at 246, inside the 274 bytes this
  // guarantees. It also keeps the subtraction below from wrapping.
  if (length < record::kFixedSize) {
    return fault(out, BlockFault::RecordWithoutFixedPart, number, offset, block.size(), length);
  }
  const std::uint16_t nameLength = loadU16(block, offset + record::NameLength);
  // A length of 280 leaves 6 bytes for the name, so a name length of 8 is refused. Bytes left over
  // after the name belong to the sub-records.
  if (length - record::kFixedSize < nameLength) {
    fault(out, BlockFault::RecordNamePastEnd, number, offset, block.size(), length);
    out.width = nameLength;
    return false;
  }
  span = {offset, length};
  return true;
}

std::vector<RecordSpan> walkRecords(Bytes block, const StyleTable& table) {
  std::vector<RecordSpan> records;
  if (table.recordCount == 0) return records;
  records.reserve(table.recordCount);
  std::size_t pos = table.firstRecord;
  BlockFault fault;
  for (std::uint32_t i = 1; i <= table.recordCount; ++i) {
    RecordSpan span;
    if (!recordAt(block, pos, i, span, fault)) fail(BadInput);
    records.push_back(span);
    // Records lie back to back. recordAt has refused lengths under 274, so the walk moves forward
    // on each round.
    pos += span.length;
  }
  return records;
}

}  // namespace cssfilter::host
