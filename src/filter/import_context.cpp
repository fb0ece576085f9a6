// Import input and record assembly.
#include "filter/import_context.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <vector>

#include "css/parser.h"
#include "filter/byte_io.h"
#include "filter/filter_error.h"
#include "import/rule_conversion.h"
#include "platform/large_pages.h"
#include "platform/readable_span.h"
#include "values/ansi_text.h"

namespace cssfilter {
namespace {

// The result pointer must be readable and writable for a 64-bit handle.
constexpr UINT_PTR kResultBytes = 8;
static_assert(sizeof(HGLOBAL) <= kResultBytes);

constexpr std::uint16_t kMarkLittleEndian = 0xFEFF;  // bytes FF FE
constexpr std::uint16_t kMarkBigEndian = 0xFFFE;     // bytes FE FF

// Code units before the first zero unit of UTF-16 text at any address (read
// byte by byte, so that an odd address is no problem), or -1 when the text
// runs into memory that cannot be read before its terminator.
int countUnits(const unsigned char* bytes) {
  platform::ReadableSpan readable(bytes);
  for (std::size_t n = 0; n < static_cast<std::size_t>(INT_MAX); ++n) {
    if (!readable.covers(2 * n + 2)) return -1;
    if (bytes[2 * n] == 0 && bytes[2 * n + 1] == 0) return static_cast<int>(n);
  }
  return INT_MAX;
}

}  // namespace

ImportContext::ImportContext(void* reserved1, void* reserved2, const void* cssText, void* result,
                             void* reserved5, void* reserved6)
    : reserved1(reserved1),
      reserved2(reserved2),
      cssText(cssText),
      result(result),
      reserved5(reserved5),
      reserved6(reserved6) {}

ImportContext::~ImportContext() = default;

void ImportContext::decodeInput() {
  if (IsBadReadPtr(result, kResultBytes) || IsBadWritePtr(result, kResultBytes)) {
    fail(ConversionFailed);
  }
  const auto* bytes = static_cast<const unsigned char*>(cssText);
  // Any non-empty text, 8-bit or UTF-16, has at least two readable bytes (an
  // empty text whose zero byte ends the readable memory is refused as well).
  if (bytes == nullptr || IsBadReadPtr(bytes, 2) || bytes[0] == 0) fail(BadInput);

  const std::uint16_t mark = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  if (mark == kMarkLittleEndian || mark == kMarkBigEndian) {
    // Measured as lstrlenW does, in either alignment, and never past the
    // readable memory: text without a zero unit before it is refused.
    const bool aligned = reinterpret_cast<std::uintptr_t>(bytes) % alignof(WCHAR) == 0;
    const int n = countUnits(bytes);
    if (n <= 0) fail(BadInput);

    // Big-endian text (and text at an odd address) is first copied into
    // native units, the terminating zero included.
    std::vector<WCHAR> copy;
    const WCHAR* wide = static_cast<const WCHAR*>(cssText);
    if (mark == kMarkBigEndian || !aligned) {
      copy.resize(static_cast<std::size_t>(n) + 1);
      for (std::size_t i = 0; i < copy.size(); ++i) {
        const unsigned lo = bytes[2 * i];
        const unsigned hi = bytes[2 * i + 1];
        copy[i] = static_cast<WCHAR>(mark == kMarkBigEndian ? (lo << 8) | hi : lo | (hi << 8));
      }
      wide = copy.data();
    }

    // One ANSI byte per code unit: the n units after the mark are the
    // characters and the terminating zero.  Text whose characters need more
    // bytes than that does not convert.
    ansiText.assign(static_cast<std::size_t>(n), '\0');
    const int converted = wideToAnsi(CP_ACP, wide + 1, n, ansiText.data(), n);
    if (converted == 0) fail(BadInput);
    cssText = ansiText.data();
  } else if (IsBadStringPtrA(static_cast<LPCSTR>(cssText), static_cast<UINT_PTR>(-1))) {
    fail(BadInput);
  }

  buffer.reset(new std::uint8_t[kBufferCapacity]);
  capacity = kBufferCapacity;
  used = 0;
  recordStart = 0;
  recordWritten = 0;
}

void ImportContext::appendBytes(const void* data, std::size_t n) {
  if (n > capacity - used) {
    if (recordStart != 0) flushRecords(false);
    if (n > capacity - used) {
      // A record larger than the buffer: grow to exactly what it needs.
      const std::size_t needed = used + n;
      std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[needed]);
      platform::adviseHugePages(grown.get(), needed);
      if (used != 0) std::memcpy(grown.get(), buffer.get(), used);
      buffer = std::move(grown);
      capacity = needed;
    }
  }
  if (n != 0) std::memcpy(buffer.get() + used, data, n);
  const std::uint32_t length = loadU32(fixedPart(), host::record::Length);
  storeU32(fixedPart(), host::record::Length, length + static_cast<std::uint32_t>(n));
  recordWritten += n;
  used += n;
}

