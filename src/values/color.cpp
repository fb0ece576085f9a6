// Colour table, system colours and colour text -> COLORREF number.
#include "values/color.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32.h"
#include "values/ascii.h"

namespace cssfilter {
namespace {

struct NamedColor {
  const char* name;
  const char* text;
};

// Two entries keep their historical values: "mediumpurple" is #9370d8 and
// "palevioletred" is #d87093; existing documents were written against them.
constexpr std::array<NamedColor, 147> kNamedColors = {{
    {"aliceblue", "#f0f8ff"},
    {"antiquewhite", "#faebd7"},
    {"aqua", "#00ffff"},
    {"aquamarine", "#7fffd4"},
    {"azure", "#f0ffff"},
    {"beige", "#f5f5dc"},
    {"bisque", "#ffe4c4"},
    {"black", "#000000"},
    {"blanchedalmond", "#ffebcd"},
    {"blue", "#0000ff"},
    {"blueviolet", "#8a2be2"},
    {"brown", "#a52a2a"},
    {"burlywood", "#deb887"},
    {"cadetblue", "#5f9ea0"},
    {"chartreuse", "#7fff00"},
    {"chocolate", "#d2691e"},
    {"coral", "#ff7f50"},
    {"cornflowerblue", "#6495ed"},
    {"cornsilk", "#fff8dc"},
    {"crimson", "#dc143c"},
    {"cyan", "#00ffff"},
    {"darkblue", "#00008b"},
    {"darkcyan", "#008b8b"},
    {"darkgoldenrod", "#b8860b"},
    {"darkgray", "#a9a9a9"},
    {"darkgrey", "#a9a9a9"},
    {"darkgreen", "#006400"},
    {"darkkhaki", "#bdb76b"},
    {"darkmagenta", "#8b008b"},
    {"darkolivegreen", "#556b2f"},
    {"darkorange", "#ff8c00"},
    {"darkorchid", "#9932cc"},
    {"darkred", "#8b0000"},
    {"darksalmon", "#e9967a"},
    {"darkseagreen", "#8fbc8f"},
    {"darkslateblue", "#483d8b"},
    {"darkslategray", "#2f4f4f"},
    {"darkslategrey", "#2f4f4f"},
    {"darkturquoise", "#00ced1"},
    {"darkviolet", "#9400d3"},
    {"deeppink", "#ff1493"},
    {"deepskyblue", "#00bfff"},
    {"dimgray", "#696969"},
    {"dimgrey", "#696969"},
    {"dodgerblue", "#1e90ff"},
    {"firebrick", "#b22222"},
    {"floralwhite", "#fffaf0"},
    {"forestgreen", "#228b22"},
    {"fuchsia", "#ff00ff"},
    {"gainsboro", "#dcdcdc"},
    {"ghostwhite", "#f8f8ff"},
    {"gold", "#ffd700"},
    {"goldenrod", "#daa520"},
    {"gray", "#808080"},
    {"grey", "#808080"},
    {"green", "#008000"},
    {"greenyellow", "#adff2f"},
    {"honeydew", "#f0fff0"},
    {"hotpink", "#ff69b4"},
    {"indianred", "#cd5c5c"},
    {"indigo", "#4b0082"},
    {"ivory", "#fffff0"},
    {"khaki", "#f0e68c"},
    {"lavender", "#e6e6fa"},
    {"lavenderblush", "#fff0f5"},
    {"lawngreen", "#7cfc00"},
    {"lemonchiffon", "#fffacd"},
    {"lightblue", "#add8e6"},
    {"lightcoral", "#f08080"},
    {"lightcyan", "#e0ffff"},
    {"lightgoldenrodyellow", "#fafad2"},
    {"lightgray", "#d3d3d3"},
    {"lightgrey", "#d3d3d3"},
    {"lightgreen", "#90ee90"},
    {"lightpink", "#ffb6c1"},
    {"lightsalmon", "#ffa07a"},
    {"lightseagreen", "#20b2aa"},
    {"lightskyblue", "#87cefa"},
    {"lightslategray", "#778899"},
    {"lightslategrey", "#778899"},
    {"lightsteelblue", "#b0c4de"},
    {"lightyellow", "#ffffe0"},
    {"lime", "#00ff00"},
    {"limegreen", "#32cd32"},
    {"linen", "#faf0e6"},
    {"magenta", "#ff00ff"},
    {"maroon", "#800000"},
    {"mediumaquamarine", "#66cdaa"},
    {"mediumblue", "#0000cd"},
    {"mediumorchid", "#ba55d3"},
    {"mediumpurple", "#9370d8"},
    {"mediumseagreen", "#3cb371"},
    {"mediumslateblue", "#7b68ee"},
    {"mediumspringgreen", "#00fa9a"},
    {"mediumturquoise", "#48d1cc"},
    {"mediumvioletred", "#c71585"},
    {"midnightblue", "#191970"},
    {"mintcream", "#f5fffa"},
    {"mistyrose", "#ffe4e1"},
    {"moccasin", "#ffe4b5"},
    {"navajowhite", "#ffdead"},
    {"navy", "#000080"},
    {"oldlace", "#fdf5e6"},
    {"olive", "#808000"},
    {"olivedrab", "#6b8e23"},
    {"orange", "#ffa500"},
    {"orangered", "#ff4500"},
    {"orchid", "#da70d6"},
    {"palegoldenrod", "#eee8aa"},
    {"palegreen", "#98fb98"},
    {"paleturquoise", "#afeeee"},
    {"palevioletred", "#d87093"},
    {"papayawhip", "#ffefd5"},
    {"peachpuff", "#ffdab9"},
    {"peru", "#cd853f"},
    {"pink", "#ffc0cb"},
    {"plum", "#dda0dd"},
    {"powderblue", "#b0e0e6"},
    {"purple", "#800080"},
    {"red", "#ff0000"},
    {"rosybrown", "#bc8f8f"},
    {"royalblue", "#4169e1"},
    {"saddlebrown", "#8b4513"},
    {"salmon", "#fa8072"},
    {"sandybrown", "#f4a460"},
    {"seagreen", "#2e8b57"},
    {"seashell", "#fff5ee"},
    {"sienna", "#a0522d"},
    {"silver", "#c0c0c0"},
    {"skyblue", "#87ceeb"},
    {"slateblue", "#6a5acd"},
    {"slategray", "#708090"},
    {"slategrey", "#708090"},
    {"snow", "#fffafa"},
    {"springgreen", "#00ff7f"},
    {"steelblue", "#4682b4"},
    {"tan", "#d2b48c"},
    {"teal", "#008080"},
    {"thistle", "#d8bfd8"},
    {"tomato", "#ff6347"},
    {"turquoise", "#40e0d0"},
    {"violet", "#ee82ee"},
    {"wheat", "#f5deb3"},
    {"white", "#ffffff"},
    {"whitesmoke", "#f5f5f5"},
    {"yellow", "#ffff00"},
    {"yellowgreen", "#9acd32"},
}};

struct SystemColor {
  const char* name;
  int index;  // GetSysColor index
};

constexpr std::array<SystemColor, 26> kSystemColors = {{
    {"activeborder", 10},
    {"activecaption", 2},
    {"appworkspace", 12},
    {"background", 1},
    {"buttonface", 15},
    {"buttonhighlight", 20},
    {"buttontext", 18},
    {"captiontext", 9},
    {"greytext", 17},
    {"highlight", 13},
    {"highlighttext", 14},
    {"inactiveborder", 11},
    {"inactivecaption", 3},
    {"infobackground", 24},
    {"infotext", 23},
    {"menu", 4},
    {"menutext", 7},
    {"scrollbar", 0},
    {"threeddarkshadow", 21},
    {"threedface", 15},
    {"threedhighlight", 20},
    {"threedlightshadow", 22},
    {"threedshadow", 16},
    {"window", 5},
    {"windowframe", 6},
    {"windowtext", 8},
}};

// Character classes of the C locale, independent of the process locale.
bool isSpaceC(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');  // tab, line feed, vertical tab, form feed, return
}
bool isDigitC(unsigned char c) { return c >= '0' && c <= '9'; }
int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
void lowerAscii(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::map<std::string, std::string> buildColorTable() {
  std::map<std::string, std::string> table;
  for (const NamedColor& color : kNamedColors) table.emplace(color.name, color.text);
  // The system colours in force now, at load; later changes are not seen.
  for (const SystemColor& color : kSystemColors) {
    table.emplace(color.name, sysColorText(color.index));
  }
  return table;
}

// Reads hexadecimal digits the way strtol(text, nullptr, 16) does: leading
// blanks, an optional sign and an optional "0x" prefix, then digits up to the
// first character that is not one; no digits give 0.  At most six digits
// arrive here, so the value cannot overflow.
std::int32_t readHex(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpaceC(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      hexValue(static_cast<unsigned char>(text[i + 2])) >= 0) {
    i += 2;
  }
  std::int32_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = hexValue(static_cast<unsigned char>(text[i]));
    if (digit < 0) break;
    value = value * 16 + digit;
  }
  return negative ? -value : value;
}

// "#rrggbb" (seven characters) -> red + green * 256 + blue * 65536.
ColorNumber hexColor(std::string_view sevenChars) {
  auto bits = static_cast<std::uint32_t>(readHex(sevenChars.substr(1)));
  std::uint32_t red = (bits >> 16) & 0xffu;
  std::uint32_t green = (bits >> 8) & 0xffu;
  std::uint32_t blue = bits & 0xffu;
  return static_cast<ColorNumber>(red + green * 256u + blue * 65536u);
}

// One number of a colour function: digits, an optional fraction and an
// optional "%" (a hue may carry an angle unit instead).
//
// Overlong numbers: the digits accumulate in 32 bits and saturate at
// UINT32_MAX (an enormous component simply clamps), and fraction digits after
// the seventh are ignored, so the scale never exceeds 10^7 and always fits.
// The scaling is done in 64 bits, so value * 255 cannot wrap.
struct FunctionNumber {
  std::uint32_t value = 0;  // every digit read, the fraction's included
  std::uint32_t scale = 1;  // 10 per fraction digit read
  bool percent = false;
  bool negative = false;
};

class FunctionReader {
 public:
  FunctionReader(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  bool atEnd() const { return pos_ >= text_.size(); }
  void skipSpaces() {
    while (!atEnd() && isSpaceC(at(pos_))) ++pos_;
  }
  // Skips spaces; true (and past it) when the next byte is `c`.
  bool take(char c) {
    skipSpaces();
    if (atEnd() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool nextIsDigit() const { return !atEnd() && isDigitC(at(pos_)); }

  // A number after optional spaces: a digit first (or a point before one
  // when `leadingPoint`), "." only before a digit.  False when there is none,
  // or when the text ends right after its digits.
  bool number(FunctionNumber& out, bool leadingPoint = false, bool sign = false) {
    skipSpaces();
    out = FunctionNumber{};
    if (sign && !atEnd() && (text_[pos_] == '-' || text_[pos_] == '+')) {
      out.negative = text_[pos_] == '-';
      ++pos_;
    }
    const bool point = leadingPoint && !atEnd() && text_[pos_] == '.';
    if (!point && !nextIsDigit()) return false;
    while (nextIsDigit()) out.value = accumulate(out.value, at(pos_++));
    if (atEnd()) return false;
    if (text_[pos_] == '.') {
      ++pos_;
      if (!nextIsDigit()) return false;
      for (int digits = 0; nextIsDigit(); ++pos_, ++digits) {
        if (digits < kMaxFractionDigits) {
          out.value = accumulate(out.value, at(pos_));
          out.scale *= 10;
        }
      }
      if (atEnd()) return false;
    }
    if (text_[pos_] == '%') {
      out.percent = true;
      ++pos_;
    }
    return true;
  }
  // The letters right after a number (an angle unit), lowered.
  std::string unit() {
    std::string letters;
    while (!atEnd() && ((at(pos_) | 0x20) >= 'a' && (at(pos_) | 0x20) <= 'z')) {
      letters.push_back(static_cast<char>(at(pos_++) | 0x20));
    }
    return letters;
  }

 private:
  static constexpr int kMaxFractionDigits = 7;
  static std::uint32_t accumulate(std::uint32_t value, unsigned char digit) {
    const std::uint64_t next = std::uint64_t{value} * 10u + (digit - '0');
    return next > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(next);
  }
  unsigned char at(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }

  std::string_view text_;
  std::size_t pos_;
};

// 0-255 from a component: a percentage of 255, or the number itself,
// rounded half up either way.  `clamped` is set when it lay above 255.
std::uint32_t channel(const FunctionNumber& n, bool percent, bool& clamped) {
  std::uint64_t value;
  if (percent) {
    const std::uint64_t divisor = std::uint64_t{100} * n.scale;
    value = (std::uint64_t{n.value} * 255u + divisor / 2) / divisor;
  } else {
    value = (std::uint64_t{n.value} + n.scale / 2) / n.scale;
  }
  if (value > 255) {
    clamped = true;
    return 255;
  }
  return static_cast<std::uint32_t>(value);
}

double fraction(const FunctionNumber& n) {
  const double value = static_cast<double>(n.value) / n.scale;
  return n.negative ? -value : value;
}

// An alpha after "," or "/": a number (".5" too) or a percentage, kept
// within 0 to 1; `alpha` stays as it was when there is none.
void readAlpha(FunctionReader& reader, double& alpha) {
  FunctionNumber n;
  if (reader.number(n, true)) alpha = std::clamp(fraction(n) / (n.percent ? 100 : 1), 0.0, 1.0);
}

ColorNumber fromChannels(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return static_cast<ColorNumber>(red + green * 256u + blue * 65536u);
}

// The components of "rgb(" or "rgba(" text, from just after the parenthesis.
//
// With commas, the first component decides whether all three are
// percentages: later ones are scaled as percentages with or without their
// own "%", and a "%" on a later one is refused when the first had none.
// Separated by spaces, each component is a number or a percentage of its
// own, and an alpha follows a "/".  Numbers with a fraction are rounded.
// After the components the rest of the text is not examined (an alpha that
// cannot be read is no alpha), but the text must not end right after the
// digits of the last number.
ColorReading rgbColor(std::string_view text, std::size_t pos) {
  FunctionReader reader(text, pos);
  ColorReading result;
  FunctionNumber n[3];
  if (!reader.number(n[0])) return result;
  const bool commas = reader.take(',');
  if (!commas && !reader.nextIsDigit()) return result;
  for (int k = 1; k < 3; ++k) {
    if (k == 2 && commas && !reader.take(',')) return result;
    if (!reader.number(n[k])) return result;
    if (commas && n[k].percent && !n[0].percent) return result;
  }
  std::uint32_t channels[3];
  for (int k = 0; k < 3; ++k) {
    channels[k] = channel(n[k], commas ? n[0].percent : n[k].percent, result.clamped);
  }
  if (reader.take(commas ? ',' : '/')) readAlpha(reader, result.alpha);
  result.color = fromChannels(channels[0], channels[1], channels[2]);
  return result;
}

// The components of "hsl(" or "hsla(" text: a hue (degrees, or an angle
// unit), saturation and lightness in per cent, with commas or spaces as in
// rgbColor.
// The numbers of an hsl() colour as written.
struct HslNumbers {
  double hue = 0;  // in degrees
  FunctionNumber s;
  FunctionNumber l;
  double alpha = 1;
};

// Reads the numbers of an hsl() colour whose first one is at `pos`; false
// when they do not read as one (any that do make a colour).
bool readHslNumbers(std::string_view text, std::size_t pos, HslNumbers& out) {
  FunctionReader reader(text, pos);
  FunctionNumber hueNumber;
  if (!reader.number(hueNumber, true, true) || hueNumber.percent) return false;
  double& hue = out.hue;
  hue = fraction(hueNumber);
  const std::string unit = reader.unit();
  if (unit == "rad") {
    hue = hue * 180 / 3.14159265358979323846;
  } else if (unit == "grad") {
    hue = hue * 0.9;
  } else if (unit == "turn") {
    hue = hue * 360;
  } else if (!unit.empty() && unit != "deg") {
    return false;
  }
  const bool commas = reader.take(',');
  if (!reader.number(out.s, true)) return false;
  if (commas && !reader.take(',')) return false;
  if (!reader.number(out.l, true)) return false;
  if (commas && (!out.s.percent || !out.l.percent)) return false;
  if (reader.take(commas ? ',' : '/')) readAlpha(reader, out.alpha);
  return true;
}

ColorReading hslColor(std::string_view text, std::size_t pos) {
  ColorReading result;
  HslNumbers numbers;
  if (!readHslNumbers(text, pos, numbers)) return result;
  double hue = numbers.hue;
  const FunctionNumber& s = numbers.s;
  const FunctionNumber& l = numbers.l;
  result.alpha = numbers.alpha;

  auto percentOf = [&](const FunctionNumber& n) {
    const double value = fraction(n) / 100;
    if (value > 1) result.clamped = true;
    return std::clamp(value, 0.0, 1.0);
  };
  const double saturation = percentOf(s);
  const double lightness = percentOf(l);
  if (!std::isfinite(hue)) hue = 0;
  hue = std::fmod(hue, 360.0);
  if (hue < 0) hue += 360;
  // The usual conversion through the chroma of the colour.
  const double chroma = (1 - std::fabs(2 * lightness - 1)) * saturation;
  const double sector = hue / 60;
  const double x = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1));
  double rgb[3] = {0, 0, 0};
  switch (static_cast<int>(sector)) {
    case 0: rgb[0] = chroma; rgb[1] = x; break;
    case 1: rgb[0] = x; rgb[1] = chroma; break;
    case 2: rgb[1] = chroma; rgb[2] = x; break;
    case 3: rgb[1] = x; rgb[2] = chroma; break;
    case 4: rgb[0] = x; rgb[2] = chroma; break;
    default: rgb[0] = chroma; rgb[2] = x; break;
  }
  const double base = lightness - chroma / 2;
  std::uint32_t channels[3];
  for (int k = 0; k < 3; ++k) {
    channels[k] = static_cast<std::uint32_t>(std::lround(std::clamp((rgb[k] + base) * 255, 0.0, 255.0)));
  }
  result.color = fromChannels(channels[0], channels[1], channels[2]);
  return result;
}

}  // namespace

std::string sysColorText(int index) {
  DWORD value = GetSysColor(index);
  char buffer[32] = {};
  wsprintfA(buffer, "#%02hx%02hx%02hx", static_cast<WORD>(value & 0xffu),
            static_cast<WORD>((value >> 8) & 0xffu), static_cast<WORD>((value >> 16) & 0xffu));
  return buffer;
}

const std::map<std::string, std::string>& colorTable() {
  static const std::map<std::string, std::string> table = buildColorTable();
  return table;
}

namespace {

// The colour table's names with their numbers, in the table's (sorted)
// order, so that a name is found without building a key string.
struct NamedNumber {
  std::string_view name;
  ColorNumber color;
};
std::vector<NamedNumber> buildNamedNumbers() {
  std::vector<NamedNumber> numbers;
  numbers.reserve(colorTable().size());
  for (const auto& [name, text] : colorTable()) numbers.push_back({name, hexColor(text)});
  return numbers;
}
const std::vector<NamedNumber>& namedNumbers() {
  static const std::vector<NamedNumber> numbers = buildNamedNumbers();
  return numbers;
}
// Longer than any name of the table.
constexpr std::size_t kLongestColorName = 32;

// The number of the colour named `name` in any letter case, or kNotAColor.
ColorNumber namedColor(std::string_view name) {
  if (name.empty() || name.size() > kLongestColorName) return kNotAColor;
  // Every name of the table is made of letters alone.
  char lowered[kLongestColorName];
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = static_cast<char>(name[i] | 0x20);
    if (c < 'a' || c > 'z') return kNotAColor;
    lowered[i] = c;
  }
  const std::string_view key(lowered, name.size());
  const auto& numbers = namedNumbers();
  const auto found = std::lower_bound(numbers.begin(), numbers.end(), key,
                                      [](const NamedNumber& a, std::string_view b) { return a.name < b; });
  return found != numbers.end() && found->name == key ? found->color : kNotAColor;
}

// Builds the tables while the library loads, before any conversion can run.
[[maybe_unused]] const auto& kLoadedColorTable = colorTable();
[[maybe_unused]] const auto& kLoadedNamedNumbers = namedNumbers();

// Whether `text` starts with `prefix` (lower case) in any letter case.
bool startsWithLowered(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && ascii::equalsLowered(text.substr(0, prefix.size()), prefix);
}

}  // namespace

void trimRight(std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && isSpaceC(static_cast<unsigned char>(text[end - 1]))) --end;
  text.erase(end);
}

