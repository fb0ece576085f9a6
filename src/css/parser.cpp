#include "css/parser.h"

#include <memory>

#include "css/declaration_parser.h"
#include "css/scanner.h"
#include "css/selector_parser.h"
#include "css/stylesheet.h"

namespace cssfilter {

void parseRules(Scanner& scanner, Stylesheet& sheet) {
  scanner.setState(ExpectRule);
  std::unique_ptr<SelectorList> selectors;
  std::unique_ptr<DeclarationList> declarations;
  do {
    scanner.scanNext();
    if (scanner.state() == SelectorRead) {
      selectors = parseSelectorGroup(scanner.tokenText());
    } else if (scanner.state() == BlockRead) {
      declarations = parseDeclarationBlock(scanner.tokenText());
    }
    if (scanner.state() == BlockRead) {
      if (selectors && declarations) {
        sheet.addRule(StyleFactory::instance().createRule(selectors, declarations));
      }
      // Whatever is left over (a block without a prelude, an at-rule block)
      // is dropped with everything in it.
      selectors.reset();
      declarations.reset();
      scanner.setState(ExpectRule);
    }
  } while (!scanner.atEnd());
  // A prelude whose block never started is dropped on return.
}

int parseStylesheet(const char* text, Stylesheet& sheet) {
  Scanner scanner;
  if (!scanner.setInput(text)) return -1;
  parseRules(scanner, sheet);
  return 0;
}

}  // namespace cssfilter
