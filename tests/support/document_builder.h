// Test-side builder of host document blocks: the header, the named sections
// (or fixed-form entries) before the style data, the StyleSection and its
// records, laid out byte by byte as the host does.  Uses only the public
// interface (blocks go to the filter as global-memory handles).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cssfilter/host_memory.h"

namespace cssfilter::testing {

using ByteVector = std::vector<std::uint8_t>;

void putU8(ByteVector& bytes, std::size_t offset, std::uint8_t value);
void putU16(ByteVector& bytes, std::size_t offset, std::uint16_t value);
void putU32(ByteVector& bytes, std::size_t offset, std::uint32_t value);
std::uint16_t getU16(const ByteVector& bytes, std::size_t offset);
std::uint32_t getU32(const ByteVector& bytes, std::size_t offset);

// One HostStyleRecord in the host's convention: the name is stored with its
// terminating zero code unit, and the name length counts it.
class RecordBuilder {
 public:
  static constexpr std::size_t kFixedSize = 274;

  explicit RecordBuilder(std::u16string_view name = u"", std::uint16_t kind = 1);

  RecordBuilder& u8(std::size_t offset, std::uint8_t value);
  RecordBuilder& u16(std::size_t offset, std::uint16_t value);
  RecordBuilder& i16(std::size_t offset, std::int16_t value);
  RecordBuilder& u32(std::size_t offset, std::uint32_t value);
  RecordBuilder& kind(std::uint16_t value) { return u16(4, value); }
  RecordBuilder& basedOn(std::uint16_t number) { return u16(8, number); }
  RecordBuilder& charFlags(std::uint32_t flags) { return u32(248, flags); }
  // ANSI face name at offset 28 (at most 32 bytes) and the same as UTF-16 at 76.
  RecordBuilder& face(std::string_view ansi);
  // Replaces the name bytes as they are (no terminator added) and the name
  // length field, for malformed records.
  RecordBuilder& rawName(const ByteVector& bytes, std::uint16_t nameLength);
  RecordBuilder& nameLength(std::uint16_t value);
  // Appends bytes after the name (sub-records).
  RecordBuilder& tail(const ByteVector& bytes);
  // Writes this value into the length word instead of the real length.
  RecordBuilder& lengthOverride(std::uint32_t value);

  ByteVector bytes() const;

 private:
  ByteVector fixed_;
  ByteVector name_;
  ByteVector tail_;
  std::optional<std::uint16_t> nameLength_;
  std::optional<std::uint32_t> length_;
};

// A whole HostDocumentBlock.  Defaults: version 1000, one named section
// before the style data, a StyleSection whose records start at its offset 42.
class DocumentBuilder {
 public:
  DocumentBuilder();

  DocumentBuilder& version(std::uint16_t value);
  // Named sections preceding the style data (the default form).
  DocumentBuilder& namedSections(std::size_t count);
  DocumentBuilder& sectionTag(std::size_t index, std::uint32_t tag);
  // Uses `count` fixed-form entries of `payload` bytes each instead.
  DocumentBuilder& fixedEntries(std::size_t count, std::uint32_t payload);
  // Header fields, written as given over what the layout computed.
  DocumentBuilder& namedSectionCountField(std::uint16_t value);
  DocumentBuilder& firstSectionOffsetField(std::uint32_t value);
  // StyleSection fields.
  DocumentBuilder& sectionCheck(std::uint32_t value);
  DocumentBuilder& sectionLengths(std::uint16_t a, std::uint16_t b, std::uint16_t c);
  DocumentBuilder& recordCountField(std::uint16_t value);

  DocumentBuilder& add(const RecordBuilder& record);

  ByteVector bytes() const;

 private:
  std::uint16_t version_ = 1000;
  std::size_t namedSections_ = 1;
  std::vector<std::pair<std::size_t, std::uint32_t>> tags_;
  std::size_t fixedEntries_ = 0;
  std::uint32_t fixedPayload_ = 0;
  std::optional<std::uint16_t> namedCountField_;
  std::optional<std::uint32_t> firstOffsetField_;
  std::uint32_t check_ = 100;
  std::uint16_t lengthA_ = 34, lengthB_ = 0, lengthC_ = 0;
  std::optional<std::uint16_t> recordCountField_;
  std::vector<ByteVector> records_;
};

// A new movable global-memory block holding `bytes`.
HGLOBAL toGlobal(const ByteVector& bytes);
// The bytes of a global-memory block (all GlobalSize bytes).
ByteVector fromGlobal(HGLOBAL block);
// The text of a memory-mode export result, up to (not including) its final
// zero byte, which must be there.
std::string textOfGlobal(HGLOBAL block);

}  // namespace cssfilter::testing