namespace {

// Whether a trimmed word that starts with "hsl" in any case reads as a
// colour, as readColor would say (no colour name starts so): its numbers
// read, without working out the colour.
bool readsAsHsl(std::string_view word) {
  HslNumbers numbers;
  for (const std::string_view function : {"hsl(", "hsla("}) {
    if (startsWithLowered(word, function)) return readHslNumbers(word, function.size(), numbers);
  }
  return false;
}

// isColorValue; `lowered`: the word has no capitals to lower.
bool colorValue(std::string& word, bool lowered) {
  trimRight(word);
  if (word.size() < 3) return false;
  // "rgb" in any letter case, as a function name is in CSS, whatever
  // follows; an "hsl" function only when it reads as a colour.  The word is
  // lowered like a colour name, which is how the mapping reads it.
  const auto startsWith = [&](const char* name) {
    return (word[0] | 0x20) == name[0] && (word[1] | 0x20) == name[1] && (word[2] | 0x20) == name[2];
  };
  if (startsWith("rgb") || (startsWith("hsl") && readsAsHsl(word))) {
    if (!lowered) lowerAscii(word);
    return true;
  }
  if (word[0] == '#') {
    if (word.size() != 4 && word.size() != 7) return false;
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (hexValue(static_cast<unsigned char>(word[i])) < 0) return false;
    }
    return true;
  }
  if (!lowered) lowerAscii(word);
  return namedColor(word) != kNotAColor;
}

}  // namespace

