// Which values the filter keeps for each longhand property.  Each property's
// accepted values are written once, in the last column of css/properties.list;
// tools/gen_vocabulary.py turns that column into the table behind valueSyntax,
// from which both the check and its words come.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "css/vocabulary_ids.h"

namespace cssfilter {

// The forms a value may take other than a keyword: the bits of
// ValueSyntax::forms.
namespace form {
inline constexpr std::uint8_t Length = 1 << 0;   // isLengthValue
inline constexpr std::uint8_t Colour = 1 << 1;   // isColorValue
inline constexpr std::uint8_t Integer = 1 << 2;  // isAllDigits
inline constexpr std::uint8_t Text = 1 << 3;     // any text but none
inline constexpr std::uint8_t AnyText = 1 << 4;  // any text, even none
}  // namespace form

// A set of keywords, one bit per ValueId.
class KeywordSet {
 public:
  constexpr KeywordSet() = default;
  constexpr KeywordSet(std::initializer_list<ValueId> ids) {
    for (const ValueId k : ids) bits_[k / 64] |= std::uint64_t{1} << (k % 64);
  }
  // False for 0 and every id outside the keyword table.
  constexpr bool contains(ValueId k) const {
    return k > 0 && k <= kKeywordCount && ((bits_[k / 64] >> (k % 64)) & 1) != 0;
  }
  constexpr bool operator==(const KeywordSet&) const = default;
  constexpr bool empty() const {
    for (const std::uint64_t word : bits_) {
      if (word != 0) return false;
    }
    return true;
  }

 private:
  std::array<std::uint64_t, kKeywordCount / 64 + 1> bits_{};
};

// What one property accepts: its row of the accepted-values column.
struct ValueSyntax {
  std::uint8_t forms;   // form:: bits
  KeywordSet keywords;  // the keywords it takes
  const char* words;    // in words, for the report: "auto or a length with a unit"

  constexpr bool takes(std::uint8_t form) const { return (forms & form) != 0; }
};

// The accepted values of property `id`; for 0 and every id outside the
// vocabulary, the row of the shorthands: it takes nothing, and its words are
// "no value (the filter keeps none for this property)".
const ValueSyntax& valueSyntax(PropertyId id);

// Whether `text` is an acceptable value of property `id`: one of the
// property's keywords (compared exactly, after lowering) or of its forms.
// Lowers the ASCII letters of `text` in place (callers pass a copy), and trims
// its end when the colour form is tried.  "inherit" passes only where any text
// does ("font-family", "quotes", "text-decoration").
bool isValidValue(PropertyId id, std::string& text);

// A number (one optional leading "-", then any mix of digits and dots)
// followed by "%" or by one of the units cm, em, in, mm, pt, px, pc.  Units
// are compared in lower case only and bytes after them are not examined, so
// "12PX" fails while "1.2.3px" and "50%x" pass.  A bare number, even 0, is not
// a length.
bool isLengthValue(std::string_view text);

// Every byte an ASCII digit; true for the empty text.
bool isAllDigits(std::string_view text);

}  // namespace cssfilter
