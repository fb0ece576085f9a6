// Colour names, system colours, and colour text -> COLORREF number.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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

// Whether a word counts as a colour for the parser.  Removes trailing
// whitespace from the word and may lower its letters.
bool isColorValue(std::string& word);

// The colour number of a colour text (hex forms, names, rgb()), or -1.
// A null text gives -1; the text is not changed.
ColorNumber parseColor(const char* text);

// Removes the trailing run of whitespace (isspace in the C locale).
void trimRight(std::string& text);

}  // namespace cssfilter
