// Host document blocks built from the fuzz bytes by the structure-aware
// generator (mostly well-formed, so that most runs reach the declarations),
// exported in memory mode.
#include <cstddef>
#include <cstdint>

#include "conversion_checks.h"
#include "document_generator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cssfilter::fuzzing::FuzzInput in(data, size);
  int status = 0;
  cssfilter::fuzzing::exportChecked(cssfilter::fuzzing::generateDocument(in, true), &status);
  return 0;
}
