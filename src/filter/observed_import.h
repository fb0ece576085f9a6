// QM_Import with an observer: the same conversion, in the same frame, told
// to `diagnostics` as it happens (null: exactly QM_Import).  For programs
// linked with the library's objects; not exported.
#pragma once

#include <cstdint>

#include "import/import_diagnostics.h"

namespace cssfilter {

std::int16_t importObserved(const void* cssText, void* result, ImportDiagnostics* diagnostics);

}  // namespace cssfilter
