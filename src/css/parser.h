// CSS text -> Stylesheet.
#pragma once

namespace cssfilter {

class Scanner;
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

}  // namespace cssfilter
