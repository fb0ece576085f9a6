/*
 * Controls for tests of the filter on Linux.  They exist only in the test
 * builds of the library (libcssfilter-testing.so and the static archive
 * cssfilter_static_testing), which are never installed: the shipped
 * libcssfilter.so has none of them, and cssfilter.dll has no such exports.
 */
#ifndef CSSFILTER_TEST_CONTROLS_H
#define CSSFILTER_TEST_CONTROLS_H

#if !defined(_WIN32)
#ifdef __cplusplus
extern "C" {
#endif

/* After n more successful GlobalAlloc / GlobalReAlloc / GlobalLock calls,
   such calls fail until this is called again with -1. */
__attribute__((visibility("default"))) void cssfilter_fail_global_memory_after(int n);

/* How IsBadReadPtr, IsBadWritePtr and IsBadStringPtrA find their answers:
   0 as shipped (the kernel's mapping query where there is one); 1 as if the
   kernel had no mapping query (reads probed with process_vm_readv, writes
   against the /proc/self/maps listing); 2 as if process_vm_readv were
   refused too (the listing for everything).  For the whole process. */
__attribute__((visibility("default"))) void cssfilter_force_pointer_check_fallback(int level);

/* The current cursor, as on Windows: the conversions show the wait cursor
   while they run and restore the previous one before they return. */
__attribute__((visibility("default"))) void *GetCursor(void);

#ifdef __cplusplus
}
#endif
#endif

#endif
