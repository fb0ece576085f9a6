/*
 * Checks the conversions between ANSI or UTF-8 bytes and UTF-16, then the string length and
 * comparison calls. Most conversions take two steps: a call without a buffer returns the size, and
 * a second call fills a buffer and must return the same count. A failure shows as a result of 0
 * together with the thread's last error, which has to be read before another call can change it.
 * The final test places strings directly before unreadable memory to check where the length scans
 * stop.
 */
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32.h"
#include "support/guarded_memory.h"

namespace {

using U16 = std::u16string;

// The ANSI bytes for `text`, converted with the given default character.
std::string toAnsi(const U16 &text, LPCSTR defaultChar = nullptr, BOOL *usedDefault = nullptr) {
  // The length is passed explicitly, so zero units inside the text are converted too and no
  // terminator is added. A count of 0 skips the second call and gives an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                              defaultChar, usedDefault);
  std::string out(static_cast<std::size_t>(n), '\0');
  if (n > 0) {
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(),
                                  n, defaultChar, usedDefault),
              n);
  }
  return out;
}

TEST(Win32CodePage, AllBytesRoundTrip) {
  std::string bytes;
  // The bytes start at 1, so byte b stands at index b - 1 and the 0 byte comes last, at index 255.
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  bytes.push_back('\0');  // the conversion takes the 0 byte as one more character
  U16 wide(256, u'\0');
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, bytes.data(), 256, wide.data(), 256), 256);
  for (int b = 1; b < 0x80; ++b) EXPECT_EQ(wide[b - 1], b);
  // Windows-1252 agrees with Latin-1 outside 0x80 to 0x9F, so these bytes keep their number as
  // code point.
  for (int b = 0xA0; b < 0x100; ++b) EXPECT_EQ(wide[b - 1], b);
  EXPECT_EQ(wide[0x80 - 1], 0x20AC);  // euro sign
  EXPECT_EQ(wide[0x8A - 1], 0x0160);
  EXPECT_EQ(wide[0x99 - 1], 0x2122);
  EXPECT_EQ(wide[0x9F - 1], 0x0178);
  // The five bytes without a character of their own become the control character of the same
  // number, so that they too survive the way back.
  for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_EQ(wide[b - 1], b) << b;

  // Starts as TRUE, so the check for FALSE proves that the conversion wrote the flag.
  BOOL usedDefault = TRUE;
  EXPECT_EQ(toAnsi(wide, nullptr, &usedDefault), bytes);
  EXPECT_FALSE(usedDefault);
}

TEST(Win32CodePage, UnrepresentableCharactersBecomeTheDefault) {
  struct Case {
    U16 text;
    std::string expected;
  };
  const Case cases[] = {
      {u"a\u0100b", "a?b"},       // Latin Extended-A, no best-fit "A"
      {u"\u0080\u009F", "??"},    // C1 controls that 1252 uses for other characters
      {u"\u2019\u20AC", "\x92\x80"},
      {u"x\U0001F600y", "x?y"},   // a surrogate pair is one character
      {U16(1, char16_t(0xD800)) + u"z", "?z"},  // lone high surrogate
      {u"z" + U16(1, char16_t(0xDC00)), "z?"},  // lone low surrogate
      {U16(2, char16_t(0xD800)), "??"},
  };
  for (const Case &c : cases) {
    BOOL usedDefault = FALSE;
    EXPECT_EQ(toAnsi(c.text, nullptr, &usedDefault), c.expected);
    // Checks one direction only: a '?' in the result requires the flag, as no input here contains
    // a '?' of its own. For a result without '?' the flag is not checked.
    EXPECT_TRUE(usedDefault || c.expected.find('?') == std::string::npos);
  }
  EXPECT_EQ(toAnsi(u"a\u0100", "*"), "a*");
}

TEST(Win32CodePage, LengthsAndBuffers) {
  // -1 converts up to and including the terminator.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, nullptr, 0, nullptr, nullptr), 4);
  // Filled with 1, so that the 0 compared below must have been written by the conversion.
  char16_t wide[4] = {1, 1, 1, 1};
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
  // The explicit length of 4 keeps the terminator in the comparison; without it both strings would
  // end after the c.
  EXPECT_EQ(U16(wide, 4), U16(u"abc\0", 4));
  char ansi[4] = {1, 1, 1, 1};
  ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, ansi, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(ansi, 4), std::string("abc\0", 4));
  // An explicit length converts exactly that many, without a terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", 2, ansi, 4, nullptr, nullptr), 2);

  // Three units are one too few for "abc" and its terminator: the result is 0, not the number that
  // would fit.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"abc", -1, ansi, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // A length of 0 is an error, not an empty conversion. A null source and an unknown code page are
  // refused in the same way below.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, ansi, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(MultiByteToWideChar(12345, 0, "abc", -1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32CodePage, Utf8) {
  const char *text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // é € 😀
  char16_t wide[8] = {};
  // One unit each for the first two characters, a surrogate pair for the third and one for the
  // terminator make 5.
  ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 8), 5);
  EXPECT_EQ(U16(wide), U16(u"\u00E9\u20AC\U0001F600"));
  char back[16] = {};
  // The same text takes 2 + 3 + 4 bytes, and 1 for the terminator.
  ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, back, 16, nullptr, nullptr), 10);
  EXPECT_STREQ(back, text);
  // Ill-formed input: a replacement character, or an error when asked.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xE2\x82z", 4, wide, 8), 3);
  EXPECT_EQ(U16(wide, 3), U16(u"a\uFFFDz"));
  // C0 80 would be an overlong form of U+0000, which is ill-formed.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC0\x80", 3, wide, 8), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

