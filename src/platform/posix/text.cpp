// Text calls: lstrlenW, lstrlenA, lstrcmpA, MultiByteToWideChar and
// WideCharToMultiByte.
//
// The ANSI code page (CP_ACP) is Windows-1252, also reachable as 1252.  Its
// conversions are exact both ways: every byte has a character (the five
// bytes the code page leaves undefined, 0x81, 0x8D, 0x8F, 0x90 and 0x9D,
// stand for the C1 controls of the same value), and a character without a
// byte becomes the default character, never a look-alike.  A surrogate pair
// is one character, so it becomes one default character; so does a lone
// surrogate.  CP_UTF8 is supported as well (ill-formed input becomes
// U+FFFD unless the caller asks for an error).

#include <climits>
#include <cstddef>
#include <cstring>

#include "platform/cp1252.h"
#include "platform/posix/win32_subset.h"
#include "platform/readable_span.h"

namespace {

constexpr UINT kWindows1252 = 1252;

using cssfilter::platform::fromWindows1252;
using cssfilter::platform::toWindows1252;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

enum class CodePage { Windows1252, Utf8, Unknown };

CodePage codePageOf(UINT codePage) {
  if (codePage == CP_ACP || codePage == kWindows1252) return CodePage::Windows1252;
  if (codePage == CP_UTF8) return CodePage::Utf8;
  return CodePage::Unknown;
}

int fail(DWORD error) {
  SetLastError(error);
  return 0;
}

// Decodes one UTF-8 sequence at s[i] (i < n) and advances i past it.  An
// ill-formed sequence yields U+FFFD and consumes its longest valid prefix
// (at least one byte); `invalid` is set then.
char32_t decodeUtf8(const unsigned char *s, std::size_t n, std::size_t &i, bool &invalid) {
  const unsigned char b = s[i++];
  if (b < 0x80) return b;
  int more;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  char32_t value;
  if (b >= 0xC2 && b <= 0xDF) {
    more = 1;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    more = 2;
    value = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    more = 3;
    value = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    invalid = true;
    return 0xFFFD;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= n || s[i] < low || s[i] > high) {
      invalid = true;
      return 0xFFFD;
    }
    value = (value << 6) | (s[i++] & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return value;
}

// Units before the first zero unit, never reading unreadable memory; 0 for
// null or for a string that reaches unreadable memory first.  At most
// INT_MAX.
template <class Unit>
int guardedLength(const Unit *s) {
  if (s == nullptr) return 0;
  cssfilter::platform::ReadableSpan readable(s);
  for (std::size_t n = 0; n < static_cast<std::size_t>(INT_MAX); ++n) {
    if (!readable.covers((n + 1) * sizeof(Unit))) return 0;
    if (s[n] == 0) return static_cast<int>(n);
  }
  return INT_MAX;
}

}  // namespace

extern "C" {

// Like the system's, the lengths never read past readable memory: a string
// that runs into memory that cannot be read before its terminator has
// length 0.
int lstrlenW(LPCWSTR s) { return guardedLength(s); }

int lstrlenA(LPCSTR s) { return guardedLength(s); }

// Byte order (bytes compared as unsigned); a null string sorts before every
// other string and equals another null string.
int lstrcmpA(LPCSTR a, LPCSTR b) {
  if (a == nullptr || b == nullptr) {
    if (a == b) return 0;
    return a == nullptr ? -1 : 1;
  }
  int c = std::strcmp(a, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcBytes, LPWSTR dst,
                        int dstChars) {
  const CodePage page = codePageOf(codePage);
  if (page == CodePage::Unknown || src == nullptr || srcBytes == 0 || srcBytes < -1 ||
      dstChars < 0 || (dst == nullptr && dstChars != 0) ||
      (dstChars != 0 && static_cast<const void *>(src) == static_cast<const void *>(dst))) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (page == CodePage::Utf8) {
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
  } else if ((flags & ~(MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS)) !=
                 0 ||
             (flags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE)) {
    return fail(ERROR_INVALID_FLAGS);
  }
  std::size_t n;
  if (srcBytes == -1) {
    n = std::strlen(src) + 1;  // the terminator is converted too
    if (n > INT_MAX) return fail(ERROR_INVALID_PARAMETER);
  } else {
    n = static_cast<std::size_t>(srcBytes);
  }
  const auto *bytes = reinterpret_cast<const unsigned char *>(src);

  if (page == CodePage::Windows1252) {
    // One code unit per byte; MB_COMPOSITE would only split characters the
    // code page does not have in decomposed form, so it changes nothing.
    if (dstChars == 0) return static_cast<int>(n);
    if (n > static_cast<std::size_t>(dstChars)) return fail(ERROR_INSUFFICIENT_BUFFER);
    for (std::size_t i = 0; i < n; ++i) dst[i] = fromWindows1252(bytes[i]);
    return static_cast<int>(n);
  }

  // UTF-8: count first, then convert.
  std::size_t units = 0;
  bool invalid = false;
  for (std::size_t i = 0; i < n;) {
    units += decodeUtf8(bytes, n, i, invalid) > 0xFFFF ? 2 : 1;
  }
  if (invalid && (flags & MB_ERR_INVALID_CHARS) != 0) return fail(ERROR_NO_UNICODE_TRANSLATION);
  if (dstChars == 0) return static_cast<int>(units);
  if (units > static_cast<std::size_t>(dstChars)) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::size_t out = 0;
  for (std::size_t i = 0; i < n;) {
    char32_t c = decodeUtf8(bytes, n, i, invalid);
    if (c > 0xFFFF) {
      c -= 0x10000;
      dst[out++] = static_cast<char16_t>(0xD800 + (c >> 10));
      dst[out++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      dst[out++] = static_cast<char16_t>(c);
    }
  }
  return static_cast<int>(units);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcChars, LPSTR dst,
                        int dstBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  const CodePage page = codePageOf(codePage);
  if (page == CodePage::Unknown || src == nullptr || srcChars == 0 || srcChars < -1 ||
      dstBytes < 0 || (dst == nullptr && dstBytes != 0) ||
      (dstBytes != 0 && static_cast<const void *>(src) == static_cast<const void *>(dst))) {
    return fail(ERROR_INVALID_PARAMETER);
  }
  if (page == CodePage::Utf8) {
    if (defaultChar != nullptr || usedDefaultChar != nullptr) return fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~WC_ERR_INVALID_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
  } else if ((flags & ~(WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR |
                        WC_NO_BEST_FIT_CHARS)) != 0) {
    return fail(ERROR_INVALID_FLAGS);
  }
  std::size_t n;
  if (srcChars == -1) {
    n = 0;
    while (src[n] != 0) ++n;
    ++n;  // the terminator is converted too
    if (n > INT_MAX) return fail(ERROR_INVALID_PARAMETER);
  } else {
    n = static_cast<std::size_t>(srcChars);
  }

  if (page == CodePage::Windows1252) {
    // One byte per character: the count needs no separate pass.
    const unsigned char fallback =
        defaultChar != nullptr ? static_cast<unsigned char>(defaultChar[0]) : '?';
    std::size_t out = 0;
    bool usedDefault = false;
    for (std::size_t i = 0; i < n; ++i) {
      const char16_t c = src[i];
      int b;
      if (isHighSurrogate(c) || isLowSurrogate(c)) {
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(src[i + 1])) ++i;
        b = -1;
      } else {
        b = toWindows1252(c);
      }
      if (b < 0) {
        usedDefault = true;
        b = fallback;
      }
      if (dstBytes != 0) {
        if (out >= static_cast<std::size_t>(dstBytes)) return fail(ERROR_INSUFFICIENT_BUFFER);
        dst[out] = static_cast<char>(b);
      }
      ++out;
    }
    if (usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return static_cast<int>(out);
  }

  // UTF-8
  auto sequenceLength = [](char32_t c) -> std::size_t {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  };
  auto next = [&](std::size_t &i, bool &invalid) -> char32_t {
    const char16_t c = src[i++];
    if (isHighSurrogate(c) && i < n && isLowSurrogate(src[i])) {
      return 0x10000 + ((char32_t{c} - 0xD800) << 10) + (char32_t{src[i++]} - 0xDC00);
    }
    if (isHighSurrogate(c) || isLowSurrogate(c)) {
      invalid = true;
      return 0xFFFD;
    }
    return c;
  };
  std::size_t total = 0;
  bool invalid = false;
  for (std::size_t i = 0; i < n;) total += sequenceLength(next(i, invalid));
  if (invalid && (flags & WC_ERR_INVALID_CHARS) != 0) return fail(ERROR_NO_UNICODE_TRANSLATION);
  if (total > INT_MAX) return fail(ERROR_INVALID_PARAMETER);
  if (dstBytes == 0) return static_cast<int>(total);
  if (total > static_cast<std::size_t>(dstBytes)) return fail(ERROR_INSUFFICIENT_BUFFER);
  auto *out = reinterpret_cast<unsigned char *>(dst);
  for (std::size_t i = 0; i < n;) {
    const char32_t c = next(i, invalid);
    switch (sequenceLength(c)) {
      case 1: *out++ = static_cast<unsigned char>(c); break;
      case 2:
        *out++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        break;
      case 3:
        *out++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        break;
      default:
        *out++ = static_cast<unsigned char>(0xF0 | (c >> 18));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
        break;
    }
  }
  return static_cast<int>(total);
}

}  // extern "C"
