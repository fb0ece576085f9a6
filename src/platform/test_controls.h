/*
 * Controls for tests of libcssfilter.so (not installed: only the tests and the
 * cssfilter tool use them).  They exist only in the Linux build;
 * cssfilter.dll has no such exports.
 */
#ifndef CSSFILTER_TEST_CONTROLS_H
#define CSSFILTER_TEST_CONTROLS_H

#if !defined(_WIN32)
#ifdef __cplusplus
extern "C" {
#endif

/* The horizontal pixels per inch that the screen reports (96 by default). */
__attribute__((visibility("default"))) void cssfilter_set_screen_dpi(int dpi);

/* After n more successful GlobalAlloc / GlobalReAlloc / GlobalLock calls,
   such calls fail until this is called again with -1. */
__attribute__((visibility("default"))) void cssfilter_fail_global_memory_after(int n);

/* The current cursor, as on Windows: the conversions show the wait cursor
   while they run and restore the previous one before they return. */
__attribute__((visibility("default"))) void *GetCursor(void);

#ifdef __cplusplus
}
#endif
#endif

#endif
