// Font face names: generic CSS font families -> concrete face names, and the
// CSS escapes a face name may be written with.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace cssfilter {

// The generic family keywords, in the order of the faces they become:
// serif, sans-serif, cursive, fantasy, monospace.
extern const std::array<const char*, 5> genericFamilyNames;

// The face for a generic family keyword (exact, case-sensitive key:
// "serif", "sans-serif", "cursive", "fantasy", "monospace"), or null.
const char* genericFontFor(std::string_view family);

// The position of the first `c` at or after `from` that is not escaped by a
// backslash, or npos.  A backslash escapes the one byte after it.
std::size_t findUnescaped(std::string_view text, char c, std::size_t from = 0);

// `text` with its CSS escapes decoded: a backslash and 1 to 6 hexadecimal
// digits (and one whitespace byte after them) stand for that code point in
// the ANSI code page; a backslash and any other byte for that byte; a
// backslash at the end for nothing.  A code point the code page lacks
// becomes "?"; 0, a surrogate and anything above U+10FFFF are U+FFFD, which
// becomes "?" as well.
std::string decodeEscapes(std::string_view text);
// The same into `out` (replaced), reusing its storage.
void decodeEscapes(std::string_view text, std::string& out);

}  // namespace cssfilter
