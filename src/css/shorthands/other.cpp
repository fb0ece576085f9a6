#include <string>

#include "css/parse_observer.h"
#include "css/properties.h"
#include "css/property_dispatch.h"
#include "css/shorthands.h"
#include "values/color.h"

namespace cssfilter::shorthand {

void textDecoration(LonghandSink& list, std::string_view value) {
  std::string result;
  for (const std::string& word : splitValue(value)) {
    const ValueId k = valueIdIgnoringCase(word);
    if (k == kw::LineThrough || k == kw::Underline || k == kw::None) {
      result += word;
      result += ' ';
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
  // addDeclaration removes the trailing space.
  if (!result.empty()) addDeclaration(list, prop::TextDecoration, std::move(result));
}

void listStyle(LonghandSink& list, std::string_view value) {
  for (std::string& word : splitValue(value)) {
    const ValueId k = valueIdIgnoringCase(word);
    if (k == kw::Outside || k == kw::Inside) {
      addDeclaration(list, prop::ListStylePosition, std::move(word));
    } else if ((k >= kw::Disc && k <= kw::UpperLatin) || k == kw::Armenian || k == kw::Georgian) {
      addDeclaration(list, prop::ListStyleType, std::move(word));
    } else if (word.compare(0, 4, "url(") == 0) {
      // Offered, though the value check keeps no list-style-image.
      addDeclaration(list, prop::ListStyleImage, std::move(word));
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
}

void background(LonghandSink& list, std::string_view value) {
  for (std::string& word : splitValue(value)) {
    if (isColourWord(word)) {
      addDeclaration(list, prop::BackgroundColor, std::move(word));
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
}

}  // namespace cssfilter::shorthand
