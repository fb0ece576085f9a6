// One host style record -> its CSS declarations, in a fixed order, with
// lengths in points or pixels and colours as "#RRGGBB".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filter/byte_io.h"

namespace cssfilter {

class ExportContext;
class DeclarationList;

// Twips as points (twips / 20): the exact value, at most two decimals, no
// trailing zeros, no decimal point for whole numbers: 230 -> "11.5",
// -65 -> "-3.25", 1 -> "0.05".  Exact for every 16-bit field.
std::string formatNumber(std::int32_t twips);

// A decimal integer without leading zeros.
std::string formatInteger(std::int64_t value);

// twips * pixelsPerInch / 1440, rounded to the nearest whole number with
// halves away from zero.
std::int64_t twipsToPixels(std::int32_t twips, int pixelsPerInch);

// "#RRGGBB" in upper-case hexadecimal from a COLORREF (0x00bbggrr); the top
// byte is ignored.
std::string colorText(std::uint32_t color);

// The values of "border-width" or "padding" for the border side bits
// (1 left, 2 right, 4 top, 8 bottom): a set side takes `width`, a clear one
// 0, each followed by `unit`, in the shortest of the one- to four-value
// forms that the side bits allow.  `sides` must have at least one side bit.
std::string sidePattern(std::uint16_t sides, std::string_view width, std::string_view unit);

// Appends the declarations of `record` (already reduced against its base) to
// `declarations`: the paragraph group for a paragraph style, then the
// character group for a paragraph style or for any style whose character
// flags are not 0.  A paragraph style is written in full; a character style
// only for the attributes whose character flag bit is set.
void recordDeclarations(const ExportContext& context, Bytes record, bool isBodyStyle,
                        DeclarationList& declarations);

}  // namespace cssfilter
