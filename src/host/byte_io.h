// Little-endian loads and stores at a byte offset, with a bounds check.
//
// Host blocks are packed and little-endian with fields at odd offsets, so
// every field is read and written through these helpers; nothing casts a
// struct over host memory.  A load outside the range throws BadInput (the
// data came from outside); a store outside the range is a defect of ours and
// throws ConversionFailed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "host/status.h"

namespace cssfilter {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

// True when [offset, offset + width) lies inside a range of `size` bytes.
constexpr bool fits(std::size_t size, std::size_t offset, std::size_t width) {
  return offset <= size && width <= size - offset;
}

inline void requireInside(Bytes bytes, std::size_t offset, std::size_t width) {
  if (!fits(bytes.size(), offset, width)) fail(BadInput);
}

inline std::uint8_t loadU8(Bytes b, std::size_t off) {
  requireInside(b, off, 1);
  return b[off];
}
inline std::uint16_t loadU16(Bytes b, std::size_t off) {
  requireInside(b, off, 2);
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
inline std::int16_t loadI16(Bytes b, std::size_t off) {
  return static_cast<std::int16_t>(loadU16(b, off));
}
inline std::uint32_t loadU32(Bytes b, std::size_t off) {
  requireInside(b, off, 4);
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) |
         (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::int32_t loadI32(Bytes b, std::size_t off) {
  return static_cast<std::int32_t>(loadU32(b, off));
}

inline void requireInside(MutableBytes bytes, std::size_t offset, std::size_t width) {
  if (!fits(bytes.size(), offset, width)) fail(ConversionFailed);
}
inline void storeU8(MutableBytes b, std::size_t off, std::uint8_t v) {
  requireInside(b, off, 1);
  b[off] = v;
}
inline void storeU16(MutableBytes b, std::size_t off, std::uint16_t v) {
  requireInside(b, off, 2);
  b[off] = static_cast<std::uint8_t>(v);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void storeI16(MutableBytes b, std::size_t off, std::int16_t v) {
  storeU16(b, off, static_cast<std::uint16_t>(v));
}
inline void storeU32(MutableBytes b, std::size_t off, std::uint32_t v) {
  requireInside(b, off, 4);
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void storeI32(MutableBytes b, std::size_t off, std::int32_t v) {
  storeU32(b, off, static_cast<std::uint32_t>(v));
}
inline void storeBytes(MutableBytes b, std::size_t off, const void* data, std::size_t n) {
  requireInside(b, off, n);
  if (n != 0) std::memcpy(b.data() + off, data, n);
}
inline void fillBytes(MutableBytes b, std::size_t off, std::uint8_t value, std::size_t n) {
  requireInside(b, off, n);
  if (n != 0) std::memset(b.data() + off, value, n);
}

}  // namespace cssfilter
