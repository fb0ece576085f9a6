// A compact one-line text form of a parsed style sheet, for tables of
// {CSS text -> expected dump}.  Each rule prints as its selector names joined
// by "," and its declarations in braces as name:value pairs joined by ";",
// e.g. "h1,h2{color:red;margin-top:6pt}"; rules follow each other without a
// separator.
#pragma once

#include <string>
#include <string_view>

namespace cssfilter {
class DeclarationList;
class Stylesheet;
}  // namespace cssfilter

namespace cssfilter::testing {

std::string dumpDeclarations(const DeclarationList& list);
std::string dumpStylesheet(const Stylesheet& sheet);

// Parses `css` into a fresh style sheet and dumps it; "-1" when the parse
// reports an empty text.
std::string parseToDump(std::string_view css);

// The declarations that one block body yields, e.g. "margin:1px" ->
// "margin-top:1px;margin-bottom:1px;margin-right:1px;margin-left:1px".
std::string declarationsOf(std::string_view body);

}  // namespace cssfilter::testing
