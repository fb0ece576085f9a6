#include "css/support/reference_sheet.h"

#include "css/properties.h"
#include "css/rule_driver.h"
#include "css/scanner.h"

namespace cssfilter::testing {

int ReferenceSheet::parse(const char* text) {
  Scanner scanner;
  if (!scanner.setInput(text)) return -1;
  driveRules(scanner, *this);
  return 0;
}

void ReferenceSheet::beginPrelude(std::string_view prelude) {
  pending_ = ReferenceRule{};
  hasPrelude_ = !prelude.empty();
  forEachSelectorName(prelude, scratch_,
                      [&](std::string_view name) { pending_.selectors.emplace_back(name); });
}

void ReferenceSheet::addBody(std::string_view body) {
  hasBody_ = !body.empty();
  if (!hasPrelude_ || !hasBody_) return;
  LonghandList list;
  parseDeclarations(body, list);
  pending_.longhands = std::move(list.longhands);
}

void ReferenceSheet::endBlock() {
  if (hasPrelude_ && hasBody_) rules_.push_back(std::move(pending_));
  pending_ = ReferenceRule{};
  hasPrelude_ = false;
  hasBody_ = false;
}

std::map<std::string, MergedValues> ReferenceSheet::merged() const {
  std::map<std::string, MergedValues> styles;
  for (const ReferenceRule& rule : rules_) {
    // A text listed twice in one group sets the same values twice, which
    // leaves them as once.
    for (const std::string& selector : rule.selectors) {
      MergedValues& values = styles[selector];
      for (const auto& [id, value] : rule.longhands) values[id] = value;
    }
  }
  return styles;
}

std::string dumpLonghands(const Longhands& longhands) {
  std::string out;
  for (std::size_t i = 0; i < longhands.size(); ++i) {
    if (i > 0) out += ';';
    const auto& [id, value] = longhands[i];
    const char* name = propertyNameFromId(id);
    out += name != nullptr ? std::string(name) : "#" + std::to_string(id);
    out += ':';
    out += value;
  }
  return out;
}

std::string dumpRules(const ReferenceSheet& sheet) {
  std::string out;
  for (const ReferenceRule& rule : sheet.rules()) {
    for (std::size_t i = 0; i < rule.selectors.size(); ++i) {
      if (i > 0) out += ',';
      out += rule.selectors[i];
    }
    out += '{';
    out += dumpLonghands(rule.longhands);
    out += '}';
  }
  return out;
}

std::string parseToDump(std::string_view css) {
  const std::string text(css);
  ReferenceSheet sheet;
  if (sheet.parse(text.c_str()) != 0) return "-1";
  return dumpRules(sheet);
}

std::string declarationsOf(std::string_view body) {
  if (body.empty()) return "(none)";
  LonghandList list;
  parseDeclarations(body, list);
  return dumpLonghands(list.longhands);
}

}  // namespace cssfilter::testing
