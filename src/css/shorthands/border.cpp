/*
 * Expands the border shorthands into longhands for the separate sides. The three handlers for a
 * single aspect split the value into words and leave the spreading to distributeSides, while
 * border first sorts its words into widths, styles and colours and spreads each group on its own.
 * borderSide has one target side, so it adds each word it recognises at once. Words that border
 * and borderSide cannot place go to the sink's diagnostics, when set.
 */
#include <array>
#include <string>
#include <string_view>

#include "css/parse_observer.h"
#include "css/property_dispatch.h"
#include "css/shorthands.h"
#include "css/value_check.h"
#include "values/color.h"

namespace cssfilter::shorthand {

namespace {

constexpr SideLonghands kWidths{prop::BorderTopWidth, prop::BorderRightWidth, prop::BorderBottomWidth,
                                prop::BorderLeftWidth};
constexpr SideLonghands kStyles{prop::BorderTopStyle, prop::BorderRightStyle, prop::BorderBottomStyle,
                                prop::BorderLeftStyle};
constexpr SideLonghands kColors{prop::BorderTopColor, prop::BorderRightColor, prop::BorderBottomColor,
                                prop::BorderLeftColor};

PropertyId sideOf(const SideLonghands& longhands, Side side) {
  switch (side) {
    case Side::Top: return longhands.top;
    case Side::Right: return longhands.right;
    case Side::Bottom: return longhands.bottom;
    case Side::Left: return longhands.left;
  }
  return 0;
}

// The pixels of a width keyword as a length.
std::string_view pixels(int n) {
  // Every number but 2 and 4 gives 6px, so callers must first rule out 0, which borderWidthPixels
  // returns for a word they then treat as no width.
  switch (n) {
    case 2: return "2px";
    case 4: return "4px";
    default: return "6px";
  }
}

}  // namespace

// The keywords "thin", "medium" and "thick" reach the width longhands as
// written here; "border" and the border-side handlers turn them into pixels.
void borderWidth(LonghandSink& list, std::string_view value) {
  distributeSides(list, sideValues(value), kWidths);
}

// A word that is no border style still counts as a side here, whereas border sorts such a word out
// first.
void borderStyle(LonghandSink& list, std::string_view value) {
  distributeSides(list, sideValues(value), kStyles);
}

// Unlike border, this does not run the words through isColourWord, so they are passed on as
// written.
void borderColor(LonghandSink& list, std::string_view value) {
  distributeSides(list, sideValues(value), kColors);
}

// Several words of one kind count as values for several sides: "1px 2px solid" gives top and
// bottom 1px, right and left 2px, and all four sides solid.
void border(LonghandSink& list, std::string_view value) {
  SideValues widths;
  SideValues styles;
  SideValues colors;
  // The colours as isColourWord leaves them (trimmed, a name lowered); the
  // words of the others are views into `value`.
  std::array<std::string, 4> colourTexts;
  std::string colour;
  WordReader reader(value);
  for (std::string_view word; reader.next(word);) {
    if (isLengthWord(word)) {
      widths.add(word);
    } else if (isBorderStyle(word)) {
      styles.add(word);
    } else if (colour.assign(word); isColourWord(colour)) {
      if (colors.count < colourTexts.size()) {
        // The entry in colors is a view, so its text needs storage that outlasts this word; colour
        // itself is overwritten by a later one. The count is read as the free slot before add
        // raises it.
        colourTexts[colors.count].swap(colour);
        colors.add(colourTexts[colors.count]);
      } else {
        colors.add({});  // more than four: the group is dropped
      }
    } else if (const int px = borderWidthPixels(word); px != 0) {
      // The view points to a string literal, so it needs no storage of its own.
      widths.add(pixels(px));
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
  // The groups stand or fall separately: five widths drop the widths but not the style or colours.
  // A group without words adds nothing.
  distributeSides(list, widths, kWidths);
  distributeSides(list, styles, kStyles);
  distributeSides(list, colors, kColors);
}

// Nothing is counted here, so a repeated part is offered again for the same longhand: "1px 2px"
// offers two widths, in that order.
void borderSide(LonghandSink& list, std::string_view value, Side side) {
  std::string colour;
  WordReader reader(value);
  for (std::string_view word; reader.next(word);) {
    if (isLengthWord(word)) {
      addDeclaration(list, sideOf(kWidths, side), word);
    } else if (const int px = borderWidthPixels(word); px != 0) {
      addDeclaration(list, sideOf(kWidths, side), pixels(px));
    } else if (isBorderStyle(word)) {
      addDeclaration(list, sideOf(kStyles, side), word);
    } else if (colour.assign(word); isColourWord(colour)) {
      addDeclaration(list, sideOf(kColors, side), colour);
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
}

}  // namespace cssfilter::shorthand
