// Test-side reader of the HostStyleBlock that QM_Import returns: the header,
// the records walked by their length words, their fields by offset and their
// sub-records, plus a compact text dump of a record for table-driven tests.
// Uses only the public interface (the block is a global-memory handle).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cssfilter/host_memory.h"
#include "support/document_builder.h"

namespace cssfilter::testing {

struct SubRecordView {
  ByteVector bytes;  // the whole sub-record, its length word included

  std::uint32_t length() const { return getU32(bytes, 0); }
  std::uint32_t type() const { return getU32(bytes, 4); }
  std::uint32_t first() const { return getU32(bytes, 8); }
  std::uint32_t second() const { return getU32(bytes, 12); }
  std::uint32_t third() const { return getU32(bytes, 16); }
  std::int32_t value() const { return static_cast<std::int32_t>(getU32(bytes, 20)); }
};

struct StyleRecordView {
  ByteVector bytes;  // the whole record, its length word included
  std::vector<SubRecordView> subRecords;

  std::uint32_t length() const { return getU32(bytes, 0); }
  std::uint8_t u8(std::size_t offset) const;
  std::uint16_t u16(std::size_t offset) const { return getU16(bytes, offset); }
  std::int16_t i16(std::size_t offset) const { return static_cast<std::int16_t>(u16(offset)); }
  std::uint32_t u32(std::size_t offset) const { return getU32(bytes, offset); }
  std::uint16_t kind() const { return u16(4); }
  std::uint16_t nameLength() const { return u16(246); }
  std::uint32_t charFlags() const { return u32(248); }
  std::uint32_t paraFlags() const { return u32(252); }
  // The UTF-16LE name (no terminator in import records).
  std::u16string name() const;
  // The name with every code unit below 0x80 as its character, others "?".
  std::string asciiName() const;
};

struct StyleBlockView {
  ByteVector bytes;  // the whole block
  std::uint32_t size = 0, headerSize = 0, constant = 0, count = 0;
  std::vector<StyleRecordView> records;
  // Every way in which the block is not well formed: header size against the
  // block size, records or sub-records that reach past their container or do
  // not fill it exactly, record lengths below 274 + name length.
  std::vector<std::string> problems;

  // The first record with this name, or null.
  const StyleRecordView* find(const std::string& asciiName) const;
};

// One record's bytes with its sub-records walked by their length words; the
// problems found are appended to `problems` when it is given.
StyleRecordView parseStyleRecord(const ByteVector& bytes,
                                 std::vector<std::string>* problems = nullptr);

// Walks the bytes of a HostStyleBlock.
StyleBlockView parseStyleBlock(const ByteVector& bytes);
// Locks, copies and unlocks `block` (GlobalSize bytes), then parses it.
StyleBlockView readStyleBlock(HGLOBAL block);

// A one-line dump of a record: the fields that differ from what a fresh
// import record holds (zero, the colour markers), named, in offset order,
// then the sub-records in order.  For example
//   kind=1 size=-240 color=0xff pflags=0x8020 before=120 f214=1 A=0x82 B=0x101011 | 3(5,3,0;120)
// A 52-byte display sub-record shows its cell extension:
//   1(19,0,0){b=0,0,0,0 p=30,0,30,0 bg=0x50000000 va=0 fl=0x300}
std::string dumpRecord(const StyleRecordView& record);

}  // namespace cssfilter::testing
