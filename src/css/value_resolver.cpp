#include "css/value_resolver.h"

#include "css/properties.h"
#include "css/value_check.h"
#include "values/color.h"

namespace cssfilter {
namespace {

// Colours: what has no colour of its own.
LonghandResolution resolveColour(PropertyId id, std::string_view value, std::string& out) {
  const ValueId keyword = valueIdIgnoringCase(value);
  if (keyword == kw::Currentcolor) return {LonghandResolution::Refused, Unresolved::CurrentColour};
  bool transparent = keyword == kw::Transparent;
  if (!transparent && isColorFunction(value)) {
    const ColorReading reading = readColor(value);
    transparent = reading.color != kNotAColor && reading.alpha == 0;
  }
  if (!transparent) return {};
  // A background may be none; a text or border colour has no such value.
  if (!valueSyntax(id).keywords.contains(kw::Transparent)) {
    return {LonghandResolution::Refused, Unresolved::NoColour};
  }
  if (keyword == kw::Transparent) return {};
  out = "transparent";
  return {LonghandResolution::Resolved};
}

}  // namespace

LonghandResolution resolveLonghand(PropertyId id, std::string_view value, std::string& out) {
  const ValueSyntax& syntax = valueSyntax(id);
  if (syntax.takes(form::Colour)) return resolveColour(id, value, out);
  return {};
}

}  // namespace cssfilter
