#include "css/declaration_parser.h"

#include <string>

#include "css/property_dispatch.h"
#include "css/scanner.h"

namespace cssfilter {

namespace {

bool keptInName(unsigned char c) { return ascii::isAlnum(c) || c == '-' || c == '*'; }

bool keptInValue(unsigned char c) {
  if (ascii::isAlnum(c)) return true;
  switch (c) {
    case '#': case '.': case '-': case '(': case ')': case ',':
    case '"': case '\'': case '%': case '/':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view body) {
  if (body.empty()) return nullptr;
  auto list = StyleFactory::instance().createDeclarationList();
  std::string name;
  std::string value;
  bool afterColon = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == ':') afterColon = true;
    if (!afterColon) {
      if (keptInName(c)) name.push_back(static_cast<char>(c));
    } else if (keptInValue(c)) {
      value.push_back(static_cast<char>(c));
    } else if (ascii::isSpace(c)) {
      if (!value.empty()) value.push_back(' ');
    }
    if (c == ';' || i + 1 == body.size()) {
      if (!name.empty() && !value.empty()) dispatchProperty(*list, name, value);
      name.clear();
      value.clear();
      afterColon = false;
    }
  }
  return list;
}

}  // namespace cssfilter