void ImportContext::flushRecords(bool all) {
  const std::size_t count = all ? used : used - recordWritten;
  if (count == 0) return;
  // The block size is a 32-bit count.
  if (count > std::numeric_limits<std::uint32_t>::max() - totalSize) fail(OutOfMemory);
  // A buffer that is (nearly) full, or the last one, becomes a chunk of the
  // result as it is, and the current record moves to a new buffer, twice as
  // large up to kMaxBufferCapacity; the records of a buffer that a large
  // record cut short are copied instead.
  const std::uint8_t* rest = buffer.get() + recordStart;
  if (!all && count < capacity / 8 * 7) {
    output.append(buffer.get(), count);
  } else {
    output.adopt(std::move(buffer), count);
    if (all) {
      capacity = 0;  // appendBytes allocates again if need be
    } else {
      const std::size_t next = std::max(std::min(2 * capacity, kMaxBufferCapacity), recordWritten);
      buffer.reset(new std::uint8_t[next]);
      platform::adviseHugePages(buffer.get(), next);
      capacity = next;
    }
  }
  totalSize += static_cast<std::uint32_t>(count);

  if (all) {
    recordWritten = 0;
  } else if (recordWritten != 0) {
    std::memmove(buffer.get(), rest, recordWritten);
  }
  used = recordWritten;
  recordStart = 0;
}

void ImportContext::beginRecord() {
  ++recordCount;
  subRecords = 0;
  recordStart = used;
  recordWritten = 0;

  fixed.fill(0);
  storeU16(fixedPart(), host::record::NameLength, static_cast<std::uint16_t>(nameBytes));
  storeU32(fixedPart(), host::record::TextColor, host::kNoTextColor);
  storeU32(fixedPart(), host::record::BackColor, host::kNoBackColor);

  // A placeholder for the fixed part; convertSelector writes the final one.
  appendBytes(fixed.data(), fixed.size());
  appendBytes(nameKey_.data(), nameKey_.size());
}

bool ImportContext::isDuplicateName() const { return names_.count(nameKey_) != 0; }

bool ImportContext::setName(std::string_view name) {
  selectorText.assign(name);
  selectorWide.clear();
  if (!selectorText.empty()) {
    // A name that the 16-bit name length cannot describe produces no record.
    if (selectorText.size() > static_cast<std::size_t>(INT_MAX)) return false;
    // No ANSI code page needs more code units than bytes, so one call into
    // a buffer of that size converts the whole text.
    const int bytes = static_cast<int>(selectorText.size());
    selectorWide.resize(selectorText.size());
    const int units =
        MultiByteToWideChar(CP_ACP, 0, selectorText.data(), bytes, selectorWide.data(), bytes);
    if (units <= 0) return false;
    if (static_cast<std::size_t>(units) * 2 > kMaxNameBytes) return false;
    selectorWide.resize(static_cast<std::size_t>(units));
  }
  nameBytes = selectorWide.size() * 2;
  nameKey_.resize(nameBytes);
  for (std::size_t i = 0; i < selectorWide.size(); ++i) {
    const auto unit = static_cast<std::uint16_t>(selectorWide[i]);
    nameKey_[2 * i] = static_cast<char>(unit & 0xFF);
    nameKey_[2 * i + 1] = static_cast<char>(unit >> 8);
  }
  return true;
}

void ImportContext::produceRecord() {
  beginRecord();
  convertRule(*this);
  // The fixed part, now complete with its final length, replaces the
  // placeholder at the start of the current record.
  std::memcpy(buffer.get() + recordStart, fixed.data(), fixed.size());
}

void ImportContext::convertSelector(const Selector* selector) {
  if (selector == nullptr || !setName(selector->name()) || isDuplicateName()) return;
  names_.insert(nameKey_);
  merged.clear();
  for (const Declaration* declaration : styles().collectDeclarations(selectorText)) {
    merged.assign(declaration->propertyId(), declaration->value());
  }
  produceRecord();
}

