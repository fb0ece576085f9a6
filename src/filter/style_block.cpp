// The public walk of the style block QM_Import returns (cssfilter/style_block.h).
// Every read goes through the bounds-checked helpers, on the bytes the caller
// names; a BadInput they throw is the answer -1.
#include "cssfilter/cssfilter.h"

#include <cstddef>
#include <cstdint>

#include "host/byte_io.h"
#include "host/layout.h"

namespace cssfilter {
namespace {

// The public layout is the library's own.
static_assert(CSSFILTER_BLOCK_SIZE_OFFSET == host::styleblock::TotalSize);
static_assert(CSSFILTER_BLOCK_HEADER_SIZE_OFFSET == host::styleblock::HeaderSize);
static_assert(CSSFILTER_BLOCK_CONSTANT_OFFSET == host::styleblock::Constant);
static_assert(CSSFILTER_BLOCK_RECORD_COUNT_OFFSET == host::styleblock::RecordCount);
static_assert(CSSFILTER_BLOCK_HEADER_SIZE == host::styleblock::kHeaderSize);
static_assert(CSSFILTER_BLOCK_CONSTANT == host::styleblock::kConstant);
static_assert(CSSFILTER_RECORD_LENGTH_OFFSET == host::record::Length);
static_assert(CSSFILTER_RECORD_KIND_OFFSET == host::record::Kind);
static_assert(CSSFILTER_RECORD_BASED_ON_OFFSET == host::record::BasedOn);
static_assert(CSSFILTER_RECORD_NAME_LENGTH_OFFSET == host::record::NameLength);
static_assert(CSSFILTER_RECORD_CHARACTER_FLAGS_OFFSET == host::record::CharFlags);
static_assert(CSSFILTER_RECORD_PARAGRAPH_FLAGS_OFFSET == host::record::ParaFlagsB);
static_assert(CSSFILTER_RECORD_FIXED_SIZE == host::record::kFixedSize);
static_assert(CSSFILTER_PARAGRAPH_STYLE == host::record::kParagraphStyle);
static_assert(CSSFILTER_CHARACTER_STYLE == host::record::kCharacterStyle);

// The block's content: the caller's bytes, cut to the size its header gives.
// Throws BadInput for anything that is not a style block's header.
Bytes content(const void* block, std::size_t size) {
  if (block == nullptr) fail(BadInput);
  const Bytes bytes(static_cast<const std::uint8_t*>(block), size);
  const std::uint32_t total = loadU32(bytes, host::styleblock::TotalSize);
  if (loadU32(bytes, host::styleblock::HeaderSize) != host::styleblock::kHeaderSize ||
      loadU32(bytes, host::styleblock::Constant) != host::styleblock::kConstant ||
      total < host::styleblock::kHeaderSize || total > size)
    fail(BadInput);
  return bytes.first(total);
}

// The record's bytes, checked to hold its fixed part and its name.
Bytes recordAt(Bytes block, std::size_t offset) {
  const std::uint32_t length = loadU32(block, offset + host::record::Length);
  requireInside(block, offset, length);
  const Bytes record = block.subspan(offset, length);
  if (length < host::record::kFixedSize ||
      loadU16(record, host::record::NameLength) > length - host::record::kFixedSize)
    fail(BadInput);
  return record;
}

}  // namespace
}  // namespace cssfilter

extern "C" {

int32_t CSSFILTER_CALL cssfilter_block_record_count(const void* block, size_t size) {
  using namespace cssfilter;
  try {
    const std::uint32_t count = loadU32(content(block, size), host::styleblock::RecordCount);
    return count > INT32_MAX ? -1 : static_cast<std::int32_t>(count);
  } catch (...) {
    return -1;
  }
}

int CSSFILTER_CALL cssfilter_next_record(const void* block, size_t size, CssFilterRecord* record) {
  using namespace cssfilter;
  if (record == nullptr) return 0;
  try {
    const Bytes bytes = content(block, size);
    const std::uint32_t count = loadU32(bytes, host::styleblock::RecordCount);
    std::size_t next = host::styleblock::kHeaderSize;
    if (record->number != 0 || record->bytes != nullptr) {
      // The record given must be one that this walk of this block gave.
      const auto first = reinterpret_cast<std::uintptr_t>(bytes.data());
      const auto given = reinterpret_cast<std::uintptr_t>(record->bytes);
      if (given < first + host::styleblock::kHeaderSize || given >= first + bytes.size() || record->number == 0)
        return -1;
      const std::size_t at = given - first;
      if (recordAt(bytes, at).size() != record->length) return -1;
      next = at + record->length;
    }
    if (record->number >= count) return 0;
    const Bytes found = recordAt(bytes, next);
    record->bytes = found.data();
    record->length = static_cast<std::uint32_t>(found.size());
    ++record->number;
    return 1;
  } catch (...) {
    return -1;
  }
}

int CSSFILTER_CALL cssfilter_record_kind(const CssFilterRecord* record) {
  using namespace cssfilter;
  if (record == nullptr || record->bytes == nullptr || record->length < host::record::kFixedSize) return -1;
  return loadU16(Bytes(record->bytes, record->length), host::record::Kind);
}

size_t CSSFILTER_CALL cssfilter_record_name(const CssFilterRecord* record, char* buffer, size_t capacity) {
  using namespace cssfilter;
  if (buffer != nullptr && capacity != 0) buffer[0] = '\0';
  if (record == nullptr || record->bytes == nullptr || record->length < host::record::kFixedSize) return 0;
  const Bytes bytes(record->bytes, record->length);
  const std::size_t nameBytes = loadU16(bytes, host::record::NameLength);
  if (nameBytes > bytes.size() - host::record::kFixedSize) return 0;
  const Bytes name = bytes.subspan(host::record::kFixedSize, nameBytes & ~std::size_t{1});
  std::size_t units = name.size() / 2;
  while (units != 0 && loadU16(name, 2 * (units - 1)) == 0) --units;  // a host's terminator

  // UTF-16 to UTF-8, a character at a time: the whole length is counted,
  // and a character goes into the buffer only when it fits whole.
  std::size_t length = 0, written = 0;
  bool full = buffer == nullptr || capacity == 0;
  for (std::size_t i = 0; i < units; ++i) {
    std::uint32_t c = loadU16(name, 2 * i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
      const std::uint32_t low = loadU16(name, 2 * (i + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;  // an unpaired surrogate
    char encoded[4];
    std::size_t n;
    if (c < 0x80) {
      encoded[0] = static_cast<char>(c);
      n = 1;
    } else if (c < 0x800) {
      encoded[0] = static_cast<char>(0xC0 | (c >> 6));
      encoded[1] = static_cast<char>(0x80 | (c & 0x3F));
      n = 2;
    } else if (c < 0x10000) {
      encoded[0] = static_cast<char>(0xE0 | (c >> 12));
      encoded[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      encoded[2] = static_cast<char>(0x80 | (c & 0x3F));
      n = 3;
    } else {
      encoded[0] = static_cast<char>(0xF0 | (c >> 18));
      encoded[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      encoded[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      encoded[3] = static_cast<char>(0x80 | (c & 0x3F));
      n = 4;
    }
    length += n;
    if (!full && written + n < capacity) {
      for (std::size_t k = 0; k < n; ++k) buffer[written++] = encoded[k];
    } else {
      full = true;
    }
  }
  if (buffer != nullptr && capacity != 0) buffer[written] = '\0';
  return length;
}

}  // extern "C"
