#include <string>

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

std::string pixels(int n) { return std::to_string(n) + "px"; }

}  // namespace

// The keywords "thin", "medium" and "thick" reach the width longhands as
// written here; "border" and the border-side handlers turn them into pixels.
void borderWidth(LonghandSink& list, std::string_view value) {
  distributeSides(list, splitValue(value), kWidths);
}

void borderStyle(LonghandSink& list, std::string_view value) {
  distributeSides(list, splitValue(value), kStyles);
}

void borderColor(LonghandSink& list, std::string_view value) {
  distributeSides(list, splitValue(value), kColors);
}

void border(LonghandSink& list, std::string_view value) {
  std::vector<std::string> widths;
  std::vector<std::string> styles;
  std::vector<std::string> colors;
  for (std::string& word : splitValue(value)) {
    if (isLengthWord(word)) {
      widths.push_back(std::move(word));
    } else if (isBorderStyle(word)) {
      styles.push_back(std::move(word));
    } else if (std::string colour = word; isColourWord(colour)) {
      colors.push_back(std::move(colour));  // trimmed, a name lowered
    } else if (const int px = borderWidthPixels(word); px != 0) {
      widths.push_back(pixels(px));
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
  distributeSides(list, widths, kWidths);
  distributeSides(list, styles, kStyles);
  distributeSides(list, colors, kColors);
}

void borderSide(LonghandSink& list, std::string_view value, Side side) {
  for (std::string& word : splitValue(value)) {
    if (isLengthWord(word)) {
      addDeclaration(list, sideOf(kWidths, side), std::move(word));
    } else if (const int px = borderWidthPixels(word); px != 0) {
      addDeclaration(list, sideOf(kWidths, side), pixels(px));
    } else if (isBorderStyle(word)) {
      addDeclaration(list, sideOf(kStyles, side), std::move(word));
    } else if (std::string colour = word; isColourWord(colour)) {
      addDeclaration(list, sideOf(kColors, side), std::move(colour));
    } else if (list.diagnostics != nullptr) {
      list.diagnostics->shorthandPartDropped(word);
    }
  }
}

}  // namespace cssfilter::shorthand
