// Block bodies -> declarations.  A character filter rather than a grammar:
// it keeps the bytes that can occur in the names and values the filter
// understands and drops everything else, with no notion of strings or
// functions.
#pragma once

#include <memory>
#include <string_view>

#include "css/stylesheet.h"

namespace cssfilter {

// Cuts a block body (without braces, comments and control characters) into
// name/value pairs and hands each pair whose name and value are both
// non-empty to dispatchProperty, in order.  Null for an empty body; the list
// holds whatever the dispatch appended (possibly nothing).
//
// Names keep letters, digits, "-" and "*".  Values keep letters, digits,
// bytes 0x80-0xFF and # . - ( ) , " ' % /; each whitespace byte after the
// first kept byte becomes one space (so a value may end in spaces, which
// addDeclaration removes).  A backslash stays in the value together with the
// byte after it, whatever that is, except a ";".  A priority marker ("!",
// optional whitespace, "important" in any case) ends the value; the rest of
// the declaration is ignored.  A ";" ends a declaration even inside quotes,
// and a second ":" is dropped.
std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view body);

// The same cutting of a block body, handing the longhands to `sink`.
void parseDeclarations(std::string_view body, LonghandSink& sink);

}  // namespace cssfilter
