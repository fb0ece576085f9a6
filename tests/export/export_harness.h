// Running the export on host blocks built in the tests, and compact dumps of
// what it produced.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/properties.h"
#include "export/css_writer.h"
#include "export/record_declarations.h"
#include "export/export_context.h"
#include "support/document_builder.h"
#include "support/host_file.h"

namespace cssfilter::exporttest {

using testing::ByteVector;
using testing::DocumentBuilder;
using testing::RecordBuilder;

// Record offsets used by the tests.
namespace at {
inline constexpr std::size_t FontSize = 10, FontWeight = 18, Italic = 20, Underline = 21, Strike = 22,
                             TextColor = 142, BackColor = 146, ParaFlags = 150, LeftIndent = 152,
                             RightIndent = 154, FirstIndent = 156, SpaceBefore = 158, SpaceAfter = 160,
                             LineSpacing = 162, Border = 164, BorderWidth = 166, BorderDistance = 168,
                             ListType = 212, Bullet = 225;
}  // namespace at

struct ExportResult {
  int status = 0;
  bool delivered = false;  // a text block was handed over
  std::string text;
  ByteVector hostAfter;  // the host's block after the call
};

// The whole export of `bytes` in memory mode.
inline ExportResult runMemoryExport(const ByteVector& bytes) {
  HGLOBAL host = testing::toGlobal(bytes);
  HGLOBAL result = nullptr;
  ExportResult out;
  {
    ExportContext context(host, testing::memoryMode(), &result, nullptr, nullptr);
    try {
      runExport(context);
    } catch (int code) {
      out.status = code;
    }
  }
  if (result != nullptr) {
    out.delivered = true;
    out.text = testing::textOfGlobal(result);
    GlobalFree(result);
  }
  out.hostAfter = testing::fromGlobal(host);
  GlobalFree(host);
  return out;
}

inline std::string exportText(const DocumentBuilder& document) {
  return runMemoryExport(document.bytes()).text;
}

// "property: value" pairs joined by "; ", as a record hands them over.
class DeclarationDump final : public DeclarationSink {
 public:
  void add(PropertyId property, std::string_view value) override {
    if (!text.empty()) text += "; ";
    const char* name = propertyNameFromId(property);
    text += name != nullptr ? name : "?";
    text += ": ";
    text += value;
  }
  std::string text;
};

// The declarations recordDeclarations makes for one record.
inline std::string declarationsOf(const RecordBuilder& record, bool isBody = false) {
  const ByteVector bytes = record.bytes();
  DeclarationDump dump;
  recordDeclarations(Bytes(bytes.data(), bytes.size()), isBody, dump);
  return dump.text;
}

// One rule of `selector` with the given declarations, written as the export
// writes a style.
inline void writeRule(RuleWriter& writer, std::string_view selector,
                      const std::vector<std::pair<PropertyId, std::string>>& declarations) {
  writer.begin(selector);
  for (const auto& [id, value] : declarations) writer.add(id, value);
  writer.end();
}

// The text forms of the value helpers.
inline std::string formatNumber(std::int32_t twips) {
  ValueText text;
  appendNumber(text, twips);
  return std::string(text.view());
}
inline std::string colorText(std::uint32_t color) {
  ValueText text;
  appendColor(text, color);
  return std::string(text.view());
}
inline std::string sidePattern(std::uint16_t sides, std::string_view width, std::string_view unit) {
  ValueText text;
  appendSidePattern(text, sides, width, unit);
  return std::string(text.view());
}
inline std::string escapedFace(std::string_view face) {
  LineText text;
  appendEscapedFace(text, face);
  return std::string(text.view());
}

}  // namespace cssfilter::exporttest
