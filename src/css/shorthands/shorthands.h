// Expansion handlers for the properties that are not stored as written.
// Each takes the list of the rule being built and the whole value text, and
// adds its longhands through addDeclaration only, so the value check decides
// what is kept; a refused longhand is dropped without affecting the others.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "css/stylesheet.h"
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
void distributeSides(DeclarationList& list, const std::vector<std::string>& values,
                     const SideLonghands& longhands);

// "font-family": keeps the first family of the list, unquoted.
void fontFamily(DeclarationList& list, std::string_view value);
// "font": style, variant, weight, size[/line-height] and one family.
void font(DeclarationList& list, std::string_view value);

// "margin", "padding", "border-width", "border-style", "border-color": the
// words as written, one per side.
void margin(DeclarationList& list, std::string_view value);
void padding(DeclarationList& list, std::string_view value);
void borderWidth(DeclarationList& list, std::string_view value);
void borderStyle(DeclarationList& list, std::string_view value);
void borderColor(DeclarationList& list, std::string_view value);
// "border": widths, styles and colours of all four sides.
void border(DeclarationList& list, std::string_view value);
// "border-top" ... "border-left": width, style and colour of one side.
void borderSide(DeclarationList& list, std::string_view value, Side side);

// "text-decoration": only "line-through", "underline" and "none" (any case).
void textDecoration(DeclarationList& list, std::string_view value);
// "list-style": position, type and image words.
void listStyle(DeclarationList& list, std::string_view value);
// "background": its colours only.
void background(DeclarationList& list, std::string_view value);

}  // namespace cssfilter::shorthand
