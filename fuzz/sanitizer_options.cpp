// AddressSanitizer settings for the fuzz targets.  Every run allocates and
// frees its buffers again: a quarantine much larger than what one run frees
// only makes each allocation come from memory that has gone cold (measured:
// 2 MB instead of 32 MB nearly doubles the report target's rate), and deep
// allocation stacks cost an unwind per allocation for little more than the
// four frames that name the caller.  A use after free within a run is still
// caught; a finding replays with full stacks under
// ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=2:malloc_context_size=4:max_malloc_fill_size=256";
}
