// Expansion handlers for the properties that are not stored as written.
// Each takes the sink of the rule being read and the whole value text, and
// adds its longhands through addDeclaration only, so the value check decides
// what is kept; a refused longhand is dropped without affecting the others.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "css/declaration_parser.h"
#include "css/vocabulary_ids.h"

namespace cssfilter::shorthand {

enum class Side { Top, Right, Bottom, Left };

// Longhands of one property in the order top, right, bottom, left.
struct SideLonghands {
  PropertyId top, right, bottom, left;
};

// One value: all four sides; two: top/bottom, right/left; three: top,
// right/left, bottom; four: each side.  No value, or five and more, add
// nothing at all (a longer list is not cut to four).  The calls are made in
// the order top, bottom, right, left for one or two values, top, right,
// left, bottom for three, top, right, bottom, left for four.
// The first four values of a property's sides, and how many were given.
struct SideValues {
  std::array<std::string_view, 4> words;
  std::size_t count = 0;
  void add(std::string_view word) {
    if (count < words.size()) words[count] = word;
    ++count;
  }
};
void distributeSides(LonghandSink& list, const SideValues& values, const SideLonghands& longhands);
// The words of `value` (splitValue's) as side values.
SideValues sideValues(std::string_view value);

// "font-family": keeps the first family of the list, unquoted.
void fontFamily(LonghandSink& list, std::string_view value);
// "font": style, variant, weight, size[/line-height] and one family.
void font(LonghandSink& list, std::string_view value);

// "margin", "padding", "border-width", "border-style", "border-color": the
// words as written, one per side.
void margin(LonghandSink& list, std::string_view value);
void padding(LonghandSink& list, std::string_view value);
void borderWidth(LonghandSink& list, std::string_view value);
void borderStyle(LonghandSink& list, std::string_view value);
void borderColor(LonghandSink& list, std::string_view value);
// "border": widths, styles and colours of all four sides.
void border(LonghandSink& list, std::string_view value);
// "border-top" ... "border-left": width, style and colour of one side.
void borderSide(LonghandSink& list, std::string_view value, Side side);

// "text-decoration": only "line-through", "underline" and "none" (any case).
void textDecoration(LonghandSink& list, std::string_view value);
// "list-style": position, type and image words.
void listStyle(LonghandSink& list, std::string_view value);
// "background": its colours only.
void background(LonghandSink& list, std::string_view value);

}  // namespace cssfilter::shorthand
