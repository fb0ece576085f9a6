// Number conversions shared by the import mapping.
//
// Record fields are 16 bits wide and sub-record values 32 bits; CSS numbers
// are doubles of any size.  Converting a double outside the target range is
// undefined, so values are clamped first.  A length stored in a 16-bit field
// saturates at the field's range instead of wrapping, so that a huge indent
// never turns into one of the opposite sign.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace cssfilter {

// `number` truncated toward zero and clamped to the int32 range; NaN gives 0.
inline std::int32_t truncateToInt32(double number) {
  if (std::isnan(number)) return 0;
  if (number >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (number <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(number);
}

// The low 16 bits of `value` (for bit sets).
inline std::uint16_t low16(std::int64_t value) {
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu);
}

// The 16 bits of `value` clamped to [low, high], by default the signed
// 16-bit range.
inline std::uint16_t saturate16(std::int64_t value, std::int64_t low = -32768,
                                std::int64_t high = 32767) {
  return low16(value < low ? low : value > high ? high : value);
}

// The range of a length field that holds no negative values.
inline constexpr std::int64_t kMaxField16 = 32767;

}  // namespace cssfilter
