// Status codes of the conversions: the values QM_Import and QM_Export return
// (CssFilterStatus in the public header, tied to these value by value).
// Inside the library a failure is thrown as a plain int holding one of these
// codes; only the entry points catch it.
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

// What a status code means, in lower-case words ("bad input", "out of
// memory", ...); null for 0 and every number that is no FilterError.
const char* statusWords(int code);

}  // namespace cssfilter
