/*
 * Tries the strict conversion first and repeats it without flags only when the code page rejects
 * them.
 */
#include "values/ansi_text.h"

namespace cssfilter {

int wideToAnsi(UINT codePage, LPCWSTR src, int units, LPSTR dst, int bytes) {
  const int written =
      WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, src, units, dst, bytes, nullptr, nullptr);
  // Any other failure, such as too small a buffer, returns 0 without a retry.
  if (written == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    return WideCharToMultiByte(codePage, 0, src, units, dst, bytes, nullptr, nullptr);
  }
  return written;
}

}  // namespace cssfilter
