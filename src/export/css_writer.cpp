#include "export/css_writer.h"

#include "css/properties.h"
#include "css/stylesheet.h"
#include "filter/export_context.h"
#include "filter/filter_error.h"

namespace cssfilter {

namespace {

void append(ExportContext& context, const std::string& piece) {
  context.appendText(piece.data(), piece.size());
}

}  // namespace

std::string escapedFace(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string body;
  body.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == ' ' || byte == '-' || byte == '.' || byte >= 0x80;
    if (plain) {
      body += c;
      continue;
    }
    body += '\\';
    if (byte >= 0x10) body += kHex[byte >> 4];
    body += kHex[byte & 0xF];
    body += ' ';
  }
  return body;
}

void writeStylesheet(ExportContext& context, const Stylesheet& stylesheet) {
  for (const std::unique_ptr<Rule>& rule : stylesheet.rules()) {
    const SelectorList& selectors = rule->selectors();
    std::string piece = selectors.empty() || selectors[0] == nullptr ? std::string() : selectors[0]->name();
    piece += " {";
    append(context, piece);

    for (const std::unique_ptr<Declaration>& declaration : rule->declarations()) {
      const char* property = propertyNameFromId(declaration->propertyId());
      if (property == nullptr) fail(ConversionFailed);  // the export makes only known ids
      piece = "\r\n\t";
      piece += property;
      piece += ": ";
      if (declaration->propertyId() == prop::FontFamily) {
        piece += '\'';
        piece += escapedFace(declaration->value());
        piece += '\'';
      } else {
        piece += declaration->value();
      }
      piece += ';';
      append(context, piece);
    }

    append(context, "\r\n}\r\n");
    if (context.pending >= ExportContext::kFlushThreshold) context.flushOutput();
  }
}

}  // namespace cssfilter
