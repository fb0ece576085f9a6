// The state of one QM_Import call and the assembly of its result block.
//
// Records are built one at a time: the current record's 274-byte fixed part
// lives in the context while the mapping fills it; its placeholder, the name
// and the sub-records go into a heap buffer.  Complete records move in
// batches from the buffer into the private chunks of the result, which at
// the end become one global-memory block of exactly the result's size, its
// 16-byte header first, handed to the caller.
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

#include "css/import_diagnostics.h"
#include "css/import_sheet.h"
#include "css/stylesheet.h"
#include "filter/host_blocks.h"
#include "filter/output_block.h"
#include "platform/win32.h"

namespace cssfilter {

class ImportContext {
 public:
  static constexpr std::size_t kBufferCapacity = 64000;
  // Buffers that become chunks of the result grow to this, a size that the
  // allocator maps and unmaps directly, so that the hand-over frees them as
  // it copies them.
  static constexpr std::size_t kMaxBufferCapacity = std::size_t{64} << 20;
  // The name length is a 16-bit byte count.
  static constexpr std::size_t kMaxNameBytes = 0xFFFF;

  // The six QM_Import arguments; only the text and the result pointer are
  // ever consulted.
  ImportContext(void* reserved1, void* reserved2, const void* cssText, void* result,
                void* reserved5, void* reserved6);
  // Frees the result unless it was handed to the caller.
  ~ImportContext();
  ImportContext(const ImportContext&) = delete;
  ImportContext& operator=(const ImportContext&) = delete;

  // Checks the result pointer and the text, turns UTF-16 text into ANSI text
  // and allocates the record buffer.  Throws ConversionFailed for an unusable
  // result pointer and BadInput for unusable or unconvertible text.
  void decodeInput();

  // Appends n bytes to the current record (and to its length word).
  void appendBytes(const void* data, std::size_t n);
  // Moves the buffer into the result: everything when `all`, else the
  // complete records before the current one.  Throws OutOfMemory.
  void flushRecords(bool all);
  // Starts a record named after the current selector text.
  void beginRecord();
  // Whether a record with the current UTF-16 name was produced already.
  bool isDuplicateName() const;
  // Produces the record of one selector of the Stylesheet in styles(), or
  // nothing (null selector, duplicate name, or a name too long for the
  // 16-bit name length).
  void convertSelector(const Selector* selector);
  // The same for selector `id` of the import's own sheet.  Each id is
  // converted once, so only texts that differ in their bytes can share a
  // UTF-16 name; the name set is consulted only when nameCheck is on.
  void convertSelector(const ImportSheet& sheet, SelectorId id);

  // Appends a 20-byte sub-record (length, type and three words).
  void appendSubRecord(std::uint32_t length, std::uint32_t type, std::uint32_t first,
                       std::uint32_t second = 0, std::uint32_t third = 0);
  // Appends a 24-byte sub-record: head (second word 3) and a 32-bit value.
  void appendValueSubRecord(std::uint32_t type, std::uint32_t first, std::int32_t value);

  // The current record's fixed part.
  MutableBytes fixedPart() { return MutableBytes(fixed.data(), fixed.size()); }
  Bytes fixedPart() const { return Bytes(fixed.data(), fixed.size()); }
  void setCharFlags(std::uint32_t bits);
  void setParaFlags(std::uint32_t bits);

  // An object-model style sheet for convertSelector(const Selector*); the
  // caller sets it (runImport works on an ImportSheet instead).
  Stylesheet& styles() { return *stylesheet; }
  const Stylesheet& styles() const { return *stylesheet; }

  // ---- Arguments ----------------------------------------------------------
  void* reserved1;
  void* reserved2;
  const void* cssText;  // replaced by ansiText.data() for UTF-16 input
  void* result;         // address of an HGLOBAL
  void* reserved5;
  void* reserved6;