bool isColorValue(std::string& word) { return colorValue(word, false); }

bool isLoweredColorValue(std::string& word) { return colorValue(word, true); }

ColorReading readColor(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isSpaceC(static_cast<unsigned char>(text[n - 1]))) --n;
  text = text.substr(0, n);
  ColorReading result;

  if (n > 0 && text[0] == '#') {
    if (n == 7) {
      result.color = hexColor(text);
    } else if (n == 4) {
      const char doubled[7] = {'#', text[1], text[1], text[2], text[2], text[3], text[3]};
      result.color = hexColor(std::string_view(doubled, sizeof doubled));
    }
    return result;
  }

  // Names and function names in any letter case; the numbers of a function
  // hold no letter that its reading would tell from its lower case.
  if (const ColorNumber named = namedColor(text); named != kNotAColor) {
    result.color = named;
    return result;
  }
  // The functions by their first letter.
  const char first = text.empty() ? '\0' : ascii::toLower(text[0]);
  if (first == 'r') {
    for (const std::string_view function : {"rgb(", "rgba("}) {
      if (startsWithLowered(text, function)) return rgbColor(text, function.size());
    }
  } else if (first == 'h') {
    for (const std::string_view function : {"hsl(", "hsla("}) {
      if (startsWithLowered(text, function)) return hslColor(text, function.size());
    }
  }
  return result;
}

ColorNumber parseColor(const char* text) {
  return text == nullptr ? kNotAColor : readColor(text).color;
}

bool isColorFunction(std::string_view word) {
  if (word.size() < 4) return false;
  // Each byte with bit 5 set, as the names are compared.
  const auto is = [&](std::size_t k, char c) { return (word[k] | 0x20) == c; };
  if (!(is(0, 'r') && is(1, 'g') && is(2, 'b')) && !(is(0, 'h') && is(1, 's') && is(2, 'l'))) return false;
  return is(3, '(') || (word.size() >= 5 && is(3, 'a') && is(4, '('));
}

bool isTransparentColor(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && isSpaceC(static_cast<unsigned char>(text[n - 1]))) --n;
  text = text.substr(0, n);
  // An hsl() colour's alpha is read without working the colour out; any
  // other text as readColor reads it (no colour name starts with "hsl").
  for (const std::string_view function : {"hsl(", "hsla("}) {
    if (!startsWithLowered(text, function)) continue;
    HslNumbers numbers;
    return readHslNumbers(text, function.size(), numbers) && numbers.alpha == 0;
  }
  const ColorReading reading = readColor(text);
  return reading.color != kNotAColor && reading.alpha == 0;
}

}  // namespace cssfilter
