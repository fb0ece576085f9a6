// The screen device context: GetDC(NULL), GetDeviceCaps, ReleaseDC, and the
// resolution the screen reports (platform/posix/screen.h).

#include <atomic>

#include "platform/posix/screen.h"
#include "platform/posix/win32_subset.h"

namespace {

std::atomic<int> screenDpi{96};

// The screen's device context is the address of this byte.
unsigned char screenDc;

// A fixed screen: 1920 x 1080 pixels, 32 bits per pixel.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kBitsPerPixel = 32;

}  // namespace

extern "C" {

// There are no windows here, so only the screen (a null window) has a
// device context.
HDC GetDC(HWND window) {
  if (window != nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return &screenDc;
}

// Both resolutions follow setScreenDpi; other indexes this
// screen does not describe, and every index of another device, give 0.
int GetDeviceCaps(HDC dc, int index) {
  if (dc != &screenDc) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return screenDpi.load(std::memory_order_relaxed);
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    case BITSPIXEL: return kBitsPerPixel;
    default: return 0;
  }
}

int ReleaseDC(HWND window, HDC dc) { return dc == &screenDc ? 1 : 0; }

}  // extern "C"

namespace cssfilter::platform {

void setScreenDpi(int dpi) { screenDpi.store(dpi, std::memory_order_relaxed); }

}  // namespace cssfilter::platform
