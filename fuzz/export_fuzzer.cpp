// Arbitrary bytes as the host's document block, exported in memory mode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int status = 0;
  cssfilter::fuzzing::exportChecked(std::vector<std::uint8_t>(data, data + size), &status);
  return 0;
}
