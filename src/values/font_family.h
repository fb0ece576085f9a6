// Generic CSS font families -> concrete face names.
#pragma once

#include <string_view>

namespace cssfilter {

// The face for a generic family keyword (exact, case-sensitive key:
// "serif", "sans-serif", "cursive", "fantasy", "monospace"), or null.
const char* genericFontFor(std::string_view family);

}  // namespace cssfilter
