// Generic CSS font families -> the concrete faces the host is given.
#include "values/font_family.h"

#include <array>
#include <functional>
#include <map>
#include <string>

#include "css/properties.h"

namespace cssfilter {
namespace {

// Faces in the order of genericFamilyNames: serif, sans-serif, cursive,
// fantasy, monospace.
constexpr std::array<const char*, 5> kGenericFaces = {
    "Times New Roman", "Arial", "Comic Sans MS", "Impact", "Courier New"};

using GenericFontMap = std::map<std::string, const char*, std::less<>>;

const GenericFontMap& genericFontMap() {
  static const GenericFontMap map = [] {
    GenericFontMap built;
    for (std::size_t i = 0; i < genericFamilyNames.size(); ++i) {
      built.emplace(genericFamilyNames[i], kGenericFaces[i]);
    }
    return built;
  }();
  return map;
}

// Builds the map while the library loads.
[[maybe_unused]] const auto& kLoadedGenericFontMap = genericFontMap();

}  // namespace

const char* genericFontFor(std::string_view family) {
  const GenericFontMap& map = genericFontMap();
  auto entry = map.find(family);
  return entry == map.end() ? nullptr : entry->second;
}

}  // namespace cssfilter
