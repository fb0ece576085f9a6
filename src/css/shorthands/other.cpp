#include <string>
#include <string_view>
#include <vector>

#include "css/parse_observer.h"
#include "css/properties.h"
#include "css/property_dispatch.h"
#include "css/shorthands.h"
#include "values/color.h"

namespace cssfilter::shorthand {

void textDecoration(LonghandSink& list, std::string_view value) {
  std::string result;
  WordReader reader(value);
  for (std::string_view word; reader.next(word);) {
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
  WordReader reader(value);
  for (std::string_view word; reader.next(word);) {
    const ValueId k = valueIdIgnoringCase(word);
    if (k == kw::Outside || k == kw::Inside) {
      addDeclaration(list, prop::ListStylePosition, word);
    } else if ((k >= kw::Disc && k <= kw::UpperLatin) || k == kw::Armenian || k == kw::Georgian) {
      addDeclaration(list, prop::ListStyleType, word);
    } else if (word.starts_with("url(")) {
      // Offered, though the value check keeps no list-style-image.
      addDeclaration(list, prop::ListStyleImage, word);
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
}

namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c + ('a' - 'A'));
    if (c != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

// Whether a piece of a background word (between slashes) is one of the layer's
// other parts: an image, a position, a size, a repetition, an attachment or a
// box.
bool isBackgroundLayerPart(std::string_view part) {
  if (part.empty()) return true;  // around a slash: "center / cover"
  switch (valueIdIgnoringCase(part)) {
    case kw::None: case kw::Repeat: case kw::RepeatX: case kw::RepeatY: case kw::NoRepeat:
    case kw::Top: case kw::Bottom: case kw::Left: case kw::Right: case kw::Center:
    case kw::Auto: case kw::Fixed: case kw::Scroll:
      return true;
    default:
      break;
  }
  static constexpr std::string_view words[] = {"local", "space", "round", "cover", "contain",
                                               "border-box", "padding-box", "content-box", "text"};
  for (std::string_view w : words) {
    if (part.size() == w.size() && startsWithIgnoringCase(part, w)) return true;
  }
  static constexpr std::string_view images[] = {"url(", "image(", "image-set(", "cross-fade(",
                                                "linear-gradient(", "radial-gradient(",
                                                "conic-gradient(", "repeating-linear-gradient(",
                                                "repeating-radial-gradient(", "repeating-conic-gradient(",
                                                "-webkit-", "-moz-", "-o-", "-ms-"};
  for (std::string_view prefix : images) {
    if (startsWithIgnoringCase(part, prefix)) return true;
  }
  return isLengthWord(part);
}

// A word of the shorthand other than its colour; layers are separated by
// commas and position and size by a slash, both of which may touch a word.
bool isBackgroundLayerWord(std::string_view word) {
  std::size_t depth = 0, start = 0;
  for (std::size_t i = 0; i <= word.size(); ++i) {
    const char c = i < word.size() ? word[i] : '/';
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (depth == 0 && (c == '/' || c == ',')) {
      if (!isBackgroundLayerPart(word.substr(start, i - start))) return false;
      start = i + 1;
    }
  }
  return true;
}

}  // namespace

void background(LonghandSink& list, std::string_view value) {
  bool colourGiven = false;
  bool layerOnly = true;
  // Nothing but one word that isColourWord left empty.
  bool emptyAlone = false;
  std::size_t count = 0;
  std::string word;  // as isColourWord leaves it (trimmed, maybe lowered)
  WordReader reader(value);
  for (std::string_view written; reader.next(written);) {
    word.assign(written);
    if (isColourWord(word)) {
      colourGiven = true;
      addDeclaration(list, prop::BackgroundColor, word);
    } else {
      if (!isBackgroundLayerWord(word)) layerOnly = false;
      if (list.diagnostics != nullptr) list.diagnostics->shorthandPartDropped(word);
    }
    emptyAlone = ++count == 1 && word.empty();
  }
  // The shorthand sets every part it leaves out to its initial value, so
  // "background: none" or an image alone clears a colour set before it.
  if (!colourGiven && layerOnly && !emptyAlone) {
    addDeclaration(list, prop::BackgroundColor, "transparent");
  }
}

}  // namespace cssfilter::shorthand
