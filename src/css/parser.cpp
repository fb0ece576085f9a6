#include "css/parser.h"

#include <memory>

#include "css/declaration_parser.h"
#include "css/scanner.h"
#include "css/selector_parser.h"
#include "css/stylesheet.h"

namespace cssfilter {

namespace {

// Each prelude and the block after it become one Rule of the sheet.
class StylesheetBuilder {
 public:
  explicit StylesheetBuilder(Stylesheet& sheet) : sheet_(sheet) {}

  void beginPrelude(std::string_view prelude) { selectors_ = parseSelectorGroup(prelude); }
  void addBody(std::string_view body) { declarations_ = parseDeclarationBlock(body); }
  void endBlock() {
    if (selectors_ && declarations_) {
      sheet_.addRule(StyleFactory::instance().createRule(selectors_, declarations_));
    }
    // Whatever is left over (a block without a prelude, an at-rule block)
    // is dropped with everything in it.
    selectors_.reset();
    declarations_.reset();
  }

 private:
  Stylesheet& sheet_;
  std::unique_ptr<SelectorList> selectors_;
  std::unique_ptr<DeclarationList> declarations_;
};

}  // namespace

void parseRules(Scanner& scanner, Stylesheet& sheet) {
  StylesheetBuilder builder(sheet);
  driveRules(scanner, builder);
}

int parseStylesheet(const char* text, Stylesheet& sheet) {
  Scanner scanner;
  if (!scanner.setInput(text)) return -1;
  parseRules(scanner, sheet);
  return 0;
}

}  // namespace cssfilter