// UTF-8 at the ends of each sequence length, and ill-formed sequences,
// each maximal ill-formed part one U+FFFD: the count of the sizing call and
// of the conversion agree.
TEST(Win32CodePage, Utf8RangeEnds) {
  // E0 must be followed by A0 to BF, so in E0 9F BF no two bytes belong together and each becomes
  // a U+FFFD. F0 9F 98 is a correct beginning that lacks its last byte, so it becomes a single
  // one.
  const std::pair<const char *, std::u16string> cases[] = {
      {"\x7F", u"\u007F"},
      {"\xC2\x80", u"\u0080"},
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xED\x9F\xBF", u"\uD7FF"},
      {"\xEE\x80\x80", u"\uE000"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", u"\U00010000"},
      {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},  // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xC1\xBF", u"\uFFFD\uFFFD"},
      {"\xF5\x80", u"\uFFFD\uFFFD"},
      {"\xC2", u"\uFFFD"},
      {"\xF0\x9F\x98", u"\uFFFD"},  // cut short: one part
      {"\xF0\x9F\x98z", u"\uFFFDz"},
      {"\xE2\x82\xE2\x82\xAC", u"\uFFFD\u20AC"},
  };
  for (const auto &[utf8, expected] : cases) {
    SCOPED_TRACE(utf8);
    const int n = static_cast<int>(std::strlen(utf8));
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, n, nullptr, 0), static_cast<int>(expected.size()));
    char16_t wide[8] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, n, wide, static_cast<int>(expected.size())),
              static_cast<int>(expected.size()));
    EXPECT_EQ(U16(wide, expected.size()), expected);
    // Results of one unit are left out: one less would be a buffer size of 0, which asks for the
    // count and does not fail.
    if (expected.size() > 1) {
      EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, n, wide, static_cast<int>(expected.size()) - 1), 0);
      EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    }
  }
}

// UTF-16 to UTF-8 at the ends of the ranges: a lone or reversed surrogate is
// U+FFFD, or an error when the caller asks for one.
TEST(Win32CodePage, Utf16ToUtf8RangeEnds) {
  // EF BF BD is U+FFFD in UTF-8. The halves of the reversed pair are not joined, so each gives its
  // own three bytes.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {U16(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
      {U16(1, char16_t(0xDFFF)), "\xEF\xBF\xBD"},
      {U16{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto &[wide, utf8] : cases) {
    SCOPED_TRACE(utf8);
    const int n = static_cast<int>(wide.size());
    char out[16] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr),
              static_cast<int>(utf8.size()));
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out, sizeof out, nullptr, nullptr),
              static_cast<int>(utf8.size()));
    EXPECT_EQ(std::string(out, utf8.size()), utf8);
    // No input contains a real U+FFFD, so its bytes in the expected text mark exactly the cases
    // that the strict call must refuse.
    const bool lone = utf8.find("\xEF\xBF\xBD") != std::string::npos;
    // The cases that succeed expect NO_ERROR afterwards, so an error left by an earlier case must
    // be cleared.
    SetLastError(NO_ERROR);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), n, out, sizeof out, nullptr,
                                  nullptr),
              lone ? 0 : static_cast<int>(utf8.size()));
    EXPECT_EQ(GetLastError(), lone ? ERROR_NO_UNICODE_TRANSLATION : NO_ERROR);
  }
}

TEST(Win32Strings, LengthAndComparison) {
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenA("abc"), 3);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  // A leading byte order mark counts as a unit like the others.
  EXPECT_EQ(lstrlenW(u"\uFEFFab"), 3);

  struct Case {
    const char *a;
    const char *b;
    int sign;
  };
  // Upper case sorts before lower case, and null before the empty string. E9 must sort after z,
  // which a comparison of signed chars would get wrong, since E9 is negative there.
  const Case cases[] = {
      {"Arial", "Arial", 0}, {"Arial", "arial", -1}, {"ab", "abc", -1},  {"b", "abc", 1},
      {"\xE9", "z", 1},      {"", "", 0},            {nullptr, "", -1}, {"", nullptr, 1},
      {nullptr, nullptr, 0},
  };
  for (const Case &c : cases) {
    int r = lstrcmpA(c.a, c.b);
    // Only the sign of the result is compared, not its size.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
  }
}

}  // namespace

// The lengths never read past readable memory: a string without a
// terminator before an unreadable page has length 0, as on Windows.
TEST(Win32Strings, LengthStopsAtUnreadableMemory) {
  cssfilter::testing::GuardedBytes memory(64);
  const char ansi[] = {'a', 'b', 'c'};
  EXPECT_EQ(lstrlenA(static_cast<LPCSTR>(memory.place(ansi, 3))), 0);
  // With the terminator as the last readable byte the length is found, so the scan may not depend
  // on memory behind it.
  EXPECT_EQ(lstrlenA(static_cast<LPCSTR>(memory.place("abc", 4))), 3);
  const char16_t wide[] = {u'a', u'b'};
  EXPECT_EQ(lstrlenW(static_cast<LPCWSTR>(memory.place(wide, sizeof wide))), 0);
  // Six bytes are two units and their terminator.
  EXPECT_EQ(lstrlenW(static_cast<LPCWSTR>(memory.place(u"ab", 6))), 2);
}
