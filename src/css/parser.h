// CSS text -> Stylesheet.
#pragma once

namespace cssfilter {

class Stylesheet;

// Fills `sheet` from NUL-terminated 8-bit text.  Returns -1 (leaving the
// sheet untouched) for an empty text, else 0; malformed CSS never fails, it
// is dropped.  Each call keeps its scanner state to itself, so parses on
// different threads do not interfere.
int parseStylesheet(const char* text, Stylesheet& sheet);

}  // namespace cssfilter
