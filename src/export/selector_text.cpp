#include "export/selector_text.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace cssfilter {
namespace {

// Characters written as escapes wherever they stand: the import's scanner
// would read them as structure (a block, a statement end, a comment, an
// at-rule, a comment marker), its selector split as a second selector, and
// "#" as an id.
// As strchr(set, c) != nullptr, which holds for the zero byte too.
constexpr bool inSet(unsigned char c, std::string_view set) { return c == 0 || set.find(static_cast<char>(c)) != set.npos; }

// A 256-entry table of the bytes `keep` accepts, built at compile time.
template <class Keep>
constexpr std::array<bool, 256> byteTable(Keep keep) {
  std::array<bool, 256> table{};
  for (unsigned c = 0; c < 256; ++c) table[c] = keep(static_cast<unsigned char>(c));
  return table;
}

constexpr auto kAlwaysEscaped = byteTable(
    [](unsigned char c) { return c < 0x20 || c == 0x7F || inSet(c, "#{}/@\\,;<"); });
constexpr auto kAttributeOperator = byteTable([](unsigned char c) { return inSet(c, "~|^$*"); });
constexpr auto kArgumentPunctuation = byteTable([](unsigned char c) { return inSet(c, "().:[]=>+~*|^$%"); });

constexpr bool alwaysEscaped(unsigned char c) { return kAlwaysEscaped[c]; }
constexpr bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// A character that may stand in an identifier, as itself or escaped.
constexpr bool startsName(unsigned char c) { return isLetter(c) || c == '_' || c >= 0x80 || alwaysEscaped(c); }
constexpr bool continuesName(unsigned char c) { return startsName(c) || isDigit(c) || c == '-'; }
// A byte of the name that continues an identifier as itself (a space as "_").
constexpr auto kPlainInName = byteTable([](unsigned char c) {
  const unsigned char shown = c == ' ' ? '_' : c;
  return continuesName(shown) && !alwaysEscaped(shown);
});

void appendEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('\\');
  if (c >= 0x10) out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 0xF]);
  out.push_back(' ');
}

// Reads the name as a selector of compound selectors joined by ">", "+"
// or "~" (type or "*", then classes, attributes, pseudo-classes and
// pseudo-elements with their arguments) and writes it, escaped, as it goes.
// read() fails on anything else; the output is then of no use.
class SelectorReader {
 public:
  SelectorReader(std::string_view name, std::string& out) : name_(name), out_(out) {}

  bool read() {
    if (!compound()) return false;
    while (more()) {
      const unsigned char c = at(pos_);
      if (c != '>' && c != '+' && c != '~') return false;
      take();
      if (!compound()) return false;
    }
    return true;
  }

 private:
  bool more() const { return pos_ < name_.size(); }
  // Spaces are written as "_".
  unsigned char at(std::size_t i) const {
    const auto c = static_cast<unsigned char>(name_[i]);
    return c == ' ' ? '_' : c;
  }
  bool next(unsigned char c) const { return more() && at(pos_) == c; }
  void take() { out_.push_back(static_cast<char>(at(pos_++))); }
  void takeNameChar() {
    const unsigned char c = at(pos_++);
    if (alwaysEscaped(c)) {
      appendEscape(out_, c);
    } else {
      out_.push_back(static_cast<char>(c));
    }
  }

  bool identAt(std::size_t i) const {
    if (i >= name_.size()) return false;
    const unsigned char c = at(i);
    if (c == '-') {
      return i + 1 < name_.size() && (at(i + 1) == '-' || startsName(at(i + 1)) || isDigit(at(i + 1)));
    }
    return startsName(c) || isDigit(c);
  }

  // An identifier (identAt(pos_) holds); a digit where it starts is escaped.
  void ident() {
    if (next('-')) {
      take();
      if (next('-')) take();
    }
    if (more() && isDigit(at(pos_))) appendEscape(out_, at(pos_++));
    while (more()) {
      // A run of characters written as they are goes out in one piece.
      std::size_t end = pos_;
      while (end < name_.size() && kPlainInName[static_cast<unsigned char>(name_[end])]) ++end;
      if (end != pos_) {
        takePlain(end);
        continue;
      }
      if (!continuesName(at(pos_))) break;
      takeNameChar();
    }
  }
  // Writes the characters up to `end` as they are (spaces as "_").
  void takePlain(std::size_t end) {
    const std::size_t from = out_.size();
    out_.append(name_.substr(pos_, end - pos_));
    for (std::size_t i = from; i < out_.size(); ++i) {
      if (out_[i] == ' ') out_[i] = '_';
    }
    pos_ = end;
  }

  bool compound() {
    const std::size_t start = pos_;
    if (next('*')) {
      take();
    } else if (identAt(pos_)) {
      ident();
    }
    while (more()) {
      if (next('.')) {
        take();
        if (!identAt(pos_)) return false;
        ident();
      } else if (next('[')) {
        if (!attribute()) return false;
      } else if (next(':')) {
        take();
        if (next(':')) take();
        if (!identAt(pos_)) return false;
        ident();
        if (next('(') && !arguments()) return false;
      } else {
        break;
      }
    }
    return pos_ != start;
  }

  bool attribute() {
    take();  // "["
    if (!identAt(pos_)) return false;
    ident();
    if (!next(']')) {
      if (more() && kAttributeOperator[at(pos_)] && pos_ + 1 < name_.size() && at(pos_ + 1) == '=') take();
      if (!next('=')) return false;
      take();
      if (next('"') || next('\'')) {
        if (!quoted()) return false;
      } else if (identAt(pos_)) {
        ident();
      } else {
        return false;
      }
    }
    if (!next(']')) return false;
    take();
    return true;
  }

  bool quoted() {
    const unsigned char quote = at(pos_);
    take();
    while (more() && at(pos_) != quote) takeNameChar();
    if (!more()) return false;
    take();
    return true;
  }

  // "(" ... ")" of a functional pseudo-class, nested brackets and strings
  // included.
  bool arguments() {
    take();
    int depth = 1;
    while (more() && depth > 0) {
      const unsigned char c = at(pos_);
      if (c == '"' || c == '\'') {
        if (!quoted()) return false;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (continuesName(c)) {
        takeNameChar();
      } else if (kArgumentPunctuation[c]) {
        take();
      } else {
        return false;
      }
    }
    return depth == 0;
  }

  std::string_view name_;
  std::string& out_;
  std::size_t pos_ = 0;
};

// The whole name as one identifier.
void appendIdentifier(std::string& out, std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i] == ' ' ? '_' : name[i]);
    const bool start = i == 0 || (i == 1 && name[0] == '-');
    if (isLetter(c) || c == '_' || c >= 0x80 || (isDigit(c) && !start) || (c == '-' && name.size() > 1)) {
      out.push_back(static_cast<char>(c));
    } else {
      appendEscape(out, c);
    }
  }
}

}  // namespace

void appendSelectorText(std::string& out, std::string_view name) {
  const std::size_t start = out.size();
  // "-->" would be skipped as a comment marker.
  if (name.find("-->") == std::string_view::npos && SelectorReader(name, out).read()) return;
  out.resize(start);
  appendIdentifier(out, name);
}

}  // namespace cssfilter
