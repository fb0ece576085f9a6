// Windows-1252, the ANSI code page of our platform layer, byte by byte.
// Every byte has a character: the five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90 and 0x9D) stand for the C1 controls of the same
// value, and the rest outside 0x80-0x9F is the identity on Latin-1.
#pragma once

namespace cssfilter::platform {

// Bytes 0x80 to 0x9F.
inline constexpr char16_t kWindows1252HighHalf[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// The character of a byte.
constexpr char16_t fromWindows1252(unsigned char b) {
  return b >= 0x80 && b < 0xA0 ? kWindows1252HighHalf[b - 0x80] : char16_t{b};
}

// The byte of a character (a code point, which may lie past U+FFFF), or -1
// when the code page has none.
constexpr int toWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int i = 0; i < 32; ++i) {
    if (kWindows1252HighHalf[i] == c) return 0x80 + i;
  }
  return -1;
}

}  // namespace cssfilter::platform
