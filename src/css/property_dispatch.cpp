/*
 * Carries one CSS declaration from its name and raw value to stored longhands in a LonghandSink. A
 * declaration is first deferred, or has its var() references replaced, then is routed by property
 * id to a shorthand handler or straight to addDeclaration, which trims, resolves, checks and
 * stores. The sink lends three scratch strings that are reused from one declaration to the next. A
 * value under way may be a view into one of them, so the substituted text, the resolved text and
 * the checked copy must stay in separate buffers. The word helpers at the end cut and classify the
 * parts of a shorthand value.
 */
#include "css/property_dispatch.h"

#include <algorithm>
#include <cstring>

#include "css/parse_observer.h"
#include "css/properties.h"
#include "css/shorthands.h"
#include "css/value_check.h"
#include "css/value_resolver.h"
#include "values/ascii.h"
#include "values/color.h"
#include "values/length_math.h"

namespace cssfilter {

void declareProperty(LonghandSink& list, std::string_view name, std::string_view value) {
  // Must come before the id lookup: custom names are not in the closed vocabulary, and they are
  // handed on in the letter case they were written in.
  if (isCustomPropertyName(name)) return list.addCustom(name, value);
  declareProperty(list, propertyIdFromName(name), value);
}

void declareProperty(LonghandSink& list, PropertyId id, std::string_view value) {
  // An unknown property skips deferral and substitution, so it is reported at once and costs none
  // of the variable budget.
  if (id == 0) return dispatchProperty(list, id, value);
  if (list.variables == nullptr) {
    if (valueNeeds(id, value).any()) return list.addDeferred(id, value);
    return dispatchProperty(list, id, value);
  }
  // With variables at hand nothing is deferred any more; a value without var() goes on as written,
  // with no copy made.
  if (!valueNeeds(id, value).variables) return dispatchProperty(list, id, value);
  std::string& substituted = list.substitutedText;
  // The output limit is the smaller of 64 KiB and what is left of the budget, so many medium-sized
  // values are bounded as well as one huge value.
  const Substitution result = substituteVariables(
      value, *list.variables, substituted,
      std::min(kMaxSubstitutedValue, list.variables->budget()), list.diagnostics);
  // Charged before the result is looked at, so a failed substitution also pays for the text it
  // produced.
  list.variables->spend(substituted.size());
  if (!result.ok) {
    if (list.diagnostics != nullptr) list.diagnostics->valueUnresolved(id, value, result.why, result.name);
    return;
  }
  if (list.diagnostics != nullptr) list.diagnostics->valueResolved(id, value, substituted);
  dispatchProperty(list, id, substituted);
}

void dispatchProperty(LonghandSink& list, std::string_view name, std::string_view value) {
  dispatchProperty(list, propertyIdFromName(name), value);
}

void dispatchProperty(LonghandSink& list, PropertyId id, std::string_view value) {
  switch (id) {
    case 0:
      if (list.diagnostics != nullptr) list.diagnostics->unknownProperty();
      return;
    // A longhand, yet it has a handler of its own instead of falling to the default case.
    case prop::FontFamily:
      return shorthand::fontFamily(list, value);
    case prop::Font:
      return shorthand::font(list, value);
    case prop::Border:
      return shorthand::border(list, value);
    case prop::BorderColor:
      return shorthand::borderColor(list, value);
    case prop::BorderStyle:
      return shorthand::borderStyle(list, value);
    case prop::BorderWidth:
      return shorthand::borderWidth(list, value);
    case prop::BorderTop:
      return shorthand::borderSide(list, value, shorthand::Side::Top);
    case prop::BorderRight:
      return shorthand::borderSide(list, value, shorthand::Side::Right);
    case prop::BorderBottom:
      return shorthand::borderSide(list, value, shorthand::Side::Bottom);
    case prop::BorderLeft:
      return shorthand::borderSide(list, value, shorthand::Side::Left);
    case prop::Margin:
      return shorthand::margin(list, value);
    case prop::Padding:
      return shorthand::padding(list, value);
    case prop::TextDecoration:
      return shorthand::textDecoration(list, value);
    case prop::Background:
      return shorthand::background(list, value);
    case prop::ListStyle:
      return shorthand::listStyle(list, value);
    default:
      // Every longhand, and "outline", which the value check refuses.
      return addDeclaration(list, id, value);
  }
}

void addDeclaration(LonghandSink& list, std::string_view name, std::string_view value) {
  addDeclaration(list, propertyIdFromName(name), value);
}

void addDeclaration(LonghandSink& list, PropertyId id, std::string_view value) {
  // Only the end is trimmed; leading whitespace reaches the resolver and the check.
  while (!value.empty() && ascii::isSpace(static_cast<unsigned char>(value.back())))
    value.remove_suffix(1);
  std::string& resolved = list.resolvedText;
  switch (const LonghandResolution resolution = resolveLonghand(id, value, list.sizes, resolved);
          resolution.outcome) {
    case LonghandResolution::Unchanged:
      break;
    case LonghandResolution::Resolved:
      if (list.diagnostics != nullptr) list.diagnostics->valueResolved(id, value, resolved);
      // From here value is a view into resolvedText, good until the next longhand is resolved into
      // that buffer.
      value = resolved;
      break;
    case LonghandResolution::Refused:
      if (list.diagnostics != nullptr) list.diagnostics->valueUnresolved(id, value, resolution.why, {});
      return;
  }
  std::string& probe = list.probeText;
  // The check gets its own copy; what is stored below is cut from value, not from this copy.
  probe.assign(value);
  if (!isValidValue(id, probe)) {
    if (list.diagnostics != nullptr) list.diagnostics->valueRefused(id, value);
    return;
  }
  // Quotes come off after the check, so the check still sees a quoted value as quoted.
  list.add(id, withoutOuterQuotes(value));
}

namespace {

// Whether resolving and checking a value gives the same for each of `ids`:
// the same accepted values, and none whose resolving looks at the property
// itself (font-size, line-height and text-indent keep em, and the first two
// read bare numbers and math their own way).
bool resolvedAlike(std::span<const PropertyId> ids) {
  const ValueSyntax& first = valueSyntax(ids[0]);
  for (const PropertyId id : ids) {
    if (id == prop::FontSize || id == prop::LineHeight || id == prop::TextIndent) return false;
    const ValueSyntax& syntax = valueSyntax(id);
    if (syntax.forms != first.forms || !(syntax.keywords == first.keywords)) return false;
  }
  return true;
}

}  // namespace

void addDeclarations(LonghandSink& list, std::span<const PropertyId> ids, std::string_view value) {
  if (ids.size() == 1 || !resolvedAlike(ids)) {
    for (const PropertyId id : ids) addDeclaration(list, id, value);
    return;
  }
  // addDeclaration's steps once, then what each longhand would have been
  // told and given, longhand by longhand.
  while (!value.empty() && ascii::isSpace(static_cast<unsigned char>(value.back())))
    value.remove_suffix(1);
  // Kept because value may be redirected to the resolved text below, while the observer must be
  // told the text as written.
  const std::string_view written = value;
  std::string& resolved = list.resolvedText;
  const LonghandResolution resolution = resolveLonghand(ids[0], value, list.sizes, resolved);
  if (resolution.outcome == LonghandResolution::Refused) {
    if (list.diagnostics != nullptr) {
      for (const PropertyId id : ids) list.diagnostics->valueUnresolved(id, written, resolution.why, {});
    }
    return;
  }
  if (resolution.outcome == LonghandResolution::Resolved) value = resolved;
  std::string& probe = list.probeText;
  probe.assign(value);
  const bool valid = isValidValue(ids[0], probe);
  // One verdict serves all ids, but the observer calls and the adds stay interleaved per longhand,
  // in the order separate addDeclaration calls would give.
  for (const PropertyId id : ids) {
    if (resolution.outcome == LonghandResolution::Resolved && list.diagnostics != nullptr) {
      list.diagnostics->valueResolved(id, written, resolved);
    }
    if (!valid) {
      if (list.diagnostics != nullptr) list.diagnostics->valueRefused(id, value);
      continue;
    }
    list.add(id, withoutOuterQuotes(value));
  }
}

std::string_view withoutOuterQuotes(std::string_view value) {
  auto isQuote = [](char c) { return c == '"' || c == '\''; };
  // Only the two end characters are looked at: "a" b "c" loses its first and last quote and keeps
  // the inner ones.
  if (value.empty() || !isQuote(value.front()) || !isQuote(value.back())) return value;
  if (value.size() == 1) return {};
  return value.substr(1, value.size() - 2);
}

// In "rgb(0, 0, 0) red" from 0, the spaces at 6 and 9 lie at depth 1 and are passed, so the result
// is 12. A stray ")" leaves the depth at 0 and does not hide later spaces.
std::size_t nextWordBreak(std::string_view text, std::size_t pos) {
  int depth = 0;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ' ' && depth == 0) {
      return pos;
    }
  }
  return std::string_view::npos;
}

