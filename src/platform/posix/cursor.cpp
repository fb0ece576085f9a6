// Cursors: LoadCursorA gives a token for each of the system's standard
// cursors, the same token on every call, and SetCursor / GetCursor track
// which of them is current.
//
// As on Windows, where the cursor belongs to a thread's input state, the
// current cursor is kept per thread: conversions running on different
// threads each set and restore their own.  A thread starts with the arrow.

#include <cstdint>

#include "platform/posix/win32_subset.h"

namespace {

// The identifiers of the standard cursors (IDC_ARROW to IDC_HELP).
constexpr std::uintptr_t kCursorIds[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                         32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};
constexpr int kCursorCount = sizeof kCursorIds / sizeof kCursorIds[0];

// A cursor token is the address of one of these bytes.
unsigned char cursorObjects[kCursorCount];

HCURSOR tokenOf(int i) { return &cursorObjects[i]; }

bool isCursor(HCURSOR cursor) {
  auto *p = static_cast<unsigned char *>(cursor);
  for (int i = 0; i < kCursorCount; ++i) {
    if (p == &cursorObjects[i]) return true;
  }
  return false;
}

thread_local HCURSOR currentCursor = tokenOf(0);

}  // namespace

extern "C" {

// Only the standard cursors exist: a module of its own (a non-null
// instance) has no cursor resources here.
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  auto id = reinterpret_cast<std::uintptr_t>(name);
  if (instance == nullptr) {
    for (int i = 0; i < kCursorCount; ++i) {
      if (kCursorIds[i] == id) return tokenOf(i);
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// Null hides the cursor; a value that is no cursor fails with null and
// leaves the current cursor as it is.
HCURSOR SetCursor(HCURSOR cursor) {
  if (cursor != nullptr && !isCursor(cursor)) {
    SetLastError(ERROR_INVALID_CURSOR_HANDLE);
    return nullptr;
  }
  HCURSOR previous = currentCursor;
  currentCursor = cursor;
  return previous;
}

HCURSOR GetCursor(void) { return currentCursor; }

}  // extern "C"
