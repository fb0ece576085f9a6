// The scanner's own source compiled a second time, as the class
// BytewiseScanner and without its vector step (the SSE2 round of sixteen
// bytes), so that it reads one byte at a time.  Tests and the parse fuzzer
// hold the scanner as it ships to it.
#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "css/parse_observer.h"
#include "values/ascii.h"

// The names the scanner's source gives things outside its own file are
// renamed, so that nothing clashes with the library's scanner.
#undef __SSE2__
#define Scanner BytewiseScanner
#define rulesAreRead bytewiseRulesAreRead
#include "css/scanner.cpp"
#undef rulesAreRead
#undef Scanner

#include "css/support/scan_dump.h"

namespace cssfilter::testing {

std::string bytewiseScanDump(const char* text) { return scanDump<BytewiseScanner>(text); }

}  // namespace cssfilter::testing
