// Character formatting on import.
#include "import/character_format.h"

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <vector>

#include "import/field_notes.h"
#include "import/number_clamps.h"
#include "import/record_writer.h"
#include "import/rule_conversion.h"
#include "values/ascii.h"
#include "values/color.h"
#include "values/font_family.h"
#include "values/length.h"

namespace cssfilter {
namespace {

namespace record = host::record;
namespace charflag = host::charflag;
using Field = host::RecordFieldId;

// Stores one face only: with "Arial, sans-serif" the text up to the first unescaped comma goes on
// and the rest of the list is dropped. The generic lookup sees the raw text in lower case, while a
// name that is not generic keeps its own case.
void convertFace(RecordWriter& writer) {
  const std::string_view value = valueOf(writer, prop::FontFamily);
  if (value.empty()) return;
  // The first family exactly as written (an escaped comma does not end it);
  // a generic family, in any letter case, becomes a face.  Escapes are
  // decoded last, so that what they stand for is never cut or mapped.
  const std::string_view first = value.substr(0, findUnescaped(value, ','));
  if (const char* mapped = genericFontFor(ascii::lowered(first))) {
    setFaceName(writer, mapped);
    writer.note(Field::Face, {prop::FontFamily}, ValueChange::GenericMapped);
  } else {
    // setFaceName stores as much as fits and returns false when either face field was cut, which
    // is what the Truncated note reports.
    const bool whole = setFaceName(writer, decodeEscapes(first));
    writer.note(Field::Face, {prop::FontFamily}, whole ? ValueChange::None : ValueChange::Truncated);
  }
}

// An absolute size goes into the fixed part as negative twips, so 12pt is 240 twips and is stored
// as -240. Em and percent sizes become a percent sub-record instead, and any other unit writes
// nothing.
void convertSize(RecordWriter& writer) {
  const std::string_view value = valueOf(writer, prop::FontSize);
  if (value.empty()) return;
  const CssLength length = parseLength(value);
  if (isAbsoluteUnit(length.unit)) {
    // The field holds the negative twips; a negative size is no size.
    const std::int64_t twips = toTwips(length.number, length.unit);
    if (twips > 0) {
      // The clamp comes after the negation, so a huge size stays negative: 40000 twips become
      // -40000 and are stored as -32768.
      const std::uint16_t stored = saturate16(-twips);
      storeU16(writer.fixedPart(), record::FontSize, stored);
      writer.setCharFlags(charflag::Size);
      // The stored bits are read back as signed and negated, so that positive twips are compared
      // with positive twips: -240 gives 240 and no change, -32768 gives 32768 and counts as
      // clamped when the size was 40000.
      if (writer.observed()) {
        writer.note(Field::FontSize, {prop::FontSize},
                    twipsChange(length, -static_cast<std::int16_t>(stored)));
      }
    }
  } else if (length.unit == LengthUnit::Em || length.unit == LengthUnit::Percent) {
    // Zero writes no sub-record. One em is 100 percent, so 1.5em is stored as 150.
    if (length.number == 0) return;
    const double percent = length.unit == LengthUnit::Em ? length.number * 100 : length.number;
    writer.appendValueSubRecord(host::subrecord::FontSize, host::subrecord::kPercent,
                                 truncateToInt32(percent));
    if (writer.observed()) {
      writer.noteSubRecord(Field::SubFontSize, {prop::FontSize},
                            numberChange(percent, truncateToInt32(percent)));
    }
  }
}

void convertWeight(RecordWriter& writer) {
  // A number is kept as it is; the words go to 400 and 700.
  static constexpr ValueId kNumbers[] = {kw::N100, kw::N200, kw::N300, kw::N400, kw::N500,
                                         kw::N600, kw::N700, kw::N800, kw::N900};
  const ValueId keyword = keywordOf(writer, prop::FontWeight);
  if (keyword == 0) return;
  std::uint16_t weight = 0;
  // The position in the table gives the weight: N400 has index 3, hence 100 * 4 = 400. A word
  // matches no entry and leaves 0 for the switch below.
  for (std::size_t i = 0; i < std::size(kNumbers); ++i) {
    if (keyword == kNumbers[i]) weight = static_cast<std::uint16_t>(100 * (i + 1));
  }
  switch (keyword) {
    case kw::Normal:
    case kw::Lighter:
    case kw::Light:
      weight = 400;
      break;
    case kw::Bold:
    case kw::Bolder:
      weight = 700;
      break;
    // A numeric keyword passes through with the weight the loop found. A keyword that is neither a
    // number nor one of the words above still has 0 here and leaves both the field and its flag
    // alone.
    default:
      if (weight == 0) return;
      break;
  }
  storeU16(writer.fixedPart(), record::FontWeight, weight);
  writer.setCharFlags(charflag::Weight);
  if (writer.observed()) {
    // The record holds plain numbers, so the relative words and "light" are only approximated by
    // 400 or 700 and are reported as rounded.
    const bool exact = keyword != kw::Lighter && keyword != kw::Light && keyword != kw::Bolder;
    writer.note(Field::Weight, {prop::FontWeight}, exact ? ValueChange::None : ValueChange::Rounded);
  }
}

// "normal" is stored as an explicit 0 with the flag set, which differs from a missing or other
// value: that returns before the flag and leaves the field undecided.
void convertItalic(RecordWriter& writer) {
  switch (keywordOf(writer, prop::FontStyle)) {
    case kw::Italic: storeU8(writer.fixedPart(), record::Italic, 1); break;
    case kw::Normal: storeU8(writer.fixedPart(), record::Italic, 0); break;
    default: return;
  }
  writer.setCharFlags(charflag::Italic);
  writer.note(Field::Italic, {prop::FontStyle});
}

// Handles the words from left to right, each one writing over what earlier ones stored. "underline
// line-through" sets both fields, and "none underline" ends with underline 1 and strike-through 0.
// Unknown words are skipped.
void convertDecoration(RecordWriter& writer) {
  const std::string_view value = valueOf(writer, prop::TextDecoration);
  std::size_t pos = 0;
  while (pos < value.size()) {
    if (value[pos] == ' ') {
      ++pos;
      continue;
    }
    // The last word has no space after it; the minimum turns "not found" into the end of the text,
    // so that `pos` lands there and the loop ends.
    const std::size_t end = std::min(value.find(' ', pos), value.size());
    switch (valueIdIgnoringCase(value.substr(pos, end - pos))) {
      case kw::None:
        storeU8(writer.fixedPart(), record::Underline, 0);
        storeU8(writer.fixedPart(), record::StrikeThrough, 0);
        writer.setCharFlags(charflag::Underline | charflag::StrikeThrough);
        writer.note(Field::Underline, {prop::TextDecoration});
        writer.note(Field::StrikeThrough, {prop::TextDecoration});
        break;
      case kw::LineThrough:
        storeU8(writer.fixedPart(), record::StrikeThrough, 1);
        writer.setCharFlags(charflag::StrikeThrough);
        writer.note(Field::StrikeThrough, {prop::TextDecoration});
        break;
      case kw::Underline:
        storeU8(writer.fixedPart(), record::Underline, 1);
        writer.setCharFlags(charflag::Underline);
        writer.note(Field::Underline, {prop::TextDecoration});
        break;
      default:
        break;
    }
    pos = end;
  }
}

// Serves both colour fields: the row of `field` supplies the offset and the flag bit. `none` is
// the stored value for "no colour"; 0 means that the field has no such value, and "transparent" is
// then read like other text.
void convertColor(RecordWriter& writer, PropertyId id, Field field, std::uint32_t none = 0) {
  const std::string_view value = valueOf(writer, id);
  if (value.empty()) return;
  ColorReading reading;
  // "transparent" reaches here only where the field has a value for no
  // colour: a background that overrides an earlier one with none.
  if (none != 0 && valueIdIgnoringCase(value) == kw::Transparent) {
    reading.color = static_cast<ColorNumber>(none);
  } else {
    reading = readColor(value);
    // Text that is no colour leaves the field as it was and its flag clear.
    if (reading.color == kNotAColor) return;
  }
  const host::FieldRow& row = host::fieldRow(field);
  storeU32(writer.fixedPart(), row.offset, static_cast<std::uint32_t>(reading.color));
  writer.setCharFlags(row.flag);
  writer.note(field, {id}, reading.clamped ? ValueChange::Clamped : ValueChange::None);
}

}  // namespace

bool setFaceName(RecordWriter& writer, std::string_view name) {
  MutableBytes fixed = writer.fixedPart();
  bool whole = name.size() <= record::kFaceAnsiSize;
  // Both face fields are zeroed before the copy, so a shorter name leaves no bytes of an earlier
  // one behind it. A name that fills the field has no terminating zero.
  fillBytes(fixed, record::FaceAnsi, 0, record::kFaceAnsiSize);
  storeBytes(fixed, record::FaceAnsi, name.data(), std::min(name.size(), record::kFaceAnsiSize));

  fillBytes(fixed, record::FaceWide, 0, record::kFaceWideSize);
  // The whole name is converted (a cut could split a double-byte
  // character); only its first 32 code units are kept.
  const std::size_t maxUnits = record::kFaceWideSize / 2;
  const int bytes = static_cast<int>(std::min<std::size_t>(name.size(), INT_MAX));
  if (bytes > 0) {
    // The first call only measures. As the length is passed explicitly, the count includes no
    // terminating zero.
    const int units = MultiByteToWideChar(CP_ACP, 0, name.data(), bytes, nullptr, 0);
    if (units > 0) {
      std::vector<WCHAR> wide(static_cast<std::size_t>(units));
      const int written = MultiByteToWideChar(CP_ACP, 0, name.data(), bytes, wide.data(), units);
      const std::size_t converted = written > 0 ? static_cast<std::size_t>(written) : 0;
      const std::size_t keep = std::min(converted, maxUnits);
      // Both fields must hold the name: 40 bytes of double-byte text make 20 units, which fit the
      // wide field, but the ANSI field was cut at 32 bytes and the result stays false.
      whole = whole && converted <= maxUnits;
      for (std::size_t i = 0; i < keep; ++i) {
        storeU16(fixed, record::FaceWide + 2 * i, static_cast<std::uint16_t>(wide[i]));
      }
    }
  }
  // Set for an empty name too, which leaves both fields zero.
  writer.setCharFlags(charflag::Face);
  return whole;
}

void convertCharacterFormat(RecordWriter& writer) {
  // Each step below writes only from its own property.
  static constexpr std::array<PropertyId, 7> kCharacter = {
      prop::FontFamily, prop::FontSize,         prop::FontWeight,     prop::FontStyle,
      prop::TextDecoration, prop::Color, prop::BackgroundColor};
  // A shortcut only, as the steps below also return by themselves when their value is missing. A
  // property read by a new step must be added to the list, or a rule with that property alone is
  // skipped.
  if (!holdsAny(writer, kCharacter)) return;
  convertFace(writer);
  convertSize(writer);
  convertWeight(writer);
  convertItalic(writer);
  convertDecoration(writer);
  convertColor(writer, prop::Color, Field::TextColor);
  convertColor(writer, prop::BackgroundColor, Field::BackColor, host::kNoBackColor);
}

}  // namespace cssfilter
