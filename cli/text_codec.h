// Text conversions at the tool's edges: the terminal and JSON speak UTF-8,
// the host records hold UTF-16LE names and ANSI (Windows-1252) face names.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cssfilter_cli {

// The ANSI code page of the platform the filter runs on here, in words.
inline constexpr const char *kFilterCodePage = "Windows-1252";

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view text);
// One character in UTF-8.
std::string utf8Of(char32_t character);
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

namespace cssfilter_cli {

using Bytes = std::vector<std::uint8_t>;

// ---- encodings, through iconv ------------------------------------------------

// Text that is not valid in its encoding, or cannot be written in the one
// asked for; the message says where (and names no file).
struct EncodingError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether iconv knows `name`, in any letter case and under any of its
// aliases ("UTF-8", "utf8", "latin1", "windows-1252", "UTF-16LE", ...).
bool knownEncoding(const std::string &name);
// Whether `name` is the filter's own code page, Windows-1252 ("cp1252",
// "windows-1252", "ms-ansi" in any letter case, with or without "-" or "_").
bool isFilterCodePage(const std::string &name);
// Whether `name` is UTF-8 ("utf-8", "UTF8", ...).
bool isUtf8Name(const std::string &name);

// How a CSS file's bytes are read.  Automatically (no name): UTF-16 with a
// byte-order mark (either order) goes to the filter as it is; UTF-16
// without one, told by the zero bytes at alternate positions that ASCII
// text has in it, gets its mark and goes over so; a UTF-8 byte-order mark,
// or valid UTF-8 holding non-ASCII characters, is decoded and handed over
// as UTF-16LE with a byte-order mark, so that the filter maps the
// characters through its code page; anything else is Windows-1252 and goes
// over as it is.  Named: the filter's code page goes over as it is; any
// other encoding iconv knows is decoded and handed over as UTF-16LE (a
// byte-order mark at the start is left out), and a byte that is not valid
// in it is an EncodingError that gives its offset.
struct InputEncoding {
  std::string name;  // empty: automatic
};

// The import text for the filter: the (converted) bytes followed by a
// terminating zero character of either width (after a padding byte when the
// length is odd).
Bytes importText(std::span<const std::uint8_t> fileBytes, const InputEncoding &encoding = {});
// The same, reusing the file's buffer where the bytes go over as they are
// (and releasing it before the UTF-16 text is built).
Bytes importText(Bytes &&fileBytes, const InputEncoding &encoding = {});

// Which byte order UTF-16 text without a byte-order mark has, told by its
// zero bytes (ASCII characters have one, at alternate positions): 'L', 'B',
// or 0 when the bytes do not look so.
char unmarkedUtf16Order(std::span<const std::uint8_t> bytes);

// Text of the filter's code page (Windows-1252) in the encoding `name`: UTF-8
// by our own table, any other through iconv.  A character the encoding
// lacks is an EncodingError that names it and its line.
Bytes fromFilterCodePage(std::string_view ansi, const std::string &name);

}  // namespace cssfilter_cli
