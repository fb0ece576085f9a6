#include <string>

#include "css/parse_observer.h"
#include "css/properties.h"
#include "css/property_dispatch.h"
#include "css/shorthands.h"
#include "css/value_check.h"
#include "values/ascii.h"
#include "values/color.h"
#include "values/font_family.h"

namespace cssfilter::shorthand {

namespace {

// Whether `name` is a generic family keyword in any letter case.
bool isGenericFamily(std::string_view name) {
  return genericFontFor(ascii::lowered(name)) != nullptr;
}

// Keeps the first family of `value`.  Only a quote at the very first
// position opens a quoted name (`quoted`: the caller took such quotes off
// already); a quote after leading spaces stays in the name (addDeclaration
// strips the outer pair).  A quoted name is a name even when it spells a
// generic family: it is kept with its first letter escaped, which the
// mapping's generic test does not match and which decodes to the letter.  An
// unquoted family that is a function ("env(...)", a "var(...)" that was not
// resolved) names no face.
void keepFirstFamily(LonghandSink& list, std::string_view value, bool quoted) {
  std::size_t start = 0;
  while (start < value.size() && value[start] == ' ') ++start;
  if (start == value.size()) return;

  char terminator = ',';
  if (value[0] == '\'' || value[0] == '"') {
    terminator = value[0];
    start = 1;
    quoted = true;
  }
  while (start < value.size() && value[start] == ' ') ++start;
  // An escaped terminator belongs to the name.
  std::size_t end = findUnescaped(value, terminator, start);
  if (end == std::string_view::npos) end = value.size();

  std::string name(value.substr(start, end - start));
  trimRight(name);
  if (name.empty()) return;
  if (!quoted && findUnescaped(name, '(') != std::string_view::npos) {
    if (list.diagnostics != nullptr) {
      list.diagnostics->valueUnresolved(prop::FontFamily, name, Unresolved::FunctionFamily, {});
    }
    return;
  }
  if (list.diagnostics != nullptr && findUnescaped(value, ',', end) != std::string_view::npos) {
    list.diagnostics->valueChanged(ValueChange::FirstFamilyKept);
  }
  if (quoted && isGenericFamily(name)) {
    static constexpr char kHex[] = "0123456789abcdef";
    const auto first = static_cast<unsigned char>(name[0]);
    name.replace(0, 1, {'\\', kHex[first >> 4], kHex[first & 15], ' '});
  }
  addDeclaration(list, prop::FontFamily, std::move(name));
}

}  // namespace

void fontFamily(LonghandSink& list, std::string_view value) { keepFirstFamily(list, value, false); }

namespace {

// The family that a word starting at `pos` of `value` stands for: a quoted
// name runs from after its opening quote to the next quote of the same kind
// (or the end of the value) and may span several words.
std::string familyCandidate(std::string_view value, std::size_t pos, std::string_view word) {
  if (!word.empty() && (word[0] == '\'' || word[0] == '"')) {
    const std::size_t begin = pos + 1;
    std::size_t end = findUnescaped(value, word[0], begin);
    if (end == std::string_view::npos) end = value.size();
    return std::string(value.substr(begin, end - begin));
  }
  return std::string(word);
}

}  // namespace

// Every word is examined on its own, even the words of a quoted family name:
// a keyword among them still sets its property.
void font(LonghandSink& list, std::string_view value) {
  std::string text(value);
  text.push_back(' ');
  bool familyFound = false;
  std::size_t pos = 0;
  while (true) {
    const std::size_t space = nextWordBreak(text, pos);
    if (space == std::string::npos) break;
    const std::string_view word = std::string_view(text).substr(pos, space - pos);
    std::string lower = ascii::lowered(word);
    const ValueId k = valueIdFromName(std::string_view(lower));

    if (k >= kw::Italic && k <= kw::N900) {
      if (k == kw::Italic || k == kw::Oblique || k == kw::Normal) {
        addDeclaration(list, prop::FontStyle, std::move(lower));
      } else if (k == kw::SmallCaps) {
        addDeclaration(list, prop::FontVariant, std::move(lower));
      } else {
        addDeclaration(list, prop::FontWeight, std::move(lower));
      }
    } else if (isAllDigits(lower) || isLengthWord(std::string_view(lower).substr(0, lower.find('/')))) {
      const std::size_t slash = lower.find('/');
      if (slash != std::string::npos) {
        addDeclaration(list, prop::FontSize, lower.substr(0, slash));
        addDeclaration(list, prop::LineHeight, lower.substr(slash + 1));
      } else {
        addDeclaration(list, prop::FontSize, std::move(lower));
      }
    } else if (!familyFound) {
      // Size keywords ("small", "large", ...) land here too.
      const bool quoted = !word.empty() && (word[0] == '\'' || word[0] == '"');
      keepFirstFamily(list, familyCandidate(value, pos, word), quoted);
      familyFound = true;
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }

    pos = space + 1;
    while (pos < text.size() && ascii::isSpace(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos >= text.size()) break;
  }
}

}  // namespace cssfilter::shorthand
