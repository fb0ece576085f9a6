// What the pointer checks (IsBadReadPtr and its kin, pointer_checks.cpp)
// offer besides the Win32 functions.
#pragma once

namespace cssfilter::platform {

#if CSSFILTER_TEST_CONTROLS
// The way the checks find their answers, for tests of the paths a kernel
// with the mapping query never takes: 0 as on this system, 1 as if the
// kernel had no mapping query, 2 as if process_vm_readv were refused too.
// Only in the test build of the library.
void forcePointerCheckFallback(int level);
#endif

}  // namespace cssfilter::platform
