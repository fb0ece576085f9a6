// A style's name -> the selector text of its rule.
//
// The name is already in the ANSI code page.  Spaces become "_".  A name
// that reads as a selector (".note", "td.price", "ul>li", "a:hover",
// "input[type=\"text\"]") is written as one, so that the rule means for any
// reader what the style meant where it came from; any other name ("Quote
// (Intense)", "Notes & Comments", "2.1 Summary") is written as one
// identifier, a type selector of its own name.  Either way a character
// that a selector cannot carry as it is becomes a CSS escape: "#", "{",
// "}", "/", "@", "\", ",", ";", "<" and control characters always, a digit
// where an identifier starts, and in an identifier every character other
// than letters, digits, "-", "_" and the bytes 0x80-0xFF.  An escape is a
// backslash, the character's code in lower-case hexadecimal and one space
// ("/" is "\2f ").  The import decodes the escapes when it names the record,
// so that the name comes back as it went out, and no name can end the
// rule, open a comment or make an at-rule.
#pragma once

#include <string>
#include <string_view>

namespace cssfilter {

// Appends the selector text for the style name `name` (ANSI bytes, no zero
// byte) to `out`.
void appendSelectorText(std::string& out, std::string_view name);

}  // namespace cssfilter
