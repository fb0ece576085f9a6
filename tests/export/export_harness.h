// Running the export on host blocks built in the tests, and compact dumps of
// what it produced.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "css/properties.h"
#include "css/stylesheet.h"
#include "export/record_declarations.h"
#include "filter/export_context.h"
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

// The whole export of `bytes` in memory mode, at `dpi` pixels per inch.
inline ExportResult runMemoryExport(const ByteVector& bytes, int dpi = 96) {
  HGLOBAL host = testing::toGlobal(bytes);
  HGLOBAL result = nullptr;
  ExportResult out;
  {
    ExportContext context(host, testing::memoryMode(), &result, nullptr, nullptr);
    context.pixelsPerInch = dpi;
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

inline std::string exportText(const DocumentBuilder& document, int dpi = 96) {
  return runMemoryExport(document.bytes(), dpi).text;
}

// "property: value" pairs joined by "; ".
inline std::string dump(const DeclarationList& list) {
  std::string text;
  for (const auto& declaration : list) {
    if (!text.empty()) text += "; ";
    const char* name = propertyNameFromId(declaration->propertyId());
    text += name != nullptr ? name : "?";
    text += ": ";
    text += declaration->value();
  }
  return text;
}

// The declarations recordDeclarations makes for one record.
inline std::string declarationsOf(const RecordBuilder& record, int dpi = 96, bool isBody = false) {
  const ByteVector bytes = record.bytes();
  ExportContext context(nullptr, testing::memoryMode(), nullptr, nullptr, nullptr);
  context.pixelsPerInch = dpi;
  DeclarationList list;
  recordDeclarations(context, Bytes(bytes.data(), bytes.size()), isBody, list);
  return dump(list);
}

// A rule of `selector` with the given declarations, built as the export does.
inline void addRule(Stylesheet& sheet, const std::string& selector,
                    const std::vector<std::pair<PropertyId, std::string>>& declarations) {
  StyleFactory& factory = StyleFactory::instance();
  auto selectors = factory.createSelectorList();
  selectors->push_back(factory.createSimpleSelector(std::string_view(selector)));
  auto list = factory.createDeclarationList();
  for (const auto& [id, value] : declarations) list->push_back(factory.createDeclaration(id, value));
  sheet.addRule(factory.createRule(selectors, list));
}

}  // namespace cssfilter::exporttest
