/*
 * Classifies what storing a number did to it: twipsChange works out the exact twips and
 * numberChange compares them with the stored whole number.
 */
#include "import/field_notes.h"

#include <cmath>

namespace cssfilter {

ValueChange numberChange(double exact, std::int64_t stored) {
  if (!std::isfinite(exact)) return ValueChange::Clamped;
  // Different whole parts mean a limit was hit (40000 stored as 32767); otherwise only a fraction
  // can be missing (12.7 stored as 12).
  if (std::trunc(exact) != static_cast<double>(stored)) return ValueChange::Clamped;
  return exact != static_cast<double>(stored) ? ValueChange::Rounded : ValueChange::None;
}

ValueChange twipsChange(const CssLength& length, std::int64_t stored) {
  return numberChange(exactTwips(length.number, length.unit), stored);
}

}  // namespace cssfilter
