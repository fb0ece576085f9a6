// The CSS scanner: cuts 8-bit CSS text into rule preludes (the text before a
// "{") and block bodies (the text between "{" and the "}" that ends it), skipping
// comments, comment markers and at-rules.
//
// In preludes the scanner knows no strings, escapes or functions: quotes,
// backslashes and parentheses are ordinary bytes there, so a ";" or "{"
// inside a quoted string ends the prelude.  A block body ends at the first
// "}" outside strings, comments and escapes; strings are kept as written
// (comment markers in them included), and the line break that ends a
// string left open stays in the body so that the declaration cutter drops
// the declaration holding it.  The scanner follows the nesting of at-rule
// blocks: one whose rules are the sheet's own (rulesAreRead: print media,
// cascade layers) is entered and its rules are read as if they stood at the
// top level; any other is skipped whole, strings, escapes and comments
// passed over.  Other control characters are dropped (not replaced), so a
// line break inside a prelude joins the words on both sides of it.
//
// All state belongs to one Scanner object, so parses on different threads
// never share anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "css/parse_observer.h"
#include "values/ascii.h"

namespace cssfilter {

// A text made of pieces of one input, in order.  It stays a view of the
// input while the pieces are adjacent there, and becomes a copy only once a
// left-out byte separates two of them (or a byte of its own is added).
class PieceText {
 public:
  void clear() {
    begin_ = nullptr;
    length_ = 0;
    copying_ = false;
    scratch_.clear();
  }
  bool empty() const { return copying_ ? scratch_.empty() : length_ == 0; }
  std::string_view view() const {
    return copying_ ? std::string_view(scratch_) : std::string_view(begin_, length_);
  }
  // Adds the input bytes [from, to).
  void keep(const char* from, const char* to) {
    if (from == to) return;
    if (!copying_) {
      if (length_ == 0) {
        begin_ = from;
        length_ = static_cast<std::size_t>(to - from);
        return;
      }
      if (begin_ + length_ == from) {
        length_ += static_cast<std::size_t>(to - from);
        return;
      }
      startCopy();
    }
    scratch_.append(from, static_cast<std::size_t>(to - from));
  }
  // Adds a byte that is not taken from the input.
  void append(char c) {
    if (!copying_) startCopy();
    scratch_.push_back(c);
  }

 private:
  void startCopy() {
    copying_ = true;
    scratch_.assign(begin_ == nullptr ? "" : begin_, length_);
  }

  const char* begin_ = nullptr;
  std::size_t length_ = 0;
  bool copying_ = false;
  std::string scratch_;
};

enum ParserState : int {
  ExpectRule = 1,
  SelectorRead = 2,
  BlockRead = 4,
  InAtRule = 6,
};

// Whether the rules of an at-rule block with this prelude (the text from
// its start up to its "{", comments included) are read as the sheet's own:
// "@layer" with or without a name, and "@media" when one query of its list
// is "print" or "all", optionally after "only", with no further condition.
// Names and media types match in any letter case.
bool rulesAreRead(std::string_view prelude);

class Scanner {
 public:
  // Replaces any previous input with the NUL-terminated `text` (null counts
  // as empty) and rewinds.  The text is read where it is, so it must outlive
  // the scan.  True when it holds at least one byte.
  bool setInput(const char* text);

  bool atEnd() const { return cursor_ >= input_.size(); }

  // Skips "/* ... */" comments (an unterminated one runs to the end), then a
  // "<!--" and a "-->" marker, the markers only while at least five bytes
  // remain.
  void skipComments() {
    if (opensCommentAt(cursor_)) skipCommentsAndMarkers();
  }

  // One step: leaves a prelude or a block body in tokenText() and moves the
  // state on (see ParserState).  Consumes at least one byte unless the input
  // has ended.
  void scanNext();

  // The bytes of the last prelude or block body, valid until the next step.
  std::string_view tokenText() const { return token_.view(); }
  ParserState state() const { return state_; }
  void setState(ParserState state) { state_ = state; }

  // Tells `diagnostics` what the scan passes over, and keeps in `map` where
  // the bytes of the current token come from; both may be null.
  void observe(ParseObserver* diagnostics, TokenSourceMap* map) {
    diagnostics_ = diagnostics;
    sourceMap_ = map;
  }

 private:
  std::size_t remaining() const { return atEnd() ? 0 : input_.size() - cursor_; }
  unsigned char current() const { return static_cast<unsigned char>(input_[cursor_]); }
  // True when the bytes at the cursor are `marker` (all of them exist).
  bool lookingAt(std::string_view marker) const;
  // Whether a comment or a comment marker that skipComments skips starts
  // at byte `at`.
  bool opensCommentAt(std::size_t at) const;
  void skipCommentsAndMarkers();
  // The end of the run of bytes from the cursor on that have none of the
  // `stops` bits in the byte class table; a "/", "<" or "-" that opens no
  // comment or marker belongs to the run.
  template <unsigned stops>
  std::size_t runEnd() const;

  // Adds input bytes [from, to) to the token.
  void keep(std::size_t from, std::size_t to) {
    if (sourceMap_ != nullptr) [[unlikely]] mapPiece(from, to);
    token_.keep(input_.data() + from, input_.data() + to);
  }
  // Notes in the source map that the token's next bytes come from `from`.
  void mapPiece(std::size_t from, std::size_t to);
  void clearToken() {
    token_.clear();
    if (sourceMap_ != nullptr) [[unlikely]] sourceMap_->clear();
  }
  void tell(PassedOver what, std::size_t begin) const {
    if (diagnostics_ != nullptr) diagnostics_->passedOver(what, begin, cursor_);
  }

  void readPrelude(bool& done);
  void readBlock();
  bool readBodyStop();
  void readString(char quote);
  void readEscape(bool inString);
  void skipAtRuleBlock();
  bool skipBlockStop(std::size_t& depth);
  void skipString(char quote);
  // Leaves the innermost at-rule block whose rules are read.
  void closeBlock();

  std::string_view input_;  // without the terminating NUL
  std::size_t cursor_ = 0;
  PieceText token_;
  ParserState state_ = ExpectRule;
  std::size_t preludeStart_ = 0;  // where the last prelude began
  // At-rule blocks being read (entered, not yet closed).
  std::size_t openBlocks_ = 0;
  ParseObserver* diagnostics_ = nullptr;
  TokenSourceMap* sourceMap_ = nullptr;
};

}  // namespace cssfilter
