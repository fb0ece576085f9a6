#include "css/parse_observer.h"
#include "css/property_dispatch.h"
#include "css/shorthands.h"

namespace cssfilter::shorthand {

void distributeSides(LonghandSink& list, const std::vector<std::string>& values,
                     const SideLonghands& longhands) {
  switch (values.size()) {
    case 1:
      addDeclaration(list, longhands.top, values[0]);
      addDeclaration(list, longhands.bottom, values[0]);
      addDeclaration(list, longhands.right, values[0]);
      addDeclaration(list, longhands.left, values[0]);
      break;
    case 2:
      addDeclaration(list, longhands.top, values[0]);
      addDeclaration(list, longhands.bottom, values[0]);
      addDeclaration(list, longhands.right, values[1]);
      addDeclaration(list, longhands.left, values[1]);
      break;
    case 3:
      addDeclaration(list, longhands.top, values[0]);
      addDeclaration(list, longhands.right, values[1]);
      addDeclaration(list, longhands.left, values[1]);
      addDeclaration(list, longhands.bottom, values[2]);
      break;
    case 4:
      addDeclaration(list, longhands.top, values[0]);
      addDeclaration(list, longhands.right, values[1]);
      addDeclaration(list, longhands.bottom, values[2]);
      addDeclaration(list, longhands.left, values[3]);
      break;
    default:
      // None, or more than four: the whole group is dropped.
      if (list.diagnostics != nullptr && !values.empty()) {
        list.diagnostics->shorthandPartDropped("more than four values");
      }
      break;
  }
}

namespace {

constexpr SideLonghands kMargin{prop::MarginTop, prop::MarginRight, prop::MarginBottom, prop::MarginLeft};
constexpr SideLonghands kPadding{prop::PaddingTop, prop::PaddingRight, prop::PaddingBottom, prop::PaddingLeft};

}  // namespace

void margin(LonghandSink& list, std::string_view value) {
  distributeSides(list, splitValue(value), kMargin);
}

void padding(LonghandSink& list, std::string_view value) {
  distributeSides(list, splitValue(value), kPadding);
}

}  // namespace cssfilter::shorthand
