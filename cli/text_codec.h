// Text conversions at the tool's edges: the terminal and JSON speak UTF-8,
// the host records hold UTF-16LE names and ANSI (Windows-1252) face names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cssfilter_cli {

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
// UTF-8 to UTF-16 code units; malformed UTF-8 bytes become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);
// Windows-1252 bytes to UTF-8 (the five unassigned bytes map to the C1
// controls of the same value, as the system's own conversion does).
std::string ansiToUtf8(std::string_view text);
// UTF-8 to Windows-1252; characters the code page lacks become '?', as the
// system's own conversion writes its default character.
std::string utf8ToAnsi(std::string_view text);

}  // namespace cssfilter_cli

namespace cssfilter_cli {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or values past U+10FFFF).
bool isValidUtf8(std::string_view text);
// True when some byte is 0x80 or above.
bool hasNonAscii(std::string_view text);
// How many terminal columns the UTF-8 text takes: one per character.
std::size_t displayWidth(std::string_view text);

}  // namespace cssfilter_cli
