// How the mapping changed a value on its way into a field, for the import's
// diagnostics (worked out only while an observer is attached).
#pragma once

#include <cstdint>

#include "import/import_diagnostics.h"
#include "values/length.h"

namespace cssfilter {

// How `length` became `stored` twips: clamped when the field's range cut
// it, rounded when a fraction of a twip was lost, else unchanged.
ValueChange twipsChange(const CssLength& length, std::int64_t stored);
// The same for a number stored as the whole number `stored` (`exact` is
// what the field would hold without truncation).
ValueChange numberChange(double exact, std::int64_t stored);

}  // namespace cssfilter