bool WordReader::next(std::string_view& word) {
  if (done_) return false;
  // A word ends at a space outside parentheses; the last one at the end of
  // the text, unless a "(" is still open there.
  int depth = 0;
  for (std::size_t i = pos_; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (c == ' ' && depth == 0) {
      word = text_.substr(pos_, i - pos_);
      pos_ = i + 1;
      while (pos_ < text_.size() && ascii::isSpace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
      // Trailing whitespace therefore yields no extra empty word: "red " gives "red" and then
      // false.
      done_ = pos_ >= text_.size();
      return true;
    }
  }
  done_ = true;
  // An unclosed "(" loses the word it is in: "red rgb(0" gives "red" and then false.
  if (depth != 0) return false;
  word = text_.substr(pos_);
  return true;
}

std::vector<std::string> splitValue(std::string_view value) {
  std::vector<std::string> words;
  WordReader reader(value);
  for (std::string_view word; reader.next(word);) words.emplace_back(word);
  return words;
}

bool isLengthWord(std::string_view word) {
  if (isLengthValue(word) || isMathFunction(word)) return true;
  const LengthWord length = readLengthWord(word);
  // A number without a unit gets through here only when it is zero.
  return length.kind == UnitKind::Rem || (length.kind == UnitKind::None && length.number == 0);
}

bool isColourWord(std::string& word) {
  if (isColorValue(word)) return true;
  const ValueId k = valueIdIgnoringCase(word);
  return k == kw::Transparent || k == kw::Currentcolor;
}

bool isBorderStyle(std::string_view word) {
  const ValueId k = valueIdIgnoringCase(word);
  // Relies on the border style ids being contiguous from None to Outset in the vocabulary. A word
  // that is no keyword has id 0, which lies below the range because ids start at 1.
  return k >= kw::None && k <= kw::Outset;
}

int borderWidthPixels(std::string_view word) {
  for (std::size_t i = 0; i < borderWidthKeywords.size(); ++i) {
    // The position sets the width: "thin" at 0 gives 2 * 1 = 2 and "thick" at 2 gives 2 * 3 = 6,
    // so reordering the keyword array changes the pixels.
    if (ascii::equalsLowered(word, borderWidthKeywords[i])) return 2 * static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace cssfilter
