// The one header through which the filter reaches the platform.  On Windows
// it is the real Win32 API; elsewhere it is our own layer (platform/posix),
// which provides the subset the filter uses with the documented behaviour.
#pragma once

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include "platform/posix/win32_subset.h"
#endif
