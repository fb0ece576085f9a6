/*
 * Turns status codes into words and, at compile time, ties the codes thrown inside the library to
 * the values of the public header.
 */
#include "host/status.h"

#include "cssfilter/cssfilter.h"

namespace cssfilter {

static_assert(static_cast<int>(CSSFILTER_BAD_INPUT) == BadInput);
static_assert(static_cast<int>(CSSFILTER_OUT_OF_MEMORY) == OutOfMemory);
static_assert(static_cast<int>(CSSFILTER_OUTPUT_FAILED) == OutputFailed);
static_assert(static_cast<int>(CSSFILTER_CONVERSION_FAILED) == ConversionFailed);
static_assert(static_cast<int>(CSSFILTER_VERSION_TOO_NEW) == VersionTooNew);
static_assert(static_cast<int>(CSSFILTER_BAD_STYLE_NAME) == BadStyleName);

const char* statusWords(int code) {
  switch (code) {
    case BadInput: return "bad input";
    case OutOfMemory: return "out of memory";
    case OutputFailed: return "output failed";
    case ConversionFailed: return "conversion failed";
    case VersionTooNew: return "version too new";
    case BadStyleName: return "bad style name";
    // Gaps in the numbering, such as 2 or 4, end here too, so callers must check for null first.
    default: return nullptr;
  }
}

}  // namespace cssfilter
