// Cursor, screen metrics, system colours and wsprintfA.
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/test_controls.h"
#include "platform/win32.h"

namespace {

// Loading the same stock cursor twice gives the same handle, so the later checks can tell cursors
// apart by comparing handles.
TEST(Win32Cursor, LoadSetAndRestore) {
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
  ASSERT_NE(wait, nullptr);
  ASSERT_NE(arrow, nullptr);
  EXPECT_NE(wait, arrow);
  EXPECT_EQ(LoadCursorA(nullptr, IDC_WAIT), wait);
  EXPECT_EQ(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(std::uintptr_t{1})), nullptr);

  // SetCursor returns the cursor it replaces. The value is kept so that the thread can be put back
  // to its first cursor at the end.
  HCURSOR original = GetCursor();
  HCURSOR previous = SetCursor(wait);
  EXPECT_EQ(previous, original);
  EXPECT_EQ(GetCursor(), wait);
  int notACursor = 0;
  // The address of a local is not null but is no cursor either: the call answers null and the wait
  // cursor stays in place.
  EXPECT_EQ(SetCursor(&notACursor), nullptr);
  EXPECT_EQ(GetCursor(), wait);
  // The cursor belongs to the thread: another thread has its own.
  HCURSOR seenElsewhere = nullptr;
  // join() ends the thread before seenElsewhere is read, so the plain variable needs no lock. The
  // new thread starts with the arrow although this one has the wait cursor set.
  std::thread([&] { seenElsewhere = GetCursor(); }).join();
  EXPECT_EQ(seenElsewhere, arrow);
  EXPECT_EQ(SetCursor(previous), wait);
  EXPECT_EQ(GetCursor(), original);
}

TEST(Win32Screen, IsAFixedScreenOfNinetySixPixelsPerInch) {
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
}

// The screen is the only device: a window's context does not exist, other
// devices and other indexes describe nothing.
TEST(Win32Screen, OnlyTheScreenHasADeviceContext) {
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1080);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, 9999), 0);
  int other = 0;
  EXPECT_EQ(GetDeviceCaps(reinterpret_cast<HDC>(&other), LOGPIXELSX), 0);
  EXPECT_EQ(ReleaseDC(nullptr, reinterpret_cast<HDC>(&other)), 0);
  // Cleared first, so that the error read below can only come from this GetDC call.
  SetLastError(NO_ERROR);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(&other)), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

std::string format(const char *f, auto... args) {
  char buffer[1024];
  int n = wsprintfA(buffer, f, args...);
  EXPECT_EQ(n, static_cast<int>(std::strlen(buffer)));
  return buffer;
}

// A system colour holds red in its lowest byte, so the text shows the bytes in reverse order:
// 0x00D77800 becomes "#0078d7".
std::string sysColorText(int index) {
  DWORD c = GetSysColor(index);
  return format("#%02hx%02hx%02hx", GetRValue(c), GetGValue(c), GetBValue(c));
}

TEST(Win32SysColors, DefaultSchemeFormattedAsTheFilterDoes) {
  EXPECT_EQ(sysColorText(COLOR_HIGHLIGHT), "#0078d7");
  EXPECT_EQ(sysColorText(COLOR_INFOBK), "#ffffe1");
  EXPECT_EQ(sysColorText(COLOR_WINDOWTEXT), "#000000");
  EXPECT_EQ(sysColorText(COLOR_3DDKSHADOW), "#696969");
  EXPECT_EQ(sysColorText(COLOR_INACTIVEBORDER), "#f4f7fc");
  // An index without a colour gives 0, which is also the value of black, so the result alone does
  // not show that the index was unknown.
  EXPECT_EQ(GetSysColor(COLOR_INFOBK + 1), 0u);
  EXPECT_EQ(GetSysColor(-1), 0u);
}

TEST(Win32Format, Conversions) {
  EXPECT_EQ(format("%d|%i|%u|%x|%X", -42, 7, 4000000000u, 0xBEEF, 0xBEEF),
            "-42|7|4000000000|beef|BEEF");
  // A width counts the sign, and zero padding goes after it: -42 in five places is -0042.
  EXPECT_EQ(format("[%5d][%-5d][%05d][%.3d][%#x]", 42, 42, -42, 7, 255),
            "[   42][42   ][-0042][007][0xff]");
  // The h prefix keeps the low 16 bits: 0x12345 prints as 2345, 65535 read as signed is -1, and -1
  // read as unsigned is 65535.
  EXPECT_EQ(format("%hx|%hd|%hu|%02hx", 0x12345, 65535, -1, 5), "2345|-1|65535|05");
  EXPECT_EQ(format("%ld|%lu|%lx", LONG{-5}, DWORD{5}, DWORD{0xFFFFFFFF}), "-5|5|ffffffff");
  EXPECT_EQ(format("%s|%.2s|%4s|%-4s|%c|%%", "abc", "abc", "ab", "ab", 'z'), "abc|ab|  ab|ab  |z|%");
  EXPECT_EQ(format("%s", static_cast<const char *>(nullptr)), "(null)");
  EXPECT_EQ(format("%ls", u"\u00E9\u0100"), "\xE9?");
}

// The limit of 1024 includes the terminator, so 2000 letters are cut to 1023 with the 0 at index
// 1023. The '#' at index 1024 shows a write just past the limit.
TEST(Win32Format, OutputStopsAt1024Bytes) {
  std::string longText(2000, 'a');
  char buffer[1100];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1023);
  EXPECT_EQ(buffer[1023], '\0');
  EXPECT_EQ(buffer[1024], '#');
  // A precision beyond the output limit changes nothing, for WCHAR text too.
  const std::u16string longWide(3000, u'w');
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(wsprintfA(buffer, "%.3000ls", longWide.c_str()), 1023);
  EXPECT_EQ(std::string(buffer), std::string(1023, 'w'));
  EXPECT_EQ(buffer[1024], '#');
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(wsprintfA(buffer, "%.3000s", longText.c_str()), 1023);
  EXPECT_EQ(buffer[1024], '#');
}

}  // namespace
