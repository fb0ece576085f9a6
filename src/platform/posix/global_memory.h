// Internals of the global-memory layer that white-box tests may use.
#pragma once

#include <cstddef>

namespace cssfilter::platform {

// The number of global-memory blocks allocated and not yet freed.
std::size_t liveGlobalBlockCount();

#if CSSFILTER_TEST_CONTROLS
// After n more successful GlobalAlloc / GlobalReAlloc / GlobalLock calls,
// such calls fail until this is called again with -1.  Only in the test
// build of the library.
void failGlobalMemoryAfter(int n);
#endif

}  // namespace cssfilter::platform
