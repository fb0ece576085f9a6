#include "text_codec.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/cp1252.h"

namespace cssfilter_cli {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// A surrogate code point or one past U+10FFFF has no UTF-8 form: it is
// written as U+FFFD, so that what the tool prints is always well-formed.
void appendUtf8(std::string &out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one character at `i` and advances past it; a malformed sequence
// gives U+FFFD and advances by one byte.
char32_t nextUtf8(std::string_view s, std::size_t &i) {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int extra = (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : 0;
  if (extra == 0 || s.size() - i <= static_cast<std::size_t>(extra)) {
    ++i;
    return kReplacement;
  }
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (t & 0x3F);
  }
  // An overlong form, a surrogate or a value past U+10FFFF is malformed
  // too: its first byte becomes U+FFFD and each byte after it is read anew.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::string utf8Of(char32_t character) {
  std::string out;
  appendUtf8(out, character);
  return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = nextUtf8(text, i);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ansiToUtf8(std::string_view text) {
  std::string out;
  for (char ch : text) appendUtf8(out, cssfilter::platform::fromWindows1252(static_cast<unsigned char>(ch)));
  return out;
}

std::string utf8ToAnsi(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const int byte = cssfilter::platform::toWindows1252(nextUtf8(text, i));
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

}  // namespace cssfilter_cli

namespace cssfilter_cli {

bool isValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // nextUtf8 gives U+FFFD for a malformed sequence; a real U+FFFD is
    // the three bytes EF BF BD.
    std::size_t start = i;
    char32_t c = nextUtf8(text, i);
    if (c == kReplacement && text.substr(start, 3) != "\xEF\xBF\xBD") return false;
  }
  return true;
}

bool hasNonAscii(std::string_view text) {
  for (char ch : text)
    if (static_cast<unsigned char>(ch) >= 0x80) return true;
  return false;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++width;
  return width;
}

}  // namespace cssfilter_cli

// ---- encodings, through iconv ------------------------------------------------


namespace cssfilter_cli {
namespace {

// An iconv conversion, closed when it goes.
class Converter {
 public:
  Converter(const std::string &to, const std::string &from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; on a failure, `stop` is the offset of the byte
  // where it stopped and the result is errno (EILSEQ: a byte not valid in
  // the source encoding, or a character the target lacks; EINVAL: the text
  // ends inside a character).
  int convert(std::span<const std::uint8_t> in, std::string &out, std::size_t &stop) {
    out.clear();
    out.resize(in.size() * 2 + 16);
    char *source = const_cast<char *>(reinterpret_cast<const char *>(in.data()));
    std::size_t left = in.size();
    std::size_t used = 0;
    for (;;) {
      char *target = out.data() + used;
      std::size_t room = out.size() - used;
      const std::size_t n = iconv(cd_, left > 0 ? &source : nullptr, &left, &target, &room);
      used = out.size() - room;
      if (n != static_cast<std::size_t>(-1)) {
        if (left == 0 && source != nullptr) {
          source = nullptr;  // once more, to end in the initial shift state
          continue;
        }
        break;
      }
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      stop = in.size() - left;
      out.resize(used);
      return errno;
    }
    out.resize(used);
    return 0;
  }

 private:
  iconv_t cd_;
};

// The name as the lookup compares it: capitals, without "-", "_" or blanks.
std::string squeezed(const std::string &name) {
  std::string out;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string byteWords(std::span<const std::uint8_t> bytes, std::size_t at) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "byte 0x";
  out += kHex[bytes[at] >> 4];
  out += kHex[bytes[at] & 0xF];
  return out;
}

// UTF-16 code units as UTF-16LE bytes after a byte-order mark, with a
// terminating zero character.
Bytes utf16Text(std::u16string_view units) {
  Bytes text;
  text.reserve(2 * units.size() + 4);
  auto put = [&](char16_t u) {
    text.push_back(static_cast<std::uint8_t>(u & 0xFF));
    text.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  put(0xFEFF);
  for (char16_t u : units) put(u);
  put(0);
  return text;
}

// The bytes as they are.  The filter reads UTF-16 when they begin with a
// byte-order mark and ANSI otherwise; both end at a zero character of their
// width, so an even length and two zero bytes end either.
Bytes terminated(Bytes text) {
  if (text.size() % 2 != 0) text.push_back(0);
  text.push_back(0);
  text.push_back(0);
  return text;
}

bool hasUtf16Mark(std::span<const std::uint8_t> b) {
  return b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}
bool hasUtf8Mark(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}

std::string_view asText(std::span<const std::uint8_t> bytes) {
  return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// The file's characters as UTF-16 code units in the named encoding, a
// byte-order mark at the start left out.
std::u16string unitsIn(std::span<const std::uint8_t> bytes, const std::string &name) {
  Converter converter("UTF-16LE", name);
  if (!converter.ok()) throw EncodingError(name + " is not an encoding iconv knows");
  std::string out;
  std::size_t stop = 0;
  switch (converter.convert(bytes, out, stop)) {
    case 0: break;
    case EINVAL:
      throw EncodingError("offset " + std::to_string(stop) + ": the text ends inside a character of " + name);
    default:
      throw EncodingError("offset " + std::to_string(stop) + ": " + byteWords(bytes, stop) + " is not valid " + name);
  }
  std::u16string units(out.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                     (static_cast<unsigned char>(out[2 * i + 1]) << 8));
  if (!units.empty() && units.front() == 0xFEFF) units.erase(0, 1);
  return units;
}

// How the automatic choice hands a file over.
enum class Form { AsItIs, MarkedLittle, MarkedBig, Utf8 };

Form automaticForm(std::span<const std::uint8_t> bytes) {
  if (hasUtf16Mark(bytes)) return Form::AsItIs;
  if (const char order = unmarkedUtf16Order(bytes)) return order == 'L' ? Form::MarkedLittle : Form::MarkedBig;
  const std::string_view text = asText(bytes);
  if (hasUtf8Mark(bytes) || (hasNonAscii(text) && isValidUtf8(text))) return Form::Utf8;
  return Form::AsItIs;
}

// The file's bytes after the mark of `form`.
Bytes marked(Bytes bytes, Form form) {
  const std::uint8_t mark[2] = {static_cast<std::uint8_t>(form == Form::MarkedLittle ? 0xFF : 0xFE),
                                static_cast<std::uint8_t>(form == Form::MarkedLittle ? 0xFE : 0xFF)};
  bytes.insert(bytes.begin(), mark, mark + 2);
  return terminated(std::move(bytes));
}

std::u16string unitsOfUtf8(std::span<const std::uint8_t> bytes) {
  if (hasUtf8Mark(bytes)) bytes = bytes.subspan(3);
  return utf8ToUtf16(asText(bytes));
}

}  // namespace

bool knownEncoding(const std::string &name) {
  if (name.empty()) return false;
  Converter converter("UTF-16LE", name);
  return converter.ok();
}

bool isFilterCodePage(const std::string &name) {
  const std::string s = squeezed(name);
  return s == "CP1252" || s == "WINDOWS1252" || s == "MSANSI";
}

bool isUtf8Name(const std::string &name) { return squeezed(name) == "UTF8"; }

char unmarkedUtf16Order(std::span<const std::uint8_t> bytes) {
  // The first units tell: CSS is mostly ASCII (selectors, properties,
  // punctuation), whose units hold one zero byte each.
  const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 4096);
  if (units == 0) return 0;
  std::size_t zeroLow = 0, zeroHigh = 0;  // of little-endian units
  for (std::size_t i = 0; i < units; ++i) {
    const bool low = bytes[2 * i] == 0, high = bytes[2 * i + 1] == 0;
    if (low && high) return 0;  // a zero character: not text
    zeroLow += low;
    zeroHigh += high;
  }
  if (2 * zeroHigh >= units && zeroLow * 4 < zeroHigh) return 'L';
  if (2 * zeroLow >= units && zeroHigh * 4 < zeroLow) return 'B';
  return 0;
}

Bytes importText(std::span<const std::uint8_t> fileBytes, const InputEncoding &encoding) {
  return importText(Bytes(fileBytes.begin(), fileBytes.end()), encoding);
}

Bytes importText(Bytes &&fileBytes, const InputEncoding &encoding) {
  if (!encoding.name.empty()) {
    if (isFilterCodePage(encoding.name)) return terminated(std::move(fileBytes));
    std::u16string units = unitsIn(fileBytes, encoding.name);
    Bytes().swap(fileBytes);
    return utf16Text(units);
  }
  switch (automaticForm(fileBytes)) {
    case Form::AsItIs: return terminated(std::move(fileBytes));
    case Form::MarkedLittle: return marked(std::move(fileBytes), Form::MarkedLittle);
    case Form::MarkedBig: return marked(std::move(fileBytes), Form::MarkedBig);
    case Form::Utf8: break;
  }
  std::u16string units = unitsOfUtf8(fileBytes);
  Bytes().swap(fileBytes);
  return utf16Text(units);
}

Bytes fromFilterCodePage(std::string_view ansi, const std::string &name) {
  std::string utf8 = ansiToUtf8(ansi);
  if (isUtf8Name(name)) return Bytes(utf8.begin(), utf8.end());
  Converter converter(name, "UTF-8");
  if (!converter.ok()) throw EncodingError(name + " is not an encoding iconv knows");
  std::string out;
  std::size_t stop = 0;
  const std::span<const std::uint8_t> in(reinterpret_cast<const std::uint8_t *>(utf8.data()), utf8.size());
  if (converter.convert(in, out, stop) != 0) {
    std::size_t end = stop + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    const std::u16string units = utf8ToUtf16(std::string_view(utf8).substr(stop, end - stop));
    char32_t c = units.empty() ? 0 : units[0];
    if (units.size() == 2) c = 0x10000 + ((c - 0xD800) << 10) + (units[1] - 0xDC00);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(utf8.begin(), utf8.begin() + stop, '\n'));
    throw EncodingError("line " + std::to_string(line) + " of the CSS holds \"" + utf8.substr(stop, end - stop) +
                        "\" (" + code + "), which " + name + " lacks");
  }
  return Bytes(out.begin(), out.end());
}

}  // namespace cssfilter_cli
