// The export's rules -> CSS text, through the export context's text buffer.
#pragma once

#include <string>
#include <string_view>

#include "export/record_declarations.h"

namespace cssfilter {

class ExportContext;

// A declaration line: CR LF, TAB, the property name, ": ", the value (a face
// as a quoted, escaped string) and ";".  The longest name with the longest
// value, an escaped 32-byte face, fits.
using LineText = FixedText<192>;

// Appends the body of a single-quoted CSS string holding the font face
// `text`, in which no reader can see structure: ASCII letters, digits,
// space, "-", "." and the code page's bytes 0x80-0xFF stay as they are;
// every other byte, and a space at either end (which a reader of family
// names trims), becomes its lower-case hexadecimal escape followed by one
// space (";" is "\3b ", "'" is "\27 ", "_" is "\5f ").  Quotes, backslashes,
// separators, braces and comment marks are therefore never written as
// themselves.
template <std::size_t Capacity>
void appendEscapedFace(FixedText<Capacity>& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    const bool inner = i != 0 && i + 1 != text.size();
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || (byte == ' ' && inner) || byte == '-' || byte == '.' ||
                       byte >= 0x80;
    if (plain) {
      out.append(c);
      continue;
    }
    out.append('\\');
    if (byte >= 0x10) out.append(kHex[byte >> 4]);
    out.append(kHex[byte & 0xF]);
    out.append(' ');
  }
}

// Writes rules one after another into the context's buffer:
//   selector {CR LF TAB property: value; ... CR LF } CR LF
// with "font-family" values as single-quoted, escaped strings.  The head,
// each declaration line and the rule end are pieces of their own for the
// buffer; after a rule end the buffer is flushed whenever 6000 or more bytes
// are pending, and what is left stays pending for the caller's last flush.
class RuleWriter final : public DeclarationSink {
 public:
  explicit RuleWriter(ExportContext& context) : context_(context) {}

  // Starts a rule of `selector`.  Its head is written with its first
  // declaration: a rule without declarations writes nothing.
  void begin(std::string_view selector);
  void add(PropertyId property, std::string_view value) override;
  // Ends the rule begun last; true when it had declarations and was written.
  bool end();

 private:
  // Writes the rule's head before its first declaration.
  void writeHead();

  ExportContext& context_;
  std::string head_;  // "selector {", reused from rule to rule
  bool headWritten_ = false;
};

}  // namespace cssfilter
