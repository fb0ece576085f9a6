// The screen device context: GetDC(NULL), GetDeviceCaps and ReleaseDC.

#include "platform/posix/win32_subset.h"

namespace {

// The screen's device context is the address of this byte.
unsigned char screenDc;

// A fixed screen: 1920 x 1080 pixels at 96 pixels per inch, 32 bits per
// pixel.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kPixelsPerInch = 96;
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

// Indexes this screen does not describe, and every index of another
// device, give 0.
int GetDeviceCaps(HDC dc, int index) {
  if (dc != &screenDc) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return kPixelsPerInch;
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    case BITSPIXEL: return kBitsPerPixel;
    default: return 0;
  }
}

int ReleaseDC(HWND window, HDC dc) { return dc == &screenDc ? 1 : 0; }

}  // extern "C"
