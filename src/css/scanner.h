// The CSS scanner: cuts 8-bit CSS text into rule preludes (the text before a
// "{") and block bodies (the text between "{" and the next "}"), skipping
// comments, comment markers and at-rules.
//
// The scanner knows no strings, escapes or functions: quotes, backslashes
// and parentheses are ordinary bytes, so a ";", "{" or "}" inside a quoted
// string ends whatever is being read.  The only nesting it follows is that of
// an at-rule's block, which it skips whole.  Control characters are dropped
// (not replaced), so a line break inside a prelude joins the words on both
// sides of it.
//
// All state belongs to one Scanner object, so parses on different threads
// never share anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cssfilter {

// Byte classes of the C locale, applied to the unsigned byte value and written
// out here so that neither the locale nor the signedness of char can change
// them.  Bytes 0x80-0xFF belong to no class.
namespace ascii {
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
}  // namespace ascii

enum ParserState : int {
  ExpectRule = 1,
  SelectorRead = 2,
  BlockRead = 4,
  InAtRule = 6,
};

class Scanner {
 public:
  // Replaces any previous input with a copy of the NUL-terminated `text`
  // (null counts as empty) and rewinds.  True when at least one byte was
  // copied.
  bool setInput(const char* text);

  bool atEnd() const { return cursor_ >= input_.size(); }

  // Skips "/* ... */" comments (an unterminated one runs to the end), then a
  // "<!--" and a "-->" marker, the markers only while at least five bytes
  // remain.
  void skipComments();

  // One step: leaves a prelude or a block body in tokenText() and moves the
  // state on (see ParserState).  Consumes at least one byte unless the input
  // has ended.
  void scanNext();

  const std::string& tokenText() const { return tokenText_; }
  ParserState state() const { return state_; }
  void setState(ParserState state) { state_ = state; }

 private:
  std::size_t remaining() const { return atEnd() ? 0 : input_.size() - cursor_; }
  unsigned char current() const { return static_cast<unsigned char>(input_[cursor_]); }
  // True when the bytes at the cursor are `marker` (all of them exist).
  bool lookingAt(std::string_view marker) const;

  void readPrelude(bool& done);
  void readBlock();
  void skipAtRuleBlock();

  std::vector<char> input_;  // without the terminating NUL
  std::size_t cursor_ = 0;
  std::string tokenText_;
  ParserState state_ = ExpectRule;
};

}  // namespace cssfilter
