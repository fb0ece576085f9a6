/*
 * Prints a parsed style sheet or a single declaration block as text, in two layers: dumpStylesheet
 * writes the selector names and braces of each rule and leaves what stands between them to
 * dumpDeclarations, which declarationsOf also uses directly.
 */
#include "css/support/stylesheet_dump.h"

#include <string>

#include "css/declaration_parser.h"
#include "css/parser.h"
#include "css/properties.h"
#include "css/stylesheet.h"

namespace cssfilter::testing {

std::string dumpDeclarations(const DeclarationList& list) {
  std::string out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ';';
    const Declaration* decl = list[i];
    const char* name = propertyNameFromId(decl->propertyId());
    // An id that has no name prints as "#" and its number.
    out += name != nullptr ? std::string(name) : "#" + std::to_string(decl->propertyId());
    out += ':';
    out += decl->value();
  }
  return out;
}

std::string dumpStylesheet(const Stylesheet& sheet) {
  std::string out;
  for (const auto& rule : sheet.rules()) {
    const SelectorList& selectors = rule->selectors();
    for (std::size_t i = 0; i < selectors.size(); ++i) {
      if (i > 0) out += ',';
      out += selectors[i]->name();
    }
    out += '{';
    out += dumpDeclarations(rule->declarations());
    out += '}';
  }
  return out;
}

std::string parseToDump(std::string_view css) {
  const std::string text(css);
  Stylesheet sheet;
  if (parseStylesheet(text.c_str(), sheet) != 0) return "-1";
  return dumpStylesheet(sheet);
}

std::string declarationsOf(std::string_view body) {
  const auto list = parseDeclarationBlock(body);
  // A null list gives "(none)", whereas a list without declarations gives an empty text.
  return list ? dumpDeclarations(*list) : "(none)";
}

}  // namespace cssfilter::testing
