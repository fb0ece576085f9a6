#include "css/scanner.h"

#include <cstring>

namespace cssfilter {

bool Scanner::setInput(const char* text) {
  input_.clear();
  cursor_ = 0;
  tokenText_.clear();
  state_ = ExpectRule;
  if (text == nullptr) return false;
  const std::size_t length = std::strlen(text);
  input_.assign(text, text + length);
  return length > 0;
}

bool Scanner::lookingAt(std::string_view marker) const {
  if (remaining() < marker.size()) return false;
  return std::memcmp(input_.data() + cursor_, marker.data(), marker.size()) == 0;
}

void Scanner::skipComments() {
  while (lookingAt("/*")) {
    cursor_ += 2;
    // The byte right after "/*" may be the "/" of "/*/"; that does not close.
    while (!atEnd() && !lookingAt("*/")) ++cursor_;
    if (!atEnd()) cursor_ += 2;
  }
  if (remaining() >= 5) {
    if (lookingAt("<!--")) cursor_ += 4;
    if (lookingAt("-->")) cursor_ += 3;
  }
}

// Collects a prelude up to "{" or ";".  A ";" ends an at-rule statement
// (skipped, together with a "}" right after it) or throws away a stray
// prelude, after which reading goes on; a "{" opens a style-rule block, or an
// at-rule block when the prelude holds an "@".
void Scanner::readPrelude(bool& done) {
  tokenText_.clear();
  while (!atEnd()) {
    if (current() == '{' || current() == ';') break;
    skipComments();
    if (atEnd() || current() == '{' || current() == ';') continue;
    const unsigned char c = current();
    if (c == '@') state_ = InAtRule;
    if (!ascii::isControl(c)) tokenText_.push_back(static_cast<char>(c));
    ++cursor_;
  }
  if (atEnd()) return;  // an unfinished prelude is lost

  if (state_ == InAtRule && current() == ';') {
    ++cursor_;
    state_ = ExpectRule;
    if (!atEnd() && current() == '}') ++cursor_;
    done = true;
    return;
  }
  if (current() == '{') {
    state_ = tokenText_.find('@') != std::string::npos ? InAtRule : SelectorRead;
    ++cursor_;
    done = true;
    return;
  }
  // A ";" after a prelude without "@": the next round starts a new prelude.
  ++cursor_;
}

// Collects a block body up to the next "}" (or the end of the input, which
// completes the block all the same).  The block of an at-rule is skipped up
// to its matching "}" instead, so that the rules nested in it neither become
// rules of their own nor leave a "}" for the next prelude.
void Scanner::readBlock() {
  tokenText_.clear();
  if (state_ == InAtRule) {
    skipAtRuleBlock();
    state_ = BlockRead;
    return;
  }
  while (!atEnd() && current() != '}') {
    skipComments();
    if (atEnd() || current() == '}') break;
    const unsigned char c = current();
    if (!ascii::isControl(c)) tokenText_.push_back(static_cast<char>(c));
    ++cursor_;
  }
  state_ = BlockRead;
  if (!atEnd()) ++cursor_;
}

// Skips the body of an at-rule block and its closing "}", counting the "{"
// and "}" nested in it (comments are skipped, their braces do not count).
// A block left open runs to the end of the input.  Nothing is collected: the
// driver drops the block anyway.
void Scanner::skipAtRuleBlock() {
  std::size_t depth = 1;
  while (!atEnd()) {
    skipComments();
    if (atEnd()) break;
    const unsigned char c = current();
    ++cursor_;
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      break;
    }
  }
}

void Scanner::scanNext() {
  tokenText_.clear();
  while (!atEnd() && ascii::isSpace(current())) ++cursor_;
  bool done = false;
  while (!atEnd() && !done) {
    skipComments();
    switch (state_) {
      case ExpectRule:
        readPrelude(done);
        break;
      case SelectorRead:
      case InAtRule:
        readBlock();
        done = true;
        break;
      default:
        // The driver always resets BlockRead before the next step.
        done = true;
        break;
    }
  }
}

}  // namespace cssfilter
