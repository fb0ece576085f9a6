// Status codes of the conversions.  Inside the library a failure is thrown as
// a plain int holding one of these codes; only the entry points catch it.
#pragma once

namespace cssfilter {

enum FilterError : int {
  BadInput = 1,
  OutOfMemory = 3,
  OutputFailed = 5,
  ConversionFailed = 9,
  VersionTooNew = 10,
  BadStyleName = 11,
};

// Throws `code` as an int.
[[noreturn]] inline void fail(FilterError code) { throw static_cast<int>(code); }

// "BadInput", "OutOfMemory", ...; "Unknown" for anything else.
const char* filterErrorName(int code);

}  // namespace cssfilter
