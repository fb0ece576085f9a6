// List numbering on import.
#include "import/list_format.h"

#include "import/record_writer.h"
#include "import/rule_conversion.h"

namespace cssfilter {
namespace {

namespace record = host::record;
namespace paraflag = host::paraflag;
using Field = host::RecordFieldId;

// Host numbering types.
constexpr std::uint16_t kNoNumbering = 1;
constexpr std::uint16_t kBullet = 2;
constexpr std::uint16_t kDecimal = 3;
constexpr std::uint16_t kLowerLetters = 4;
constexpr std::uint16_t kUpperLetters = 5;
constexpr std::uint16_t kUpperRoman = 6;
constexpr std::uint16_t kLowerRoman = 7;

// The hanging indent of a list paragraph.
constexpr std::int16_t kListIndent = 360;

}  // namespace

// Nothing is written without a "list-style-type"; a "list-style-position" on its own has no
// effect. The bits in ParaFlagsB tell which indents the paragraph conversion has already stored,
// so this must run after it.
void convertListFormat(RecordWriter& writer) {
  const ValueId type = keywordOf(writer, prop::ListStyleType);
  if (type == 0) return;

  std::uint16_t numbering = kDecimal;  // every other keyword, "inherit" included
  std::uint8_t bullet = 0;
  switch (type) {
    case kw::None: numbering = kNoNumbering; break;
    case kw::Disc: numbering = kBullet; bullet = 0xB7; break;
    case kw::Circle: numbering = kBullet; bullet = 0x6F; break;
    case kw::Square: numbering = kBullet; bullet = 0x7F; break;
    case kw::LowerAlpha:
    case kw::LowerLatin: numbering = kLowerLetters; break;
    case kw::UpperAlpha:
    case kw::UpperLatin: numbering = kUpperLetters; break;
    case kw::UpperRoman: numbering = kUpperRoman; break;
    case kw::LowerRoman: numbering = kLowerRoman; break;
    default: break;
  }

  MutableBytes fixed = writer.fixedPart();
  // The list's own indents apply only where the rule gives none: a left
  // margin or a text indent of its own stays as the paragraph conversion
  // stored it.
  const std::uint32_t stored = loadU32(fixed, record::ParaFlagsB);
  const bool ownLeft = (stored & paraflag::LeftIndent) != 0;
  const bool ownFirst = (stored & paraflag::FirstIndent) != 0;
  // Must come after the flags were loaded into `stored`: once both indent bits are set here, each
  // rule would seem to have indents of its own.
  writer.setParaFlags(paraflag::LeftIndent | paraflag::FirstIndent | paraflag::ListType);
  // Each indent is decided separately. A rule with a left margin of 720 twips keeps it and still
  // gets the first-line indent of -360.
  if (!ownLeft) storeI16(fixed, record::LeftIndent, kListIndent);
  if (!ownFirst) storeI16(fixed, record::FirstIndent, -kListIndent);
  storeU16(fixed, record::ListType, numbering);
  // The list fields, and the indents unless "inside" zeroes them below.
  const bool inside = keywordOf(writer, prop::ListStylePosition) == kw::Inside;
  // The note is made before the fields are written, so `bits` repeats the flags that the two
  // branches further down set. A flag added there has to be added here as well.
  if (writer.observed()) {
    std::uint32_t bits = paraflag::ListType;
    if (numbering == kBullet) {
      bits |= paraflag::List223 | paraflag::Bullet | paraflag::List226 | paraflag::List216;
    } else if (numbering != kNoNumbering) {
      bits |= paraflag::List214 | paraflag::List223 | paraflag::ListStart | paraflag::List216;
    }
    writer.noteBits(Field::ListType, bits, {prop::ListStyleType});
    // The position affects the indents only when there is a bullet or number; "none" returns
    // before "inside" is applied, so its note names the type alone.
    const bool fromPosition = inside && numbering != kNoNumbering;
    const auto noteIndent = [&](Field field) {
      if (fromPosition) {
        writer.note(field, {prop::ListStyleType, prop::ListStylePosition});
      } else {
        writer.note(field, {prop::ListStyleType});
      }
    };
    if (!ownLeft) noteIndent(Field::LeftIndent);
    if (!ownFirst) noteIndent(Field::FirstIndent);
  }
  // "none" keeps the hanging indent stored above but gets none of the bullet or number fields.
  if (numbering == kNoNumbering) return;

  if (numbering == kBullet) {
    storeU8(fixed, record::Bullet, bullet);
    storeU16(fixed, record::List223, 0);
    storeI16(fixed, record::List226, -1);
    writer.setParaFlags(paraflag::List223 | paraflag::Bullet | paraflag::List226);
  } else {
    storeU16(fixed, record::ListStart, 1);
    storeU16(fixed, record::List214, 1);
    storeU16(fixed, record::List223, 32);
    writer.setParaFlags(paraflag::List214 | paraflag::List223 | paraflag::ListStart);
  }
  storeU8(fixed, record::List216, 32);
  writer.setParaFlags(paraflag::List216);

  // Replaces the 360 and -360 stored above by zeros. The indent flags are already set, so the
  // zeros count as given values; indents of the rule's own stay here too.
  if (inside) {
    if (!ownLeft) storeI16(fixed, record::LeftIndent, 0);
    if (!ownFirst) storeI16(fixed, record::FirstIndent, 0);
  }
}

}  // namespace cssfilter
