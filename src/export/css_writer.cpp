/*
 * Builds the text of CSS rules in the export context's buffer from begin, add and end calls, made
 * in that order for each rule. A rule's head is held back until its first declaration arrives, so
 * a rule without one leaves no trace. Font faces are escaped in a small line of their own first,
 * while other values are copied straight into the buffer.
 */
#include "export/css_writer.h"

#include <array>
#include <cstring>
#include <string>

#include "css/properties.h"
#include "export/export_context.h"
#include "host/status.h"

namespace cssfilter {

namespace {

// "CR LF TAB name: " for every property id (empty for ids without a name),
// built once.
struct LinePrefixes {
  LinePrefixes() {
    for (int id = 1; id <= kPropertyCount; ++id) {
      if (const char* name = propertyNameFromId(id)) {
        prefixes[static_cast<std::size_t>(id)] = std::string("\r\n\t") + name + ": ";
      }
    }
  }
  std::array<std::string, kPropertyCount + 1> prefixes;
};

std::string_view linePrefix(PropertyId property) {
  static const LinePrefixes table;
  // The export makes only known ids.
  if (property <= 0 || property > kPropertyCount) fail(ConversionFailed);
  const std::string& prefix = table.prefixes[static_cast<std::size_t>(property)];
  if (prefix.empty()) fail(ConversionFailed);
  return prefix;
}

}  // namespace

void RuleWriter::begin(std::string_view selector) {
  head_.assign(selector);
  head_ += " {";
  headWritten_ = false;
}

void RuleWriter::add(PropertyId property, std::string_view value) {
  const std::string_view prefix = linePrefix(property);
  if (property == prop::FontFamily) {
    LineText line;
    line.append(prefix);
    line.append('\'');
    appendEscapedFace(line, value);
    line.append('\'');
    line.append(';');
    writeHead();
    context_.appendText(line.data(), line.size());
    return;
  }
  // Any other line goes straight into the buffer, as one piece.
  const std::size_t length = prefix.size() + value.size() + 1;
  // The limit is far below the buffer size, so after a flush the line is sure to fit.
  if (length > LineText::kCapacity) fail(ConversionFailed);
  writeHead();
  // The head must be in the buffer before this test, since it uses up room too. With 7990 bytes
  // pending, a 20-byte line finds 10 free and forces a flush, which sets pending to 0; the write
  // position is therefore taken only afterwards.
  if (length > ExportContext::kBufferSize - context_.pending) context_.flushOutput();
  char* out = context_.buffer.data() + context_.pending;
  std::memcpy(out, prefix.data(), prefix.size());
  if (!value.empty()) std::memcpy(out + prefix.size(), value.data(), value.size());
  out[length - 1] = ';';
  context_.pending += static_cast<std::uint32_t>(length);
}

void RuleWriter::writeHead() {
  if (headWritten_) return;
  context_.appendText(head_.data(), head_.size());
  headWritten_ = true;
}

bool RuleWriter::end() {
  if (!headWritten_) return false;
  // Cleared here, so a second call without a new declaration writes nothing.
  headWritten_ = false;
  static constexpr std::string_view kRuleEnd = "\r\n}\r\n";
  context_.appendText(kRuleEnd.data(), kRuleEnd.size());
  if (context_.pending >= ExportContext::kFlushThreshold) context_.flushOutput();
  return true;
}

}  // namespace cssfilter
