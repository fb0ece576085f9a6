// Arbitrary bytes as CSS text for the parser.  The text the parser sees ends
// at the first NUL, as it does for the import.
#include <cstddef>
#include <cstdint>
#include <string>

#include "css/parser.h"
#include "css/stylesheet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  cssfilter::Stylesheet sheet;
  const int status = cssfilter::parseStylesheet(text.c_str(), sheet);
  if (status != 0 && status != -1) __builtin_trap();
  if (status == -1 && !sheet.rules().empty()) __builtin_trap();
  // Merging walks every declaration that was stored.
  for (const auto& rule : sheet.rules()) {
    for (const auto& selector : rule->selectors()) {
      if (selector != nullptr) (void)sheet.styleFor(selector->name());
    }
  }
  return 0;
}
