// Record assembly: the record buffer, names, sub-records and flags.
#include "import/record_writer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

#include "host/status.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cssfilter {

void RecordWriter::open() {
  buffer = platform::WorkingBuffer(kBufferCapacity);
  capacity = kBufferCapacity;
  used = 0;
  recordStart = 0;
  recordWritten = 0;
}

void RecordWriter::reserve(std::size_t n) {
  if (n > capacity - used) {
    if (recordStart != 0) flushRecords(false);
    if (n > capacity - used) {
      // A record larger than the buffer: grow to exactly what it needs.
      const std::size_t needed = used + n;
      platform::WorkingBuffer grown(needed);
      if (used != 0) std::memcpy(grown.get(), buffer.get(), used);
      buffer = std::move(grown);
      capacity = needed;
    }
  }
}

void RecordWriter::appendBytes(const void* data, std::size_t n) {
  reserve(n);
  if (n != 0) std::memcpy(buffer.get() + used, data, n);
  const std::uint32_t length = loadU32(fixedPart(), host::record::Length);
  storeU32(fixedPart(), host::record::Length, length + static_cast<std::uint32_t>(n));
  recordWritten += n;
  used += n;
}

void RecordWriter::flushRecords(bool all) {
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
      buffer = platform::WorkingBuffer(next);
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

void RecordWriter::beginRecord() {
  ++recordCount;
  subRecords_ = 0;
  recordStart = used;
  recordWritten = 0;

  // The fixed part is zeroed and filled where it stays, with the name
  // after it; no append comes between, so neither moves.
  constexpr std::size_t kFixed = host::record::kFixedSize;
  reserve(kFixed + nameKey_.size());
  std::uint8_t* const start = buffer.get() + recordStart;
  std::memset(start, 0, kFixed);
  if (!nameKey_.empty()) std::memcpy(start + kFixed, nameKey_.data(), nameKey_.size());
  recordWritten = kFixed + nameKey_.size();
  used += recordWritten;
  storeU32(fixedPart(), host::record::Length, static_cast<std::uint32_t>(recordWritten));
  storeU16(fixedPart(), host::record::NameLength, static_cast<std::uint16_t>(nameBytes_));
  storeU32(fixedPart(), host::record::TextColor, host::kNoTextColor);
  storeU32(fixedPart(), host::record::BackColor, host::kNoBackColor);
}

bool RecordWriter::isDuplicateName() const { return names_.count(nameKey_) != 0; }

void RecordWriter::keepName() { names_.insert(nameKey_); }

bool RecordWriter::setName(std::string_view name) {
  // Every ANSI code page holds ASCII as itself: an ASCII name is widened
  // straight into its UTF-16LE bytes, sixteen bytes at a time where SSE2 is
  // there.  A name with a byte 0x80-0xFF goes through the code page.
  std::size_t ascii = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  if (name.size() * 2 <= kMaxNameBytes) {
    nameKey_.resize(name.size() * 2);
    auto* key = reinterpret_cast<unsigned char*>(nameKey_.data());
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; ascii + 16 <= name.size(); ascii += 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + ascii));
      if (_mm_movemask_epi8(b) != 0) break;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(key + 2 * ascii), _mm_unpacklo_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(key + 2 * ascii + 16), _mm_unpackhi_epi8(b, zero));
    }
#endif
    for (; ascii < name.size() && bytes[ascii] < 0x80; ++ascii) {
      key[2 * ascii] = bytes[ascii];
      key[2 * ascii + 1] = 0;
    }
    if (ascii == name.size()) {
      nameBytes_ = nameKey_.size();
      return true;
    }
  }
  // A name that the 16-bit name length cannot describe produces no record.
  if (name.size() > static_cast<std::size_t>(INT_MAX)) return false;
  // No ANSI code page needs more code units than bytes, so one call into
  // a buffer of that size converts the whole text.
  const int count = static_cast<int>(name.size());
  selectorWide_.resize(name.size());
  const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), count, selectorWide_.data(), count);
  if (units <= 0) return false;
  if (static_cast<std::size_t>(units) * 2 > kMaxNameBytes) return false;
  selectorWide_.resize(static_cast<std::size_t>(units));
  nameBytes_ = selectorWide_.size() * 2;
  nameKey_.resize(nameBytes_);
  for (std::size_t i = 0; i < selectorWide_.size(); ++i) {
    const auto unit = static_cast<std::uint16_t>(selectorWide_[i]);
    nameKey_[2 * i] = static_cast<char>(unit & 0xFF);
    nameKey_[2 * i + 1] = static_cast<char>(unit >> 8);
  }
  return true;
}

void RecordWriter::appendSubRecord(std::uint32_t length, std::uint32_t type, std::uint32_t first,
                                   std::uint32_t second, std::uint32_t third) {
  std::array<std::uint8_t, host::subrecord::kHeadSize> head{};
  MutableBytes out(head.data(), head.size());
  storeU32(out, host::subrecord::Length, length);
  storeU32(out, host::subrecord::Type, type);
  storeU32(out, host::subrecord::First, first);
  storeU32(out, host::subrecord::Second, second);
  storeU32(out, host::subrecord::Third, third);
  appendBytes(head.data(), head.size());
  countSubRecord(type);
}

void RecordWriter::appendValueSubRecord(std::uint32_t type, std::uint32_t first,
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
  countSubRecord(type);
}

void RecordWriter::tellField(const RecordField& field, std::span<const PropertyId> from,
                             ValueChange change) {
  std::vector<PropertyId> present;
  for (const PropertyId id : from) {
    if (merged.has(id)) present.push_back(id);
  }
  diagnostics->fieldStored(field, present, change);
}

void RecordWriter::setCharFlags(std::uint32_t bits) {
  storeU32(fixedPart(), host::record::CharFlags,
           loadU32(fixedPart(), host::record::CharFlags) | bits);
}

void RecordWriter::setParaFlags(std::uint32_t bits) {
  storeU32(fixedPart(), host::record::ParaFlagsB,
           loadU32(fixedPart(), host::record::ParaFlagsB) | bits);
}

}  // namespace cssfilter
