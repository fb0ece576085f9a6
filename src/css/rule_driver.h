// The loop that drives the scanner over a whole text, rule by rule.
#pragma once

#include "css/scanner.h"

namespace cssfilter {

// Runs a scanner that already holds its input to the end, for a builder
// with the three hooks beginPrelude(text) for the prelude of a style rule,
// addBody(text) for a block body (an at-rule's block comes as an empty
// body) and endBlock() at the end of every block.  What a builder keeps is
// up to it.  All state is in the scanner and the builder, so parses on
// different threads do not interfere.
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
