// The records of one import, written one at a time and gathered into the
// result block: what the mapping writes into.
//
// The current record (its 274-byte fixed part, which the mapping fills in
// place, the name and the sub-records) is written into a heap buffer.  Complete records move in batches from the buffer into the private
// chunks of the result, which at the end become one global-memory block of
// exactly the result's size.
//
// Invariants: the current record is always the last thing in the buffer
// (recordStart + recordWritten == used); records before it in the buffer are
// complete; records in the block are complete and precede those in the
// buffer; recordCount covers both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "css/import_sheet.h"
#include "host/byte_io.h"
#include "host/layout.h"
#include "host/output_block.h"
#include "host/record_fields.h"
#include "import/import_diagnostics.h"
#include "platform/win32.h"
#include "platform/working_memory.h"

namespace cssfilter {

class RecordWriter {
 public:
  static constexpr std::size_t kBufferCapacity = 64000;
  // Buffers that become chunks of the result grow to this, a size that the
  // allocator maps and unmaps directly, so that the hand-over frees them as
  // it copies them.
  static constexpr std::size_t kMaxBufferCapacity = std::size_t{64} << 20;
  // The name length is a 16-bit byte count.
  static constexpr std::size_t kMaxNameBytes = 0xFFFF;

  RecordWriter() = default;
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // Allocates the record buffer; nothing is written before.
  void open();

  // ---- Naming ---------------------------------------------------------------
  // Takes `name` as the current selector text and makes its UTF-16 name;
  // false when it cannot name a record (the code page does not convert it,
  // or the 16-bit name length cannot describe it).
  bool setName(std::string_view name);
  // Whether a record with the current UTF-16 name was produced already
  // (among the names kept with keepName).
  bool isDuplicateName() const;
  // Remembers the current name for isDuplicateName.
  void keepName();

  // ---- The current record ------------------------------------------------------
  // Starts a record named after the current selector text, from the merged
  // style in `merged`.
  void beginRecord();
  // Ends the current record (its fixed part is complete in place).
  void endRecord() {}
  // The bytes of the current record so far.
  Bytes currentRecord() const { return Bytes(buffer.get() + recordStart, recordWritten); }

  // Appends n bytes to the current record (and to its length word).
  void appendBytes(const void* data, std::size_t n);
  // Appends a 20-byte sub-record (length, type and three words).
  void appendSubRecord(std::uint32_t length, std::uint32_t type, std::uint32_t first,
                       std::uint32_t second = 0, std::uint32_t third = 0);
  // Appends a 24-byte sub-record: head (second word 3) and a 32-bit value.
  void appendValueSubRecord(std::uint32_t type, std::uint32_t first, std::int32_t value);

  // The current record's fixed part, at the start of the record in the
  // buffer: valid until the next append, which may move the record.
  MutableBytes fixedPart() {
    return MutableBytes(buffer.get() + recordStart, host::record::kFixedSize);
  }
  Bytes fixedPart() const { return Bytes(buffer.get() + recordStart, host::record::kFixedSize); }
  void setCharFlags(std::uint32_t bits);
  void setParaFlags(std::uint32_t bits);

  // Moves the buffer into the result: everything when `all`, else the
  // complete records before the current one.  Throws OutOfMemory.
  void flushRecords(bool all);

  // ---- Output block ---------------------------------------------------------
  ChunkedBlock output;  // the records after the header, until handed over
  std::uint32_t totalSize = host::styleblock::kHeaderSize;  // the header is reserved
  std::uint32_t recordCount = 0;

  // ---- Record buffer ----------------------------------------------------------
  platform::WorkingBuffer buffer;  // working memory, kept for the next call
  std::size_t capacity = 0;
  std::size_t used = 0;
  std::size_t recordStart = 0;    // offset of the current record in the buffer
  std::size_t recordWritten = 0;  // bytes of the current record in the buffer

