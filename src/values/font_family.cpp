// Generic CSS font families -> the concrete faces the host is given, and
// the decoding of escapes in face names.
#include "values/font_family.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "values/ansi_text.h"
#include "values/ascii.h"

namespace cssfilter {

const std::array<const char*, 5> genericFamilyNames = {"serif", "sans-serif", "cursive",
                                                       "fantasy", "monospace"};

namespace {

// Faces in the order of genericFamilyNames.
constexpr std::array<const char*, 5> kGenericFaces = {
    "Times New Roman", "Arial", "Comic Sans MS", "Impact", "Courier New"};

using GenericFontMap = std::map<std::string, const char*, std::less<>>;

const GenericFontMap& genericFontMap() {
  static const GenericFontMap map = [] {
    GenericFontMap built;
    for (std::size_t i = 0; i < genericFamilyNames.size(); ++i) {
      built.emplace(genericFamilyNames[i], kGenericFaces[i]);
    }
    return built;
  }();
  return map;
}

// Builds the map while the library loads.
[[maybe_unused]] const auto& kLoadedGenericFontMap = genericFontMap();

}  // namespace

const char* genericFontFor(std::string_view family) {
  const GenericFontMap& map = genericFontMap();
  auto entry = map.find(family);
  return entry == map.end() ? nullptr : entry->second;
}

std::size_t findUnescaped(std::string_view text, char c, std::size_t from) {
  if (c != '\\') {
    // From one `c` to the next, as long as no backslash comes before it.
    std::size_t i = from;
    while (i < text.size()) {
      const std::size_t hit = text.find(c, i);
      const std::size_t stop = hit == std::string_view::npos ? text.size() : hit;
      const std::size_t escape = text.substr(i, stop - i).find('\\');
      if (escape == std::string_view::npos) return hit;
      i += escape + 2;  // the backslash and the byte it escapes
    }
    return std::string_view::npos;
  }
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == c) {
      return i;
    }
  }
  return std::string_view::npos;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

void appendCodePoint(std::string& out, std::uint32_t codePoint) {
  if (codePoint == 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    codePoint = 0xFFFD;
  }
  // No ANSI code page holds a character beyond the first plane.
  if (codePoint > 0xFFFF) {
    out.push_back('?');
    return;
  }
  const WCHAR unit = static_cast<WCHAR>(codePoint);
  char bytes[8];
  const int written = wideToAnsi(CP_ACP, &unit, 1, bytes, sizeof bytes);
  if (written > 0) {
    out.append(bytes, static_cast<std::size_t>(written));
  } else {
    out.push_back('?');
  }
}

}  // namespace

std::string decodeEscapes(std::string_view text) {
  std::string out;
  decodeEscapes(text, out);
  return out;
}

void decodeEscapes(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '\\') {
      // The bytes up to the next backslash, as they are.
      std::size_t end = text.find('\\', i);
      if (end == std::string_view::npos) end = text.size();
      out.append(text.data() + i, end - i);
      i = end;
      continue;
    }
    if (++i == text.size()) break;
    if (!ascii::isHexDigit(static_cast<unsigned char>(text[i]))) {
      out.push_back(text[i++]);
      continue;
    }
    std::uint32_t codePoint = 0;
    for (int digits = 0;
         digits < 6 && i < text.size() && ascii::isHexDigit(static_cast<unsigned char>(text[i]));
         ++digits, ++i) {
      codePoint = codePoint * 16 + static_cast<std::uint32_t>(hexValue(text[i]));
    }
    if (i < text.size() && ascii::isSpace(static_cast<unsigned char>(text[i]))) ++i;
    appendCodePoint(out, codePoint);
  }
}

}  // namespace cssfilter
