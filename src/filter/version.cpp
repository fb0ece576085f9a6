// The library's version, as the build's project version gave it to
// cssfilter/version.h.  Linux only: cssfilter.dll exports exactly the three
// filter functions, and its version resource carries the version.
#include "cssfilter/cssfilter.h"

#if !defined(_WIN32)
extern "C" {

uint32_t CSSFILTER_CALL cssfilter_version(void) { return CSSFILTER_VERSION; }

const char* CSSFILTER_CALL cssfilter_version_string(void) { return CSSFILTER_VERSION_STRING; }

}  // extern "C"
#endif
