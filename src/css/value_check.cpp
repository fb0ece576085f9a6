/*
 * Decides whether a property's value is acceptable by finding the property's row in a constant
 * table and testing the text against the forms and keywords that row allows. The text is lowered
 * before any test, since keywords, units and colours are all matched in lower case. The first test
 * that matches accepts the value.
 */
#include "css/value_check.h"

#include <iterator>

#include "css/properties.h"
#include "values/ascii.h"
#include "values/color.h"

namespace cssfilter {

namespace {

// Row i: property id i; row 0: every id outside the vocabulary.
constexpr ValueSyntax kValueSyntax[] = {
#include "css/value_check_table.inc"
};
// Ties the number of rows to the id range, so the index picked in valueSyntax cannot run past the
// array.
static_assert(std::size(kValueSyntax) == kPropertyCount + 1);

}  // namespace

const ValueSyntax& valueSyntax(PropertyId id) {
  return kValueSyntax[id > 0 && id <= kPropertyCount ? id : 0];
}

bool isLengthValue(std::string_view text) {
  if (text.empty()) return false;
  const auto first = static_cast<unsigned char>(text[0]);
  if (!ascii::isDigit(first) && first != '-' && first != '.') return false;

  std::size_t i = 0;
  if (text[i] == '-') ++i;
  while (i < text.size() && (ascii::isDigit(static_cast<unsigned char>(text[i])) || text[i] == '.')) ++i;
  if (i == text.size()) return false;  // no unit

  const char u = text[i];
  if (u == '%') return true;
  // Keeps the read of the second unit byte in range: "5p" stops here, while "5%" has already
  // passed.
  if (i + 1 == text.size()) return false;
  const char v = text[i + 1];
  switch (u) {
    case 'c': return v == 'm';
    case 'e': return v == 'm';
    case 'i': return v == 'n';
    case 'm': return v == 'm';
    case 'p': return v == 't' || v == 'x' || v == 'c';
    default: return false;
  }
}

bool isAllDigits(std::string_view text) {
  for (const char c : text) {
    if (!ascii::isDigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool isValidValue(PropertyId id, std::string& text) {
  ascii::lowerInPlace(text);
  const ValueSyntax& syntax = valueSyntax(id);
  if (syntax.takes(form::AnyText)) return true;
  // Empty text is not refused here but goes on to the tests below.
  if (syntax.takes(form::Text) && !text.empty()) return true;
  // A property that takes no keyword needs no look-up.
  if (!syntax.keywords.empty() && syntax.keywords.contains(valueIdFromName(std::string_view(text)))) return true;
  // The colour form last: it trims the text.
  return (syntax.takes(form::Length) && isLengthValue(text)) ||
         (syntax.takes(form::Integer) && isAllDigits(text)) ||
         (syntax.takes(form::Colour) && isLoweredColorValue(text));  // lowered above
}

}  // namespace cssfilter