void ImportContext::convertSelector(const ImportSheet& sheet, SelectorId id) {
  if (!setName(sheet.selectorName(id))) {
    if (diagnostics != nullptr) {
      diagnostics->recordRefused(id, ImportDiagnostics::NoRecord::UnusableName);
    }
    return;
  }
  if (nameCheck) {
    if (isDuplicateName()) {
      if (diagnostics != nullptr) {
        diagnostics->recordRefused(id, ImportDiagnostics::NoRecord::Duplicate);
      }
      return;
    }
    names_.insert(nameKey_);
  }
  merged.clear();
  if (diagnostics != nullptr) diagnostics->recordStarted(id, recordCount);
  sheet.forEachNumberedLonghand(id, [this](PropertyId property, std::string_view value,
                                           std::uint32_t index) {
    merged.assign(property, value);
    if (diagnostics != nullptr) diagnostics->longhandMerged(index);
  });
  produceRecord();
  if (diagnostics != nullptr) diagnostics->recordEnded();
}

void ImportContext::appendSubRecord(std::uint32_t length, std::uint32_t type, std::uint32_t first,
                                    std::uint32_t second, std::uint32_t third) {
  std::array<std::uint8_t, host::subrecord::kHeadSize> head{};
  MutableBytes out(head.data(), head.size());
  storeU32(out, host::subrecord::Length, length);
  storeU32(out, host::subrecord::Type, type);
  storeU32(out, host::subrecord::First, first);
  storeU32(out, host::subrecord::Second, second);
  storeU32(out, host::subrecord::Third, third);
  appendBytes(head.data(), head.size());
  ++subRecords;
  lastSubRecordType = type;
}

void ImportContext::appendValueSubRecord(std::uint32_t type, std::uint32_t first,
                                         std::int32_t value) {
  std::array<std::uint8_t, host::subrecord::kValueSize> bytes{};
  MutableBytes out(bytes.data(), bytes.size());
  storeU32(out, host::subrecord::Length, host::subrecord::kValueSize);
  storeU32(out, host::subrecord::Type, type);
  storeU32(out, host::subrecord::First, first);
  storeU32(out, host::subrecord::Second, host::subrecord::kValueSecondWord);
  storeU32(out, host::subrecord::Third, 0);
  storeI32(out, host::subrecord::Value, value);
  appendBytes(bytes.data(), bytes.size());
  ++subRecords;
  lastSubRecordType = type;
}

void ImportContext::tellField(const RecordField& field, std::string_view label,
                              std::span<const PropertyId> from, ValueChange change) {
  std::vector<PropertyId> present;
  for (const PropertyId id : from) {
    if (merged.has(id)) present.push_back(id);
  }
  diagnostics->fieldStored(field, label, present, change);
}

void ImportContext::setCharFlags(std::uint32_t bits) {
  storeU32(fixedPart(), host::record::CharFlags,
           loadU32(fixedPart(), host::record::CharFlags) | bits);
}

void ImportContext::setParaFlags(std::uint32_t bits) {
  storeU32(fixedPart(), host::record::ParaFlagsB,
           loadU32(fixedPart(), host::record::ParaFlagsB) | bits);
}

void runImport(ImportContext& context) {
  context.decodeInput();
  {
    ImportSheet sheet;
    if (sheet.parse(static_cast<const char*>(context.cssText), context.diagnostics) != 0) {
      fail(ConversionFailed);
    }
    if (sheet.ruleCount() == 0) fail(ConversionFailed);
    context.nameCheck = sheet.hasHighBytes();
    // Selector ids follow the first appearance of each text, rule by rule:
    // the order of the records.
    for (SelectorId id = 0; id < sheet.selectorCount(); ++id) context.convertSelector(sheet, id);
    context.merged.clear();
    if (context.recordCount > 0) context.flushRecords(true);
  }
  // The sheet is gone by now: the hand-over holds the records and the block.

  std::uint8_t header[host::styleblock::kHeaderSize] = {};
  storeU32(header, host::styleblock::TotalSize, context.totalSize);
  storeU32(header, host::styleblock::HeaderSize, host::styleblock::kHeaderSize);
  storeU32(header, host::styleblock::Constant, host::styleblock::kConstant);
  storeU32(header, host::styleblock::RecordCount, context.recordCount);

  // Hand the block over; from here on the caller owns it.
  HGLOBAL handle = context.output.release(header, sizeof header);
  std::memcpy(context.result, &handle, sizeof handle);
}

}  // namespace cssfilter