  // ---- The current record -----------------------------------------------------
  MergedStyle merged;  // the merged style of the current record
  bool tableLike = false;
  bool floatDone = false;  // the float conversion ran for this record

  // ---- The current selector -----------------------------------------------------
  // Whether two selector texts can give one UTF-16 name: only bytes
  // 0x80-0xFF can, in a code page that maps several of them alike.
  bool nameCheck = true;

  // ---- Diagnostics --------------------------------------------------------------
  // Told what becomes of the records, when set (never by QM_Import).  The
  // mapping steps test observed() before they work out what to tell.
  ImportDiagnostics* diagnostics = nullptr;
  bool observed() const { return diagnostics != nullptr; }

  // Tells the diagnostics that field `id` of the fixed part was written
  // (its flag bit, or the `bits` it set when they are several), from those
  // of `from` that the merged style holds.  Nothing but the test of the
  // pointer happens without diagnostics.
  void note(host::RecordFieldId id, std::span<const PropertyId> from,
            ValueChange change = ValueChange::None) {
    if (diagnostics != nullptr) tellField(fixedField(id, host::fieldRow(id).flag), from, change);
  }
  void note(host::RecordFieldId id, std::initializer_list<PropertyId> from,
            ValueChange change = ValueChange::None) {
    note(id, std::span<const PropertyId>(from.begin(), from.size()), change);
  }
  void noteBits(host::RecordFieldId id, std::uint32_t bits, std::span<const PropertyId> from,
                ValueChange change = ValueChange::None) {
    if (diagnostics != nullptr) tellField(fixedField(id, bits), from, change);
  }
  void noteBits(host::RecordFieldId id, std::uint32_t bits, std::initializer_list<PropertyId> from,
                ValueChange change = ValueChange::None) {
    noteBits(id, bits, std::span<const PropertyId>(from.begin(), from.size()), change);
  }
  // The same for the sub-record appended last (`id` is its kind, or a part
  // of its CellExtension).
  void noteSubRecord(host::RecordFieldId id, std::span<const PropertyId> from,
                     ValueChange change = ValueChange::None) {
    if (diagnostics != nullptr && subRecords_ != 0) tellField(lastSubRecord(id), from, change);
  }
  void noteSubRecord(host::RecordFieldId id, std::initializer_list<PropertyId> from,
                     ValueChange change = ValueChange::None) {
    noteSubRecord(id, std::span<const PropertyId>(from.begin(), from.size()), change);
  }

 private:
  static RecordField fixedField(host::RecordFieldId id, std::uint32_t bits) {
    const bool character = host::fieldRow(id).word == host::FlagWord::Character;
    return RecordField{character ? RecordField::CharFlags : RecordField::ParaFlags, bits, 0, id};
  }
  RecordField lastSubRecord(host::RecordFieldId id) const {
    return RecordField{RecordField::SubRecord, lastSubRecordType_, subRecords_ - 1, id};
  }
  // Tells the diagnostics of `field`, from those of `from` that the merged
  // style holds.
  void tellField(const RecordField& field, std::span<const PropertyId> from, ValueChange change);
  // Makes room for n more bytes of the current record, flushing the
  // complete records before it or growing the buffer.
  void reserve(std::size_t n);
  // Counts a sub-record of type `type` just appended.
  void countSubRecord(std::uint32_t type) {
    ++subRecords_;
    lastSubRecordType_ = type;
  }

  std::vector<WCHAR> selectorWide_;  // a name converted through the code page
  std::size_t nameBytes_ = 0;  // 2 x code units, no terminator
  // The UTF-16LE name bytes of every record kept while names are checked,
  // so that the duplicate test needs no walk over earlier records.
  std::unordered_set<std::string> names_;
  std::string nameKey_;  // the current name as UTF-16LE bytes

  std::uint32_t subRecords_ = 0;  // sub-records of the current record so far
  std::uint32_t lastSubRecordType_ = 0;
};

}  // namespace cssfilter
