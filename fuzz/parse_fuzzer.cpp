// Arbitrary bytes as CSS text for the import's parse.  The text the parser
// sees ends at the first NUL, as it does for the import.  The compact sheet
// must hold, for every selector text, what the reference sheet merges from
// the same parse kept rule by rule, and an observer attached to the parse
// must hear of every longhand without changing what is kept.  The scanner
// must read the text as its own source does with the vector step left out
// (one byte at a time): the same tokens from the same places.  Declarations
// that need the whole sheet are resolved on both sides.
#include <cstddef>
#include <cstdint>
#include <string>

#include "css/import_sheet.h"
#include "css/parse_observer.h"
#include "css/sheet_resolver.h"
#include "css/support/reference_sheet.h"
#include "css/support/scan_dump.h"

namespace {

using cssfilter::ImportSheet;
using cssfilter::PropertyId;
using cssfilter::testing::MergedValues;

// Longhands, custom properties and deferred declarations share one numbering.
struct CountingObserver final : cssfilter::ParseObserver {
  void longhandKept(PropertyId, std::string_view, std::uint32_t index) override { count(index); }
  void customPropertyKept(std::string_view, std::uint32_t index) override { count(index); }
  void declarationDeferred(PropertyId, std::uint32_t index) override { count(index); }
  void count(std::uint32_t index) {
    if (index != kept) __builtin_trap();
    ++kept;
  }
  std::uint32_t kept = 0;
};

MergedValues mergedOf(cssfilter::SheetResolver& resolver, cssfilter::SelectorId id) {
  MergedValues values;
  resolver.forEachLonghand(id, [&](PropertyId property, std::string_view value, std::uint32_t) {
    values[property] = std::string(value);
  });
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (cssfilter::testing::scanDump<cssfilter::Scanner>(text.c_str()) !=
      cssfilter::testing::bytewiseScanDump(text.c_str()))
    __builtin_trap();

  ImportSheet sheet;
  const int status = sheet.parse(text.c_str());
  cssfilter::testing::ReferenceSheet reference;
  if (status != reference.parse(text.c_str())) __builtin_trap();
  if (status != 0 && status != -1) __builtin_trap();
  if (sheet.ruleCount() != reference.rules().size()) __builtin_trap();

  const auto merged = reference.merged();
  if (sheet.selectorCount() != merged.size()) __builtin_trap();
  cssfilter::SheetResolver resolver(sheet);
  for (cssfilter::SelectorId id = 0; id < sheet.selectorCount(); ++id) {
    const auto found = merged.find(std::string(sheet.selectorName(id)));
    if (found == merged.end() || mergedOf(resolver, id) != found->second) __builtin_trap();
  }

  ImportSheet observed;
  CountingObserver observer;
  if (observed.parse(text.c_str(), &observer) != status) __builtin_trap();
  std::size_t longhands = 0;
  for (const auto& rule : reference.rules()) longhands += rule.entries.size();
  if (observer.kept != longhands) __builtin_trap();
  if (observed.selectorCount() != sheet.selectorCount()) __builtin_trap();
  cssfilter::SheetResolver observedResolver(observed, &observer);
  for (cssfilter::SelectorId id = 0; id < sheet.selectorCount(); ++id) {
    if (observed.selectorName(id) != sheet.selectorName(id) ||
        mergedOf(observedResolver, id) != mergedOf(resolver, id)) {
      __builtin_trap();
    }
  }
  return 0;
}
