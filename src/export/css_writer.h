// The export's rules -> CSS text, through the export context's text buffer.
#pragma once

#include <string>
#include <string_view>

namespace cssfilter {

class ExportContext;
class Stylesheet;

// The body of a single-quoted CSS string holding the font face `text`, in
// which no reader can see structure: ASCII letters, digits, space, "-", "."
// and the code page's bytes 0x80-0xFF stay as they are; every other byte
// becomes its lower-case hexadecimal escape followed by one space (";" is
// "\3b ", "'" is "\27 ", "_" is "\5f ").  Quotes, backslashes, separators,
// braces and comment marks are therefore never written as themselves.
std::string escapedFace(std::string_view text);

// Appends every rule of `stylesheet`, in order, to the context's buffer:
//   selector {CR LF TAB property: value; ... CR LF } CR LF
// with "font-family" values as single-quoted strings.  Flushes after a rule
// end whenever 6000 or more bytes are pending; what is left stays pending
// for the caller's last flush.
void writeStylesheet(ExportContext& context, const Stylesheet& stylesheet);

}  // namespace cssfilter
