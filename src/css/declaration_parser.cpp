#include "css/declaration_parser.h"

#include <string>

#include "css/property_dispatch.h"
#include "css/scanner.h"

namespace cssfilter {

namespace {

bool keptInName(unsigned char c) { return ascii::isAlnum(c) || c == '-' || c == '*'; }

// Bytes 0x80-0xFF are letters of the ANSI code page and stay in values.
bool keptInValue(unsigned char c) {
  if (ascii::isAlnum(c) || c >= 0x80) return true;
  switch (c) {
    case '#': case '.': case '-': case '(': case ')': case ',':
    case '"': case '\'': case '%': case '/':
      return true;
    default:
      return false;
  }
}

// Whether body[i] is the "!" of a priority marker: "!", optional whitespace,
// then the word "important" in any letter case, not followed by another name
// byte.
bool isPriorityMarker(std::string_view body, std::size_t i) {
  if (body[i] != '!') return false;
  std::size_t pos = i + 1;
  while (pos < body.size() && ascii::isSpace(static_cast<unsigned char>(body[pos]))) ++pos;
  constexpr std::string_view kWord = "important";
  if (body.size() - pos < kWord.size()) return false;
  for (std::size_t k = 0; k < kWord.size(); ++k) {
    if (ascii::toLower(body[pos + k]) != kWord[k]) return false;
  }
  pos += kWord.size();
  if (pos == body.size()) return true;
  const auto next = static_cast<unsigned char>(body[pos]);
  return !(ascii::isAlnum(next) || next == '-' || next == '_' || next >= 0x80);
}

}  // namespace

std::unique_ptr<DeclarationList> parseDeclarationBlock(std::string_view body) {
  if (body.empty()) return nullptr;
  auto list = StyleFactory::instance().createDeclarationList();
  std::string name;
  std::string value;
  bool afterColon = false;
  bool afterPriority = false;  // the rest of the declaration is ignored
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (c == ':') afterColon = true;
    if (!afterColon) {
      if (keptInName(c)) name.push_back(static_cast<char>(c));
    } else if (afterPriority) {
      // Skipped up to the ";".
    } else if (c == '\\') {
      // An escape stays in the value as written, with the byte it escapes
      // (a ";" still ends the declaration); face names decode it later.
      value.push_back('\\');
      if (i + 1 < body.size() && body[i + 1] != ';') value.push_back(body[++i]);
    } else if (isPriorityMarker(body, i)) {
      afterPriority = true;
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
      afterPriority = false;
    }
  }
  return list;
}

}  // namespace cssfilter
