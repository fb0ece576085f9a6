#include "import/field_notes.h"

#include <cmath>
#include <cstdio>

namespace cssfilter {

std::string pointsText(std::int64_t twips) {
  const bool negative = twips < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(twips) : static_cast<std::uint64_t>(twips);
  std::string text = negative ? "-" : "";
  text += std::to_string(magnitude / 20);
  if (const std::uint64_t hundredths = magnitude % 20 * 5; hundredths != 0) {
    text += hundredths % 10 == 0 ? "." + std::to_string(hundredths / 10)
                                 : (hundredths < 10 ? ".0" : ".") + std::to_string(hundredths);
  }
  return text + "pt";
}

std::string colorText(std::uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFFu, (color >> 8) & 0xFFu,
                (color >> 16) & 0xFFu);
  return text;
}

std::string percentText(std::int64_t number) { return std::to_string(number) + "%"; }

ValueChange numberChange(double written, double scale, std::int64_t stored) {
  const double exact = written * scale;
  if (!std::isfinite(exact)) return ValueChange::Clamped;
  if (std::trunc(exact) != static_cast<double>(stored)) return ValueChange::Clamped;
  return exact != static_cast<double>(stored) ? ValueChange::Rounded : ValueChange::None;
}

ValueChange twipsChange(const CssLength& length, std::int64_t stored) {
  return numberChange(exactTwips(length.number, length.unit), 1, stored);
}

}  // namespace cssfilter
