// CSS text -> Stylesheet.
#pragma once

#include "css/scanner.h"

namespace cssfilter {

class Stylesheet;

// Fills `sheet` from NUL-terminated 8-bit text.  Returns -1 (leaving the
// sheet untouched) for an empty text, else 0; malformed CSS never fails, it
// is dropped.  Each call keeps its scanner state to itself, so parses on
// different threads do not interfere.
int parseStylesheet(const char* text, Stylesheet& sheet);

// The driver loop over a scanner that already holds its input: each prelude
// and the block after it become one Rule of `sheet`.  Preludes without a
// block, blocks without a prelude, at-rule blocks and empty bodies add
// nothing.
void parseRules(Scanner& scanner, Stylesheet& sheet);

// The driver loop itself, for any builder with the three hooks
// beginPrelude(text) for the prelude of a style rule, addBody(text) for a
// block body (an at-rule's block comes as an empty body) and endBlock() at
// the end of every block.  What a builder keeps is up to it.
template <class Builder>
void driveRules(Scanner& scanner, Builder& builder) {
  scanner.setState(ExpectRule);
  do {
    scanner.scanNext();
    if (scanner.state() == SelectorRead) {
      builder.beginPrelude(scanner.tokenText());
    } else if (scanner.state() == BlockRead) {
      builder.addBody(scanner.tokenText());
    }
    if (scanner.state() == BlockRead) {
      builder.endBlock();
      scanner.setState(ExpectRule);
    }
  } while (!scanner.atEnd());
  // A prelude whose block never started is dropped on return.
}

}  // namespace cssfilter
