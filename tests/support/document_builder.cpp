/*
 * Builds host blocks as plain byte vectors and moves them into and out of global memory. The put
 * functions write little-endian values and grow the vector when needed; both builders rest on
 * them. A RecordBuilder collects the fixed part, name and tail of one record, and
 * DocumentBuilder::add stores its finished bytes. DocumentBuilder::bytes then lays out header,
 * entries, style section and records in that order. Overrides are kept apart from the computed
 * values and replace them only during assembly, so setters can be called in any order.
 */
#include "support/document_builder.h"

#include <cstring>
#include <stdexcept>

namespace cssfilter::testing {

namespace {
// Only grows, with zeros, and never shortens: a write below the current end leaves the size alone.
void ensure(ByteVector& bytes, std::size_t end) {
  if (bytes.size() < end) bytes.resize(end, 0);
}
}  // namespace

void putU8(ByteVector& bytes, std::size_t offset, std::uint8_t value) {
  ensure(bytes, offset + 1);
  bytes[offset] = value;
}
void putU16(ByteVector& bytes, std::size_t offset, std::uint16_t value) {
  ensure(bytes, offset + 2);
  bytes[offset] = static_cast<std::uint8_t>(value);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}
void putU32(ByteVector& bytes, std::size_t offset, std::uint32_t value) {
  ensure(bytes, offset + 4);
  // The lowest byte goes first, so 0x40000000 is stored as 00 00 00 40.
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t getU16(const ByteVector& bytes, std::size_t offset) {
  // Reading does not grow the block as writing does; a value that would reach past the end throws
  // instead.
  if (offset + 2 > bytes.size()) throw std::out_of_range("getU16");
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}
std::uint32_t getU32(const ByteVector& bytes, std::size_t offset) {
  if (offset + 4 > bytes.size()) throw std::out_of_range("getU32");
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[offset + i];
  return v;
}

// Each name unit becomes two bytes, low byte first, followed by a two-byte terminator, so "h1"
// takes 6 bytes. Name and fixed part stay separate until bytes(), which is why the setters can
// address the fixed part by record offset. Those offsets must stay below kFixedSize, because a
// write beyond it would lengthen the fixed part and shift the name.
RecordBuilder::RecordBuilder(std::u16string_view name, std::uint16_t kind) : fixed_(kFixedSize, 0) {
  for (char16_t unit : name) {
    name_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    name_.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  name_.push_back(0);
  name_.push_back(0);
  putU16(fixed_, 4, kind);
  putU32(fixed_, 142, 0x40000000);
  putU32(fixed_, 146, 0x50000000);
  putU16(fixed_, 212, 1);
}

RecordBuilder& RecordBuilder::u8(std::size_t offset, std::uint8_t value) {
  putU8(fixed_, offset, value);
  return *this;
}
RecordBuilder& RecordBuilder::u16(std::size_t offset, std::uint16_t value) {
  putU16(fixed_, offset, value);
  return *this;
}
RecordBuilder& RecordBuilder::i16(std::size_t offset, std::int16_t value) {
  return u16(offset, static_cast<std::uint16_t>(value));
}
RecordBuilder& RecordBuilder::u32(std::size_t offset, std::uint32_t value) {
  putU32(fixed_, offset, value);
  return *this;
}

RecordBuilder& RecordBuilder::face(std::string_view ansi) {
  // All 32 slots are written, so a shorter name fully replaces a longer one set before. A name of
  // 32 or more characters fills the field and leaves no terminating zero.
  for (std::size_t i = 0; i < 32; ++i) fixed_[28 + i] = i < ansi.size() ? static_cast<std::uint8_t>(ansi[i]) : 0;
  for (std::size_t i = 0; i < 32; ++i) {
    const std::uint8_t c = i < ansi.size() ? static_cast<std::uint8_t>(ansi[i]) : 0;
    putU16(fixed_, 76 + 2 * i, c);  // Latin-1 subset is enough for tests
  }
  return *this;
}

RecordBuilder& RecordBuilder::rawName(const ByteVector& bytes, std::uint16_t nameLength) {
  name_ = bytes;
  nameLength_ = nameLength;
  return *this;
}

RecordBuilder& RecordBuilder::nameLength(std::uint16_t value) {
  nameLength_ = value;
  return *this;
}

RecordBuilder& RecordBuilder::tail(const ByteVector& bytes) {
  // Repeated calls add up, so several sub-records can be appended one after another.
  tail_.insert(tail_.end(), bytes.begin(), bytes.end());
  return *this;
}

RecordBuilder& RecordBuilder::lengthOverride(std::uint32_t value) {
  length_ = value;
  return *this;
}

// Joins the three parts and fills in both length fields last, when the sizes are known. For the
// name "h1" without a tail the name length is 6 and the record length 274 + 6 = 280. An override
// changes only the stored number, not the bytes that follow.
ByteVector RecordBuilder::bytes() const {
  ByteVector out = fixed_;
  out.insert(out.end(), name_.begin(), name_.end());
  out.insert(out.end(), tail_.begin(), tail_.end());
  putU16(out, 246, nameLength_ ? *nameLength_ : static_cast<std::uint16_t>(name_.size()));
  putU32(out, 0, length_ ? *length_ : static_cast<std::uint32_t>(out.size()));
  return out;
}

DocumentBuilder::DocumentBuilder() = default;

DocumentBuilder& DocumentBuilder::version(std::uint16_t value) {
  version_ = value;
  return *this;
}
DocumentBuilder& DocumentBuilder::namedSections(std::size_t count) {
  namedSections_ = count;
  return *this;
}
DocumentBuilder& DocumentBuilder::sectionTag(std::size_t index, std::uint32_t tag) {
  // Tags are searched in the order they were added and the last match wins, so a second call for
  // the same index replaces the first.
  tags_.emplace_back(index, tag);
  return *this;
}
DocumentBuilder& DocumentBuilder::fixedEntries(std::size_t count, std::uint32_t payload) {
  fixedEntries_ = count;
  fixedPayload_ = payload;
  return *this;
}
DocumentBuilder& DocumentBuilder::namedSectionCountField(std::uint16_t value) {
  namedCountField_ = value;
  return *this;
}
DocumentBuilder& DocumentBuilder::firstSectionOffsetField(std::uint32_t value) {
  firstOffsetField_ = value;
  return *this;
}
DocumentBuilder& DocumentBuilder::sectionCheck(std::uint32_t value) {
  check_ = value;
  return *this;
}
DocumentBuilder& DocumentBuilder::sectionLengths(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
  lengthA_ = a;
  lengthB_ = b;
  lengthC_ = c;
  return *this;
}
DocumentBuilder& DocumentBuilder::recordCountField(std::uint16_t value) {
  recordCountField_ = value;
  return *this;
}
DocumentBuilder& DocumentBuilder::add(const RecordBuilder& record) {
  // The record is serialized here, so later changes to the builder passed in do not reach the
  // document.
  records_.push_back(record.bytes());
  return *this;
}

// Walks through the block with pos as the end of what is laid out so far. With the defaults the
// header takes 14 bytes and the one named section 4 + 16 + 4 + 6 = 30, so the style section starts
// at 44 and its records at 44 + 42 = 86.
ByteVector DocumentBuilder::bytes() const {
  ByteVector out(14, 0);
  putU16(out, 0, version_);
  std::size_t pos = 14;
  if (fixedEntries_ != 0) {
    // Fixed-form entries: 36 bytes plus the byte count stored at offset 22.
    putU16(out, 2, 1);
    putU32(out, 4, 14);
    putU16(out, 8, static_cast<std::uint16_t>(fixedEntries_));
    putU32(out, 10, 14);
    for (std::size_t i = 0; i < fixedEntries_; ++i) {
      putU32(out, pos + 22, fixedPayload_);
      pos += 36 + fixedPayload_;
      out.resize(pos, 0);
    }
  } else {
    putU16(out, 2, static_cast<std::uint16_t>(namedSections_));
    putU32(out, 4, 14);
    static const char16_t kName[] = u"Section";
    for (std::size_t i = 0; i < namedSections_; ++i) {
      std::uint32_t tag = (2u << 16) | 7u;
      for (const auto& [index, value] : tags_)
        if (index == i) tag = value;
      putU32(out, pos, tag);
      pos += 4;
      // The low half of the tag is one less than the number of name units: the default 7 gives 8
      // units, the seven letters of kName and one 'x'.
      const std::size_t units = (tag & 0xFFFFu) + 1;
      for (std::size_t u = 0; u < units; ++u) putU16(out, pos + 2 * u, u < 7 ? kName[u] : u'x');
      pos += 2 * units;
      putU32(out, pos, 6);  // six bytes of section data
      pos += 4 + 6;
      out.resize(pos, 0);
    }
  }
  // Applied after the layout, so a false count or offset in the header does not move the bytes it
  // describes.
  if (namedCountField_) putU16(out, 2, *namedCountField_);
  if (firstOffsetField_) putU32(out, 4, *firstOffsetField_);

  const std::size_t section = pos;
  out.resize(section + 8 + lengthA_ + lengthB_ + lengthC_, 0);
  putU32(out, section + 4, check_);
  putU16(out, section + 8, lengthA_);
  putU16(out, section + 36, lengthB_);
  putU16(out, section + 38, lengthC_);
  putU16(out, section + 40,
         recordCountField_ ? *recordCountField_ : static_cast<std::uint16_t>(records_.size()));
  pos = section + 8 + lengthA_ + lengthB_ + lengthC_;
  // With a small lengthA_ the field writes above run past the section and grow the buffer. For
  // lengths 20, 0, 0 the section ends at 28 while the count was written at 40; cutting back to pos
  // keeps the records directly behind the declared lengths.
  out.resize(pos);
  for (const ByteVector& record : records_) out.insert(out.end(), record.begin(), record.end());
  // Trailing data of the host's block after the style records.
  out.resize(out.size() + 8, 0);
  return out;
}

// The caller owns the returned block and frees it with GlobalFree.
HGLOBAL toGlobal(const ByteVector& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == nullptr) throw std::bad_alloc();
  if (!bytes.empty()) {
    void* p = GlobalLock(block);
    if (p == nullptr) throw std::bad_alloc();
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
  }
  return block;
}

// Copies the content and leaves the block itself with the caller.
ByteVector fromGlobal(HGLOBAL block) {
  const std::size_t size = GlobalSize(block);
  ByteVector out(size);
  if (size != 0) {
    const void* p = GlobalLock(block);
    if (p == nullptr) throw std::runtime_error("GlobalLock failed");
    std::memcpy(out.data(), p, size);
    GlobalUnlock(block);
  }
  return out;
}

std::string textOfGlobal(HGLOBAL block) {
  const ByteVector bytes = fromGlobal(block);
  // Only the last byte is checked and removed, so zero bytes within the text remain in the result.
  if (bytes.empty() || bytes.back() != 0) throw std::runtime_error("text block without final zero byte");
  return std::string(bytes.begin(), bytes.end() - 1);
}

}  // namespace cssfilter::testing
