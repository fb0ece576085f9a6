#include "host/status.h"

namespace cssfilter {

const char* filterErrorName(int code) {
  switch (code) {
    case BadInput: return "BadInput";
    case OutOfMemory: return "OutOfMemory";
    case OutputFailed: return "OutputFailed";
    case ConversionFailed: return "ConversionFailed";
    case VersionTooNew: return "VersionTooNew";
    case BadStyleName: return "BadStyleName";
    default: return "Unknown";
  }
}

}  // namespace cssfilter
