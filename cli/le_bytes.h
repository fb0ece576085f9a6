// Little-endian reads and writes at a byte offset, always bounds-checked,
// through the library's helpers (host/byte_io.h); what the tool adds is the
// wording of a field that lies outside its structure.
//
// The host blocks are packed and little-endian with fields at odd offsets;
// the tool reads them from files it did not write, so every access goes
// through these helpers and nothing casts a struct over the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/byte_io.h"

namespace cssfilter_cli {

// A block (or a part of one) that does not hold together: an offset or length
// that points outside it, a record shorter than its own fixed part, ...
struct MalformedBlock : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using ByteSpan = std::span<const std::uint8_t>;

using cssfilter::fits;

// Read-only view with checked loads; `what` names the structure in messages.
class ByteReader {
 public:
  ByteReader(ByteSpan bytes, std::string what) : bytes_(bytes), what_(std::move(what)) {}

  std::size_t size() const { return bytes_.size(); }
  ByteSpan bytes() const { return bytes_; }
  const std::string &what() const { return what_; }
  bool fits(std::size_t offset, std::size_t width) const { return cssfilter::fits(bytes_.size(), offset, width); }

  void require(std::size_t offset, std::size_t width, const char *field) const {
    if (!fits(offset, width))
      throw MalformedBlock(what_ + ": " + field + " (" + std::to_string(width) + " bytes at offset " +
                           std::to_string(offset) + ") lies outside its " + std::to_string(size()) +
                           " bytes");
  }
  std::uint8_t u8(std::size_t offset, const char *field = "field") const {
    require(offset, 1, field);
    return cssfilter::loadU8(bytes_, offset);
  }
  std::uint16_t u16(std::size_t offset, const char *field = "field") const {
    require(offset, 2, field);
    return cssfilter::loadU16(bytes_, offset);
  }
  std::int16_t i16(std::size_t offset, const char *field = "field") const {
    return static_cast<std::int16_t>(u16(offset, field));
  }
  std::uint32_t u32(std::size_t offset, const char *field = "field") const {
    require(offset, 4, field);
    return cssfilter::loadU32(bytes_, offset);
  }
  std::int32_t i32(std::size_t offset, const char *field = "field") const {
    return static_cast<std::int32_t>(u32(offset, field));
  }
  // The `length` bytes at `offset`, as a reader of their own.
  ByteReader sub(std::size_t offset, std::size_t length, std::string what) const {
    require(offset, length, "part");
    return ByteReader(bytes_.subspan(offset, length), std::move(what));
  }

 private:
  ByteSpan bytes_;
  std::string what_;
};

// Stores into a buffer the tool builds itself; an offset outside it is a
// defect of the tool, hence logic_error.
inline void requireStore(const std::vector<std::uint8_t> &b, std::size_t offset, std::size_t width) {
  if (!fits(b.size(), offset, width)) throw std::logic_error("store outside the buffer being built");
}
inline void putU8(std::vector<std::uint8_t> &b, std::size_t offset, std::uint8_t v) {
  requireStore(b, offset, 1);
  cssfilter::storeU8(b, offset, v);
}
inline void putU16(std::vector<std::uint8_t> &b, std::size_t offset, std::uint16_t v) {
  requireStore(b, offset, 2);
  cssfilter::storeU16(b, offset, v);
}
inline void putI16(std::vector<std::uint8_t> &b, std::size_t offset, std::int16_t v) {
  putU16(b, offset, static_cast<std::uint16_t>(v));
}
inline void putU32(std::vector<std::uint8_t> &b, std::size_t offset, std::uint32_t v) {
  requireStore(b, offset, 4);
  cssfilter::storeU32(b, offset, v);
}
inline void appendU16(std::vector<std::uint8_t> &b, std::uint16_t v) {
  b.resize(b.size() + 2);
  putU16(b, b.size() - 2, v);
}
inline void appendU32(std::vector<std::uint8_t> &b, std::uint32_t v) {
  b.resize(b.size() + 4);
  putU32(b, b.size() - 4, v);
}

}  // namespace cssfilter_cli
