// The words in which the import's diagnostics give stored values.
#pragma once

#include <cstdint>
#include <string>

#include "css/import_diagnostics.h"
#include "values/length.h"

namespace cssfilter {

// Twips as points ("12pt", "10.5pt", "0.05pt").
std::string pointsText(std::int64_t twips);
// A COLORREF-layout number as "#rrggbb".
std::string colorText(std::uint32_t color);
// A number as a percentage ("150%").
std::string percentText(std::int64_t number);
// How `length` became `stored` twips: clamped when the field's range cut
// it, rounded when a fraction of a twip was lost, else unchanged.
ValueChange twipsChange(const CssLength& length, std::int64_t stored);
// The same for a relative length stored as the whole number `stored`
// (`scale` times the written number).
ValueChange numberChange(double written, double scale, std::int64_t stored);

}  // namespace cssfilter
