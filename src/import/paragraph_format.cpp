// Paragraph formatting on import.
#include "import/paragraph_format.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "import/box_format.h"
#include "import/field_notes.h"
#include "import/number_clamps.h"
#include "import/record_writer.h"
#include "import/rule_conversion.h"
#include "values/length.h"

namespace cssfilter {
namespace {

namespace record = host::record;
namespace paraflag = host::paraflag;
namespace flagsword = host::flagsword;
using Field = host::RecordFieldId;

// Every longhand collectBorders reads.
constexpr std::array<PropertyId, 8> kBorderLonghands = {
    prop::BorderLeftStyle, prop::BorderTopStyle, prop::BorderRightStyle, prop::BorderBottomStyle,
    prop::BorderLeftWidth, prop::BorderTopWidth, prop::BorderRightWidth, prop::BorderBottomWidth};

// Spelled out instead of calling isspace, whose answer depends on the locale and which is
// undefined for a negative char.
bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Only `text` is folded, so `lower` must already be in lower case: "NORMAL" matches "normal", but
// a capital in `lower` could never match. Bytes outside A to Z are compared as they are.
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

void convertAlignment(RecordWriter& writer) {
  std::uint16_t alignment = 0;
  switch (keywordOf(writer, prop::TextAlign)) {
    case kw::Right: alignment = 1; break;
    case kw::Center: alignment = 2; break;
    case kw::Justify: alignment = 3; break;
    default: return;  // "left" is the host's default
  }
  // Alignment and flow flags share this word. The flow bits are kept and the rest is rebuilt from
  // the alignment; convertFlowFlags does the reverse, so neither step undoes the other.
  const std::uint16_t word = loadU16(writer.fixedPart(), record::ParaFlags);
  storeU16(writer.fixedPart(), record::ParaFlags,
           static_cast<std::uint16_t>((word & flagsword::FlowMask) |
                                      (alignment << flagsword::AlignmentShift)));
  writer.setParaFlags(paraflag::Alignment);
  writer.note(Field::Alignment, {prop::TextAlign});
}

// Gathers the keep, break and widow settings into one set of bits and writes them together. Since
// missing counts stand for 2, a rule that names none of these properties still gets the two-line
// control.
void convertFlowFlags(RecordWriter& writer) {
  std::uint16_t flow = 0;
  if (keywordOf(writer, prop::PageBreakInside) == kw::Avoid) flow = flagsword::KeepTogether;
  if (keywordOf(writer, prop::PageBreakAfter) == kw::Avoid) flow |= flagsword::KeepWithNext;
  if (keywordOf(writer, prop::PageBreakBefore) == kw::Always) flow |= flagsword::PageBreakBefore;

  std::int64_t widows = 2;
  std::int64_t orphans = 2;
  if (const std::string_view value = valueOf(writer, prop::Widows); !value.empty()) {
    // Text without leading digits counts as 0, not as the default 2.
    widows = leadingInteger(value);
  }
  if (const std::string_view value = valueOf(writer, prop::Orphans); !value.empty()) {
    orphans = leadingInteger(value);
  }
  // One setting serves both counts, so the larger wins: widows 1 with orphans 3 gives Widow3.
  // Counts above 4 are treated as 4, and 1 or less sets no bit.
  const std::int64_t lines = std::max(widows, orphans);
  if (lines == 2) {
    flow |= flagsword::Widow2;
  } else if (lines == 3) {
    flow |= flagsword::Widow3;
  } else if (lines >= 4) {
    flow |= flagsword::Widow4;
  }

  if (flow == 0) {
    // Widows and orphans of 1 or less (both given: either alone keeps the
    // other's 2) ask for no widow control.  The flow field is left out, its
    // flag bit clear, which a paragraph style reads as none: the two-line
    // control that a rule which says nothing gets is not written.
    if (writer.observed()) writer.noteBits(Field::WidowControl, 0, {prop::Widows, prop::Orphans});
    return;
  }
  const std::uint16_t word = loadU16(writer.fixedPart(), record::ParaFlags);
  // Old flow bits are cleared before the new ones go in, while the alignment stored by
  // convertAlignment stays.
  storeU16(writer.fixedPart(), record::ParaFlags,
           static_cast<std::uint16_t>((word & ~flagsword::FlowMask) | flow));
  writer.setParaFlags(paraflag::FlowFlags);
  if (writer.observed()) {
    // The properties that set a bit: the keep and break keywords that did,
    // and the widow and orphan counts whenever they were given.
    std::vector<PropertyId> from = {prop::Widows, prop::Orphans};
    if ((flow & flagsword::KeepTogether) != 0) from.push_back(prop::PageBreakInside);
    if ((flow & flagsword::KeepWithNext) != 0) from.push_back(prop::PageBreakAfter);
    if ((flow & flagsword::PageBreakBefore) != 0) from.push_back(prop::PageBreakBefore);
    writer.note(Field::Flow, from);
  }
}

// Stores either a percentage or an exact spacing in one 16-bit field: 1.5em becomes 150, and 12pt
// becomes 240 with bit 15 set, 0x80F0. "normal" is 100 percent, and units other than absolute
// ones, em and percent write nothing.
void convertLineSpacing(RecordWriter& writer) {
  const std::string_view value = valueOf(writer, prop::LineHeight);
  if (value.empty()) return;
  std::uint16_t spacing = 0;
  double exact = 100;  // what the field would hold without truncation or limits
  if (equalsIgnoringAsciiCase(value, "normal")) {
    spacing = 100;
  } else {
    // Bit 15 marks an exact spacing in twips, so both an exact spacing and
    // a percentage have 15 bits; a negative line height is no spacing.
    const CssLength length = parseLength(value);
    std::int32_t amount;
    std::uint16_t exactBit = 0;
    if (isAbsoluteUnit(length.unit)) {
      amount = toTwips(length.number, length.unit);
      exactBit = 0x8000;
      if (writer.observed()) exact = exactTwips(length.number, length.unit);
    } else if (length.unit == LengthUnit::Em) {
      amount = truncateToInt32(length.number * 100);
      exact = length.number * 100;
    } else if (length.unit == LengthUnit::Percent) {
      amount = truncateToInt32(length.number);
      exact = length.number;
    } else {
      return;
    }
    // Has to precede the clamp, which would turn a negative height into a valid 0. Zero itself is
    // stored.
    if (amount < 0) return;
    // The upper limit of 32767 keeps the number out of bit 15, so a huge percentage cannot be
    // taken for an exact spacing.
    spacing = static_cast<std::uint16_t>(saturate16(amount, 0, kMaxField16) | exactBit);
  }
  storeU16(writer.fixedPart(), record::LineSpacing, spacing);
  writer.setParaFlags(paraflag::LineSpacing);
  if (writer.observed()) {
    // The mark in bit 15 is removed before the comparison: 0x80F0 gives 240, the value that
    // `exact` holds for 12pt.
    writer.note(Field::LineSpacing, {prop::LineHeight}, numberChange(exact, spacing & 0x7FFF));
  }
}

// Negative indents are kept, unlike negative font sizes: -18pt is -360 twips, stored as 0xFE98. Em
// and percent go into a percent sub-record, since the field holds only twips.
void convertTextIndent(RecordWriter& writer) {
  const std::string_view value = valueOf(writer, prop::TextIndent);
  if (value.empty()) return;
  const CssLength length = parseLength(value);
  if (isAbsoluteUnit(length.unit)) {
    const std::uint16_t stored = saturate16(toTwips(length.number, length.unit));
    storeU16(writer.fixedPart(), record::FirstIndent, stored);
    writer.setParaFlags(paraflag::FirstIndent);
    // The stored bits are read back as signed; taken as unsigned, -360 would be 65176 and look
    // clamped.
    if (writer.observed()) {
      writer.note(Field::FirstIndent, {prop::TextIndent},
                  twipsChange(length, static_cast<std::int16_t>(stored)));
    }
  } else if (length.unit == LengthUnit::Percent || length.unit == LengthUnit::Em) {
    const double percent = length.unit == LengthUnit::Em ? length.number * 100 : length.number;
    writer.appendValueSubRecord(host::subrecord::TextIndent, host::subrecord::kPercent,
                                 truncateToInt32(percent));
    if (writer.observed()) {
      writer.noteSubRecord(Field::SubTextIndent, {prop::TextIndent},
                            numberChange(percent, truncateToInt32(percent)));
    }
  }
}

void convertParagraphBorder(RecordWriter& writer) {
  const BorderSummary borders = collectBorders(writer);
  if (!borders.any) return;
  // Written even when the common width is 0, so that a rule which asks for no border says so in
  // the record. The mask and the distance follow only for a visible width.
  storeU16(writer.fixedPart(), record::BorderWidth,
           saturate16(borders.commonWidth, 0, kMaxField16));
  writer.setParaFlags(paraflag::BorderWidth);
  // The space between the border and the text: the smallest padding of the
  // sides that show a line (a side without padding has none).
  bool padded = false;
  if (borders.commonWidth != 0) {
    storeU16(writer.fixedPart(), record::Border, low16(borders.mask));
    writer.setParaFlags(paraflag::BorderMask);
    static constexpr std::array<std::uint32_t, 4> kSideBits = {host::border::Left, host::border::Top,
                                                               host::border::Right, host::border::Bottom};
    const std::array<std::int32_t, 4> padding = collectPadding(writer);
    // -1 means that no side has been counted yet; the first side with a line replaces it, whatever
    // its padding.
    std::int64_t distance = -1;
    for (int side = 0; side < 4; ++side) {
      if ((borders.mask & kSideBits[side]) == 0) continue;
      padded = padded || padding[side] >= 0;
      // Missing padding is negative and counts as 0 here. With lines on the left and top and
      // paddings of 100 and 60 the distance is 60; without the top padding it is 0. The paddings
      // must come in the order of kSideBits.
      const std::int64_t space = std::max(padding[side], 0);
      distance = distance < 0 ? space : std::min(distance, space);
    }
    storeU16(writer.fixedPart(), record::BorderDistance, saturate16(distance, 0, kMaxField16));
  }
  if (writer.observed()) {
    const std::uint32_t bits =
        paraflag::BorderWidth | (borders.commonWidth != 0 ? paraflag::BorderMask : 0);
    std::vector<PropertyId> from(kBorderLonghands.begin(), kBorderLonghands.end());
    // Padding is named as a source only when a side with a line has some; padding on the other
    // sides had no influence on the distance.
    if (padded) from.insert(from.end(), {prop::PaddingLeft, prop::PaddingTop, prop::PaddingRight, prop::PaddingBottom});
    writer.noteBits(Field::Border, bits, from,
                    borders.commonWidth > kMaxField16 ? ValueChange::Clamped : ValueChange::None);
  }
}

void convertWhiteSpace(RecordWriter& writer) {
  std::uint32_t code = 0;
  switch (keywordOf(writer, prop::WhiteSpace)) {
    case kw::Normal: code = host::code::WhiteSpaceNormal; break;
    case kw::Pre: code = host::code::WhiteSpacePre; break;
    case kw::Nowrap: code = host::code::WhiteSpaceNowrap; break;
    default: return;
  }
  // The keyword's code travels in the head of the sub-record, whose size is therefore the head's
  // alone. "normal" is written as well, while a missing or other keyword adds no sub-record.
  writer.appendSubRecord(host::subrecord::kHeadSize, host::subrecord::WhiteSpace, code);
  writer.noteSubRecord(Field::SubWhiteSpace, {prop::WhiteSpace});
}

}  // namespace

// Reads white space, one optional sign and then digits, and stops at the first other character:
// "3.7" gives 3 and "abc" gives 0.
std::int64_t leadingInteger(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && isCSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    const int digit = text[pos] - '0';
    // The test is made before multiplying, because signed overflow is undefined. Once the value is
    // kMax it stays there for further digits, and its negation still fits.
    value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return negative ? -value : value;
}

// Reads the four sides, turns the absolute ones into twips and writes them to two places:
// sub-records, which take the 32-bit value, and the indent and spacing fields, which are clamped
// to 0 to 32767. Relative and negative margins go to neither.
void collectMargins(RecordWriter& writer) {
  // Sides in the order left, top, right, bottom.
  static constexpr std::array<PropertyId, 4> kSides = {prop::MarginLeft, prop::MarginTop,
                                                      prop::MarginRight, prop::MarginBottom};
  // No side given: all four are "equal" and none absolute, which writes
  // nothing.
  if (!holdsAny(writer, kSides)) return;
  // A side that is not given keeps -1 without a unit, so it does not compare equal to a side given
  // as 0.
  std::array<double, 4> numbers = {-1, -1, -1, -1};
  std::array<LengthUnit, 4> units = {LengthUnit::None, LengthUnit::None, LengthUnit::None,
                                     LengthUnit::None};
  for (int side = 0; side < 4; ++side) {
    if (!writer.merged.has(kSides[side])) continue;
    const CssLength length = parseLength(writer.merged.value(kSides[side]));
    numbers[side] = length.number;
    units[side] = length.unit;
  }

  bool equal = true;
  for (int side = 1; side < 4; ++side) {
    // Sides are compared as written, not in twips: 1in and 72pt are both 1440 twips but count as
    // different and get a sub-record each.
    if (numbers[side] != numbers[0] || units[side] != units[0]) equal = false;
  }
  std::array<std::int32_t, 4> twips{};
  for (int side = 0; side < 4; ++side) {
    // -1 stands for a missing or relative side. Negative margins come out below zero as well, so
    // the tests for 0 or more further down leave out all of these.
    twips[side] = isAbsoluteUnit(units[side]) ? toTwips(numbers[side], units[side]) : -1;
  }

  static constexpr std::array<std::uint32_t, 4> kSideWords = {
      host::subrecord::kMarginLeft, host::subrecord::kMarginTop, host::subrecord::kMarginRight,
      host::subrecord::kMarginBottom};
  // Judges a side against the number really stored, which differs by place: 2000pt is 40000 twips,
  // unchanged in the sub-record but clamped to 32767 in the field.
  const auto change = [&](int side, std::int64_t stored) {
    return twipsChange(CssLength{numbers[side], units[side], {}}, stored);
  };
  if (equal) {
    // One sub-record for all sides; paragraph styles need none.
    if (writer.tableLike && twips[0] >= 0) {
      writer.appendValueSubRecord(host::subrecord::Margin, host::subrecord::kMarginLeft,
                                   twips[0]);
      if (writer.observed()) writer.noteSubRecord(Field::SubMargin, kSides, change(0, twips[0]));
    }
  } else {
    for (int side = 0; side < 4; ++side) {
      if (twips[side] >= 0) {
        writer.appendValueSubRecord(host::subrecord::Margin, kSideWords[side], twips[side]);
        if (writer.observed()) {
          writer.noteSubRecord(Field::SubMargin, {kSides[side]}, change(side, twips[side]));
        }
      }
    }
  }

  static constexpr std::array<Field, 4> kFields = {Field::LeftIndent, Field::SpaceBefore,
                                                   Field::RightIndent, Field::SpaceAfter};
  // kFields follows the order of kSides: left and right go to the indents, top and bottom to the
  // space before and after. These fields are written whether or not the sides are equal.
  for (int side = 0; side < 4; ++side) {
    if (twips[side] < 0) continue;
    const host::FieldRow& row = host::fieldRow(kFields[side]);
    const std::uint16_t stored = saturate16(twips[side], 0, kMaxField16);
    storeU16(writer.fixedPart(), row.offset, stored);
    // For the left side this is the flag by which convertListFormat later sees that the rule has
    // its own margin and must keep it.
    writer.setParaFlags(row.flag);
    if (writer.observed()) writer.note(kFields[side], {kSides[side]}, change(side, stored));
  }
}

// Runs the paragraph steps in a fixed order; sub-records are appended as the steps run, so moving
// a call changes their order in the record. convertListFormat relies on the indents and flags left
// here.
void convertParagraphFormat(RecordWriter& writer) {
  convertAlignment(writer);
  convertFlowFlags(writer);
  convertLineSpacing(writer);
  // Table-like records get no text indent, paragraph border, margins or box from this function;
  // alignment, flow, line spacing and white space apply to both kinds.
  if (!writer.tableLike) {
    convertTextIndent(writer);
    convertParagraphBorder(writer);
    collectMargins(writer);
    convertBox(writer);
  }
  if (!writer.floatDone) convertFloat(writer);
  convertWhiteSpace(writer);
}

}  // namespace cssfilter
