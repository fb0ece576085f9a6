// The export's rules -> CSS text, through the export context's text buffer.
#pragma once

#include <string>
#include <string_view>

namespace cssfilter {

class ExportContext;
class Stylesheet;

// The body of a single-quoted CSS string holding `text`: a single quote
// becomes \' and a backslash \\; a control character (0x00-0x1F, 0x7F)
// becomes its lower-case hexadecimal escape followed by one space ("\a ").
// Every other byte is kept as it is.
std::string cssStringBody(std::string_view text);

// Appends every rule of `stylesheet`, in order, to the context's buffer:
//   selector {CR LF TAB property: value; ... CR LF } CR LF
// with "font-family" values as single-quoted strings.  Flushes after a rule
// end whenever 6000 or more bytes are pending; what is left stays pending
// for the caller's last flush.
void writeStylesheet(ExportContext& context, const Stylesheet& stylesheet);

}  // namespace cssfilter
