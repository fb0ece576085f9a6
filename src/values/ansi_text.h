// UTF-16 -> the ANSI code page, without best-fit mapping.
#pragma once

#include "platform/win32.h"

namespace cssfilter {

// WideCharToMultiByte with WC_NO_BEST_FIT_CHARS and the code page's own
// default character: a character the code page lacks becomes "?", never a
// look-alike (so no fullwidth "#" or "{" turns into a structure character).
// A code page that takes no flags (UTF-8 when it is the ANSI code page) is
// converted without the flag; it maps every character exactly anyway.
// Arguments and result as for WideCharToMultiByte.
int wideToAnsi(UINT codePage, LPCWSTR src, int units, LPSTR dst, int bytes);

}  // namespace cssfilter
