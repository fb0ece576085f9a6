// wsprintfA: the small formatter of the Win32 API.
//
// A conversion is %[-][#][0][width][.precision][size]type with
//   type   c, d, i, u, x, X, s, and % for a percent sign;
//   size   h (16 bits: the argument is promoted to int and printed as a
//          short), l (32 bits, as LONG and DWORD are), I64 (64 bits); with
//          c and s, l or an upper-case type (C, S) takes WCHAR text, which
//          is converted to the ANSI code page.
// The precision is the fewest digits of a number and the most characters
// of a string; # prefixes hexadecimal with 0x or 0X.  There are no floating
// point or pointer conversions, and no * widths.  A null string prints as
// "(null)"; an unknown type prints as itself.
//
// Output stops at 1024 bytes including the terminating zero; the result is
// the number of characters written, without the zero.

#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "platform/posix/win32_subset.h"

namespace {

constexpr int kMaxOutput = 1024;

class Output {
 public:
  explicit Output(char *buffer) : buffer_(buffer) {}
  bool full() const { return length_ >= kMaxOutput - 1; }
  void put(char c) {
    if (!full()) buffer_[length_++] = c;
  }
  void repeat(char c, int n) {
    for (int i = 0; i < n; ++i) put(c);
  }
  int finish() {
    buffer_[length_] = '\0';
    return length_;
  }

 private:
  char *buffer_;
  int length_ = 0;
};

struct Field {
  bool left = false;
  bool alternate = false;
  bool zero = false;
  int width = 0;
  int precision = -1;
};

void padded(Output &out, const Field &field, const char *text, int length) {
  if (!field.left) out.repeat(' ', field.width - length);
  for (int i = 0; i < length; ++i) out.put(text[i]);
  if (field.left) out.repeat(' ', field.width - length);
}

void number(Output &out, const Field &field, std::uint64_t magnitude, bool negative, unsigned base,
            bool upper) {
  char digits[24];
  int count = 0;
  const char *alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[count++] = alphabet[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  if (field.precision == 0 && count == 1 && digits[0] == '0') count = 0;

  char prefix[2];
  int prefixLength = 0;
  if (negative) {
    prefix[prefixLength++] = '-';
  } else if (field.alternate && base == 16) {
    prefix[0] = '0';
    prefix[1] = upper ? 'X' : 'x';
    prefixLength = 2;
  }
  int zeros = field.precision > count ? field.precision - count : 0;
  int length = prefixLength + zeros + count;
  if (field.zero && !field.left && field.precision < 0 && field.width > length) {
    zeros += field.width - length;
    length = field.width;
  }
  if (!field.left) out.repeat(' ', field.width - length);
  for (int i = 0; i < prefixLength; ++i) out.put(prefix[i]);
  out.repeat('0', zeros);
  while (count > 0) out.put(digits[--count]);
  if (field.left) out.repeat(' ', field.width - length);
}

// The ANSI byte for the WCHAR text at s (one character, which may be a
// surrogate pair); sets `units` to the code units it took.
char ansiOf(const WCHAR *s, int available, int &units) {
  units = available >= 2 && s[0] >= 0xD800 && s[0] <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF
              ? 2
              : 1;
  char b = '?';
  WideCharToMultiByte(CP_ACP, 0, s, units, &b, 1, nullptr, nullptr);
  return b;
}

}  // namespace

extern "C" {

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  if (buffer == nullptr) return 0;
  Output out(buffer);
  if (format == nullptr) return out.finish();
  va_list args;
  va_start(args, format);
  const char *f = format;
  while (*f != '\0' && !out.full()) {
    if (*f != '%') {
      out.put(*f++);
      continue;
    }
    ++f;
    Field field;
    for (;; ++f) {
      if (*f == '-') field.left = true;
      else if (*f == '#') field.alternate = true;
      else if (*f == '0') field.zero = true;
      else break;
    }
    while (*f >= '0' && *f <= '9') {
      if (field.width < kMaxOutput) field.width = field.width * 10 + (*f - '0');
      ++f;
    }
    if (*f == '.') {
      ++f;
      field.precision = 0;
      while (*f >= '0' && *f <= '9') {
        if (field.precision < kMaxOutput) field.precision = field.precision * 10 + (*f - '0');
        ++f;
      }
    }
    enum { Default, Short, Long, Wide64 } size = Default;
    if (*f == 'h') {
      size = Short;
      ++f;
    } else if (*f == 'l') {
      size = Long;
      ++f;
    } else if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
      size = Wide64;
      f += 3;
    }
    const char type = *f;
    if (type == '\0') break;
    ++f;
    switch (type) {
      case 'd':
      case 'i': {
        std::int64_t v;
        if (size == Wide64) v = va_arg(args, long long);
        else if (size == Short) v = static_cast<short>(va_arg(args, int));
        else v = va_arg(args, int);
        const bool negative = v < 0;
        const std::uint64_t magnitude =
            negative ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
        number(out, field, magnitude, negative, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        std::uint64_t v;
        if (size == Wide64) v = va_arg(args, unsigned long long);
        else if (size == Short) v = static_cast<unsigned short>(va_arg(args, unsigned));
        else v = va_arg(args, unsigned);
        number(out, field, v, false, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      case 'c':
      case 'C': {
        const bool wide = type == 'C' ? size != Short : size == Long;
        char c;
        if (wide) {
          const WCHAR unit = static_cast<WCHAR>(va_arg(args, unsigned));
          int units;
          c = ansiOf(&unit, 1, units);
        } else {
          c = static_cast<char>(va_arg(args, int));
        }
        padded(out, field, &c, 1);
        break;
      }
      case 's':
      case 'S': {
        const bool wide = type == 'S' ? size != Short : size == Long;
        // Nothing beyond the output limit can be printed, so a larger
        // precision is cut to it (which also bounds the converted text).
        const int limit =
            field.precision >= 0 && field.precision < kMaxOutput ? field.precision : kMaxOutput;
        if (wide) {
          const WCHAR *s = va_arg(args, const WCHAR *);
          if (s == nullptr) {
            padded(out, field, "(null)", field.precision >= 0 && field.precision < 6 ? field.precision : 6);
            break;
          }
          char text[kMaxOutput];
          int length = 0;
          int available = 0;
          while (available <= limit && s[available] != 0) ++available;
          for (int i = 0; i < available && length < limit;) {
            int units;
            text[length++] = ansiOf(s + i, available - i, units);
            i += units;
          }
          padded(out, field, text, length);
        } else {
          const char *s = va_arg(args, const char *);
          if (s == nullptr) s = "(null)";
          int length = 0;
          while (length < limit && s[length] != '\0') ++length;
          padded(out, field, s, length);
        }
        break;
      }
      default:  // %% and unknown types print the type character
        out.put(type);
        break;
    }
  }
  va_end(args);
  return out.finish();
}

}  // extern "C"
