// One host style record -> its CSS declarations, in a fixed order, with
// lengths in points or pixels and colours as "#RRGGBB".
//
// Nothing here allocates: values are built in small fixed buffers and handed
// to a DeclarationSink as views that live for the duration of the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "css/vocabulary_ids.h"
#include "host/byte_io.h"
#include "host/status.h"

namespace cssfilter {

// A text of at most `Capacity` bytes kept in place.  Every text the export
// builds with it has a known upper bound below the capacity; going past it
// anyway is a defect of ours and throws ConversionFailed.
template <std::size_t Capacity>
class FixedText {
 public:
  static constexpr std::size_t kCapacity = Capacity;

  void append(std::string_view piece) {
    if (piece.size() > Capacity - size_) fail(ConversionFailed);
    if (!piece.empty()) std::memcpy(bytes_ + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  void append(char c) {
    if (size_ == Capacity) fail(ConversionFailed);
    bytes_[size_++] = c;
  }
  void clear() { size_ = 0; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const char* data() const { return bytes_; }
  std::string_view view() const { return std::string_view(bytes_, size_); }

 private:
  char bytes_[Capacity];
  std::size_t size_ = 0;
};

// Room for every declaration value: the longest is a four-value side
// pattern of points (4 x 9 bytes and 3 spaces).
using ValueText = FixedText<128>;

// Twips as points (twips / 20): the exact value, at most two decimals, no
// trailing zeros, no decimal point for whole numbers: 230 -> "11.5",
// -65 -> "-3.25", 1 -> "0.05".  Exact for every 16-bit field.
void appendNumber(ValueText& out, std::int32_t twips);

// A decimal integer without leading zeros.
void appendInteger(ValueText& out, std::int64_t value);

// "#RRGGBB" in upper-case hexadecimal from a COLORREF (0x00bbggrr); the top
// byte is ignored.
void appendColor(ValueText& out, std::uint32_t color);

// The values of "border-width" or "padding" for the border side bits
// (1 left, 2 right, 4 top, 8 bottom): a set side takes `width`, a clear one
// 0, each followed by `unit`, in the shortest of the one- to four-value
// forms that the side bits allow.  `sides` must have at least one side bit.
void appendSidePattern(ValueText& out, std::uint16_t sides, std::string_view width, std::string_view unit);

// Receives the declarations of one record, in order.  The value is only
// valid during the call.
class DeclarationSink {
 public:
  virtual void add(PropertyId property, std::string_view value) = 0;

 protected:
  ~DeclarationSink() = default;
};

// Hands the declarations of `record` (already reduced against its base) to
// `out`: the paragraph group for a paragraph style, "display: inline" for a
// character style, then the character group for a paragraph style or for
// any style whose character flags are not 0.  A paragraph style is written
// in full, so that the import gives every field back: "display: block" when
// it has a border, widow control as it is ("1" for none), the first-line
// indent, and the border in points.  A character style states only the
// attributes whose character flag bit is set.  A weight other than 400 and
// 700 is written as its number (1 to 1000).  A face enclosed in quotes
// (either kind, not necessarily matching) is given without them.
void recordDeclarations(Bytes record, bool isBodyStyle, DeclarationSink& out);

}  // namespace cssfilter
