/*
 * Spreads one to four words over the sides of a box. sideValues splits a value into words, and
 * distributeSides decides by their number which side gets which word and adds the longhands to the
 * sink. margin and padding only supply their property ids; the border handlers share the same path
 * with theirs.
 */
#include "css/parse_observer.h"
#include "css/property_dispatch.h"
#include "css/shorthands.h"

namespace cssfilter::shorthand {

void distributeSides(LonghandSink& list, const SideValues& sides, const SideLonghands& longhands) {
  const auto& values = sides.words;
  // A value given to several sides is resolved and checked once for them.
  switch (sides.count) {
    case 1: {
      const PropertyId all[] = {longhands.top, longhands.bottom, longhands.right, longhands.left};
      addDeclarations(list, all, values[0]);
      break;
    }
    case 2: {
      const PropertyId topBottom[] = {longhands.top, longhands.bottom};
      const PropertyId rightLeft[] = {longhands.right, longhands.left};
      addDeclarations(list, topBottom, values[0]);
      addDeclarations(list, rightLeft, values[1]);
      break;
    }
    // With "1px 2px 3px", top gets 1px, right and left share 2px, and bottom gets 3px.
    case 3: {
      const PropertyId rightLeft[] = {longhands.right, longhands.left};
      addDeclaration(list, longhands.top, values[0]);
      addDeclarations(list, rightLeft, values[1]);
      addDeclaration(list, longhands.bottom, values[2]);
      break;
    }
    case 4:
      addDeclaration(list, longhands.top, values[0]);
      addDeclaration(list, longhands.right, values[1]);
      addDeclaration(list, longhands.bottom, values[2]);
      addDeclaration(list, longhands.left, values[3]);
      break;
    // A count of zero is not reported, since no word was lost.
    default:
      // None, or more than four: the whole group is dropped.
      if (list.diagnostics != nullptr && sides.count != 0) {
        list.diagnostics->shorthandPartDropped("more than four values");
      }
      break;
  }
}

namespace {

constexpr SideLonghands kMargin{prop::MarginTop, prop::MarginRight, prop::MarginBottom, prop::MarginLeft};
constexpr SideLonghands kPadding{prop::PaddingTop, prop::PaddingRight, prop::PaddingBottom, prop::PaddingLeft};

}  // namespace

// The words are views into the value, so the result must not outlive that text. Words after the
// fourth are passed to add as well, because distributeSides has to see a count above four to drop
// the group.
SideValues sideValues(std::string_view value) {
  SideValues sides;
  WordReader reader(value);
  for (std::string_view word; reader.next(word);) sides.add(word);
  return sides;
}

void margin(LonghandSink& list, std::string_view value) { distributeSides(list, sideValues(value), kMargin); }

void padding(LonghandSink& list, std::string_view value) { distributeSides(list, sideValues(value), kPadding); }

}  // namespace cssfilter::shorthand
