// Byte classes of the C locale, applied to the unsigned byte value and written
// out here so that neither the locale nor the signedness of char can change
// them.  Bytes 0x80-0xFF belong to no class.
#pragma once

#include <string>
#include <string_view>

namespace cssfilter::ascii {

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// 0x00-0x1F and 0x7F; tab, line feed and carriage return are both.
constexpr bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isAlnum(unsigned char c) { return isAlpha(c) || isDigit(c); }
constexpr bool isHexDigit(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char toLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// Lowers "A"-"Z" in place; every other byte stays.
inline void lowerInPlace(std::string& text) {
  for (char& c : text) c = toLower(c);
}
inline std::string lowered(std::string_view text) {
  std::string copy(text);
  lowerInPlace(copy);
  return copy;
}
// Whether `text` lowered is `lower` (which is in lower case), without a copy.
constexpr bool equalsLowered(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (toLower(text[i]) != lower[i]) return false;
  }
  return true;
}
}  // namespace cssfilter::ascii
