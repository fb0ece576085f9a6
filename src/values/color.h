// Colour names, system colours, and colour text -> COLORREF number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace cssfilter {

// A COLORREF-layout number (0x00bbggrr), or kNotAColor.
using ColorNumber = std::int32_t;
inline constexpr ColorNumber kNotAColor = -1;

// Colour name (lower case) -> colour text ("#rrggbb", lower-case digits):
// 147 named colours and 26 system colours, the latter read when the library
// is loaded.  Read-only after load.
const std::map<std::string, std::string>& colorTable();

// "#rrggbb" of the current value of system colour `index`.
std::string sysColorText(int index);

// Whether a word counts as a colour for the parser: a name, "#rgb",
// "#rrggbb", any word that begins with "rgb", or an hsl() colour.  Removes trailing
// whitespace from the word and may lower its letters.
bool isColorValue(std::string& word);
// The same for a word with no capital letters (which it would lower).
bool isLoweredColorValue(std::string& word);

// What a colour text says: its colour number (kNotAColor when it is none),
// the alpha of a colour function (1 otherwise), and whether a component lay
// outside its range and was clamped to it.
struct ColorReading {
  ColorNumber color = kNotAColor;
  double alpha = 1;
  bool clamped = false;
};

// Reads colour text: "#rgb", "#rrggbb", a colour name, rgb()/rgba() and
// hsl()/hsla() with commas or spaces and an optional alpha.  The function
// names and the names are compared without regard to letter case; trailing
// whitespace is ignored, leading whitespace is not.
ColorReading readColor(std::string_view text);

// Whether readColor reads `text` as a colour of alpha 0.
bool isTransparentColor(std::string_view text);

// The colour number of a colour text, or -1 (readColor without the alpha).
// A null text gives -1; the text is not changed.
ColorNumber parseColor(const char* text);

// Whether `word` opens with "rgb(", "rgba(", "hsl(" or "hsla(" in any case.
bool isColorFunction(std::string_view word);

// Removes the trailing run of whitespace (isspace in the C locale).
void trimRight(std::string& text);

}  // namespace cssfilter