  // ---- Output block ---------------------------------------------------------
  ChunkedBlock output;  // the records after the header, until handed over
  std::uint32_t totalSize = host::styleblock::kHeaderSize;  // the header is reserved
  std::uint32_t recordCount = 0;

  // ---- The current record -----------------------------------------------------
  std::array<std::uint8_t, host::record::kFixedSize> fixed{};

  std::unique_ptr<Stylesheet> stylesheet;
  std::string ansiText;  // the ANSI copy of UTF-16 input

  // ---- Record buffer ----------------------------------------------------------
  std::unique_ptr<std::uint8_t[]> buffer;
  std::size_t capacity = 0;
  std::size_t used = 0;
  std::size_t recordStart = 0;    // offset of the current record in the buffer
  std::size_t recordWritten = 0;  // bytes of the current record in the buffer

  // ---- The current selector -----------------------------------------------------
  std::string selectorText;
  std::vector<WCHAR> selectorWide;
  std::size_t nameBytes = 0;  // 2 x code units, no terminator

  MergedStyle merged;  // the merged style of the current record
  // Whether two selector texts can give one UTF-16 name: only bytes
  // 0x80-0xFF can, in a code page that maps several of them alike.
  bool nameCheck = true;
  bool tableLike = false;
  bool floatDone = false;  // the float conversion ran for this record

  // ---- Diagnostics --------------------------------------------------------------
  // Told what becomes of the sheet, when set (never by QM_Import).  The
  // mapping steps test observed() before they work out what to tell.
  ImportDiagnostics* diagnostics = nullptr;
  bool observed() const { return diagnostics != nullptr; }
  std::uint32_t subRecords = 0;  // sub-records of the current record so far
  std::uint32_t lastSubRecordType = 0;

  // Tells the diagnostics that flag `bits` of `kind` were written, from
  // those of `from` that the merged style holds.  Nothing but the test of
  // the pointer happens without diagnostics.
  void noteFlags(RecordField::Kind kind, std::uint32_t bits, std::string_view label,
                 std::span<const PropertyId> from, ValueChange change = ValueChange::None) {
    if (diagnostics != nullptr) tellField(RecordField{kind, bits, 0}, label, from, change);
  }
  void noteFlags(RecordField::Kind kind, std::uint32_t bits, std::string_view label,
                 std::initializer_list<PropertyId> from, ValueChange change = ValueChange::None) {
    noteFlags(kind, bits, label, std::span<const PropertyId>(from.begin(), from.size()), change);
  }
  // The same for the sub-record appended last.
  void noteSubRecord(std::string_view label, std::span<const PropertyId> from,
                     ValueChange change = ValueChange::None) {
    if (diagnostics != nullptr && subRecords != 0) tellField(lastSubRecord(), label, from, change);
  }
  void noteSubRecord(std::string_view label, std::initializer_list<PropertyId> from,
                     ValueChange change = ValueChange::None) {
    noteSubRecord(label, std::span<const PropertyId>(from.begin(), from.size()), change);
  }

 private:
  RecordField lastSubRecord() const {
    return RecordField{RecordField::SubRecord, lastSubRecordType, subRecords - 1};
  }
  // Tells the diagnostics of `field`, from those of `from` that the merged
  // style holds.
  void tellField(const RecordField& field, std::string_view label,
                 std::span<const PropertyId> from, ValueChange change);
  // Takes `name` as the current selector text and makes its UTF-16 name;
  // false when it cannot name a record.
  bool setName(std::string_view name);
  // Writes the record of the current name from the merged style.
  void produceRecord();

  // The UTF-16LE name bytes of every record produced so far while names are
  // checked, so that the duplicate test needs no walk over earlier records.
  std::unordered_set<std::string> names_;
  std::string nameKey_;  // the current name as UTF-16LE bytes
};

// The whole import: decode, parse, one record per distinct selector text,
// header, hand-over.  Throws FilterError codes.
void runImport(ImportContext& context);

}  // namespace cssfilter
