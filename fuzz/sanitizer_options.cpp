// AddressSanitizer settings for the fuzz targets: every run allocates and
// frees its buffers again, so a quarantine much larger than one run only
// makes each run fault in fresh pages, and deep allocation stacks cost more
// than they tell.  Use after free within a run is still caught.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32:malloc_context_size=8:max_malloc_fill_size=256";
}
