// The test controls of platform/test_controls.h, built only into the test
// libraries (cssfilter_testing, cssfilter_static_testing), never into what
// is installed.
#include "platform/test_controls.h"

#include "platform/posix/global_memory.h"
#include "platform/posix/pointer_checks.h"

extern "C" {

void cssfilter_fail_global_memory_after(int n) { cssfilter::platform::failGlobalMemoryAfter(n); }

void cssfilter_force_pointer_check_fallback(int level) { cssfilter::platform::forcePointerCheckFallback(level); }

}  // extern "C"
