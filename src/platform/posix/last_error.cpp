// The calling thread's last error code, as GetLastError reports it.

#include "platform/posix/win32_subset.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

extern "C" {

DWORD GetLastError(void) { return lastError; }

void SetLastError(DWORD error) { lastError = error; }

}  // extern "C"
