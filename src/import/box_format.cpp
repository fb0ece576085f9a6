// Borders, padding, table cells and positioned boxes on import.
#include "import/box_format.h"

#include <array>

#include "css/property_dispatch.h"
#include "import/field_notes.h"
#include "import/number_clamps.h"
#include "import/paragraph_format.h"
#include "import/record_writer.h"
#include "import/rule_conversion.h"
#include "values/color.h"
#include "values/length.h"

namespace cssfilter {
namespace {

namespace cell = host::cell;
namespace subrecord = host::subrecord;
using Field = host::RecordFieldId;

// The parts of a cell's CellExtension, by side index (left, top, right,
// bottom).
constexpr std::array<Field, 4> kCellBorders = {Field::CellLeftBorder, Field::CellTopBorder,
                                               Field::CellRightBorder, Field::CellBottomBorder};
constexpr std::array<Field, 4> kCellPaddings = {Field::CellLeftPadding, Field::CellTopPadding,
                                                Field::CellRightPadding, Field::CellBottomPadding};

// Border line codes of one side.
constexpr int kNoLine = 2;
constexpr int kSingleLine = 6;
constexpr int kDoubleLine = 7;

// Paragraph border side bits, by side index (left, top, right, bottom).
constexpr std::array<std::uint32_t, 4> kSideBits = {host::border::Left, host::border::Top,
                                                    host::border::Right, host::border::Bottom};

// Folds the styles into three results: dashed, ridge and the like become a single line. Thin,
// medium and thick are width words, yet one given as the style still draws a line.
int lineCode(std::string_view style) {
  switch (valueIdIgnoringCase(style)) {
    case kw::Dotted:
    case kw::Dashed:
    case kw::Solid:
    case kw::Groove:
    case kw::Ridge:
    case kw::Inset:
    case kw::Outset:
    case kw::Thin:
    case kw::Medium:
    case kw::Thick:
      return kSingleLine;
    case kw::Double:
      return kDoubleLine;
    default:
      return kNoLine;  // "none", "hidden" and anything else
  }
}

// Tries the width keywords first, then a length. The result feeds collectBorders, where a value
// above 0 can draw a line and 0 hides the side.
std::int32_t borderWidth(std::string_view value) {
  // The width keywords mean what they mean in the border shorthands.
  if (const int pixels = borderWidthPixels(value); pixels != 0) {
    return toTwips(pixels, LengthUnit::Px);
  }
  const CssLength length = parseLength(value);
  // em and percent give 0.
  if (length.unit != LengthUnit::None) return toTwips(length.number, length.unit);
  // Text without a unit still counts as a width: one twip is above 0, so a side with a line style
  // stays visible.
  return 1;
}

// Width, height and the four offsets: twips, or a relative length as a
// number marked as percent.  Width and the offsets take em and percent;
// height only percent ("auto" and every other text parse without a unit).
enum class EmLength { Counts, Ignored };

// Writes nothing when the property is missing, has a unit the kind does not take, or is negative.
// For width, 50% is stored as 50 and 2em as 2, both marked kPercent, since the em number is not
// scaled.
void appendExtent(RecordWriter& writer, PropertyId id, Field kind, EmLength em) {
  const std::string_view value = valueOf(writer, id);
  if (value.empty()) return;
  const CssLength length = parseLength(value);
  std::uint32_t first;
  std::int32_t amount;
  if (isAbsoluteUnit(length.unit)) {
    first = subrecord::kTwips;
    amount = toTwips(length.number, length.unit);
  } else if (length.unit == LengthUnit::Percent || (length.unit == LengthUnit::Em && em == EmLength::Counts)) {
    first = subrecord::kPercent;
    amount = truncateToInt32(length.number);
  } else {
    return;
  }
  // Tested on the converted amount, so the offsets are held to this as well: a top of -20px leaves
  // no sub-record.
  if (amount < 0) return;
  writer.appendValueSubRecord(host::fieldRow(kind).offset, first, amount);
  if (writer.observed()) {
    writer.noteSubRecord(kind, {id},
                          first == subrecord::kTwips ? twipsChange(length, amount)
                                                     : numberChange(length.number, amount));
  }
}

void appendPosition(RecordWriter& writer) {
  std::uint32_t code;
  switch (keywordOf(writer, prop::Position)) {
    case kw::Static: code = host::code::Static; break;
    case kw::Relative: code = host::code::Relative; break;
    case kw::Absolute: code = host::code::Absolute; break;
    case kw::Fixed: code = host::code::Fixed; break;
    default: return;
  }
  writer.appendSubRecord(subrecord::kHeadSize, subrecord::Position, code);
  writer.noteSubRecord(Field::SubPosition, {prop::Position});
}

// Tells the diagnostics which parts of the cell extension just written hold
// what the sheet said (`flags` as stored).
void noteCell(RecordWriter& writer, std::uint32_t flags, bool background) {
  static constexpr std::array<PropertyId, 4> kStyles = {
      prop::BorderLeftStyle, prop::BorderTopStyle, prop::BorderRightStyle, prop::BorderBottomStyle};
  static constexpr std::array<PropertyId, 4> kWidths = {
      prop::BorderLeftWidth, prop::BorderTopWidth, prop::BorderRightWidth, prop::BorderBottomWidth};
  static constexpr std::array<PropertyId, 4> kPaddingSides = {
      prop::PaddingLeft, prop::PaddingTop, prop::PaddingRight, prop::PaddingBottom};
  for (int side = 0; side < 4; ++side) {
    if ((flags & host::fieldRow(kCellBorders[side]).flag) != 0) {
      writer.noteSubRecord(kCellBorders[side], {kStyles[side], kWidths[side]});
    }
    if ((flags & host::fieldRow(kCellPaddings[side]).flag) != 0) {
      writer.noteSubRecord(kCellPaddings[side], {kPaddingSides[side]});
    }
  }
  // The background row has no flag bit of its own, so it cannot be tested through its row as
  // above, and the caller passes the answer.
  if (background) {
    writer.noteSubRecord(Field::CellBackground, {prop::BackgroundColor});
  } else {
    writer.noteSubRecord(Field::CellBackground, {});
  }
  writer.noteSubRecord(Field::CellVerticalAlign, {prop::VerticalAlign});
}

}  // namespace

// Works in two passes: the first reads each side's style and width, the second decides which sides
// draw a line and folds those into one width and one line kind. On return a width is above 0 for a
// drawn side, 0 for a side given without a line, and negative for one not given.
BorderSummary collectBorders(const RecordWriter& writer) {
  BorderSummary summary;
  const MergedStyle& style = writer.merged;

  // Sides in the order left, top, right, bottom.
  static constexpr std::array<PropertyId, 4> kStyles = {
      prop::BorderLeftStyle, prop::BorderTopStyle, prop::BorderRightStyle, prop::BorderBottomStyle};
  static constexpr std::array<PropertyId, 4> kWidths = {
      prop::BorderLeftWidth, prop::BorderTopWidth, prop::BorderRightWidth, prop::BorderBottomWidth};
  // Neither a style nor a width given: no side is, as the summary says.
  if (!holdsAny(writer, kStyles) && !holdsAny(writer, kWidths)) return summary;
  std::array<int, 4> codes = {kNoLine, kNoLine, kNoLine, kNoLine};
  for (int side = 0; side < 4; ++side) {
    if (style.has(kStyles[side])) codes[side] = lineCode(style.value(kStyles[side]));
    if (style.has(kWidths[side])) summary.widths[side] = borderWidth(style.value(kWidths[side]));
  }

  bool visibleSeen = false;
  int commonCode = 0;
  for (int side = 0; side < 4; ++side) {
    // A width below 0, whether not given or converted from a negative length, meets neither branch
    // and leaves the summary as it was.
    std::int32_t& width = summary.widths[side];
    // Example: left solid 20 twips, top double 40, right 30 without a style. Left sets the common
    // width to 20 and the kind to single; top changes neither; right is set to 0 and adds no side
    // bit.
    if (width > 0 && codes[side] != kNoLine) {
      const auto w = static_cast<std::uint32_t>(width);
      if (!visibleSeen) {
        visibleSeen = true;
        summary.commonWidth = w;
        commonCode = codes[side];
      } else {
        if (w < summary.commonWidth) summary.commonWidth = w;
        // Mixed kinds become single and stay so, because a later double side differs from single
        // again.
        if (codes[side] != commonCode) commonCode = kSingleLine;
      }
      summary.mask |= kSideBits[side];
      summary.any = true;
    } else if (width >= 0) {
      width = 0;  // given, but draws no line
      summary.any = true;
    }
  }
  if (summary.any) {
    // When sides are given but none is drawn, commonCode is still 0 and the mask gets the
    // single-line value with no side bits.
    summary.mask += commonCode == kDoubleLine ? host::border::Double : host::border::Single;
  }
  return summary;
}

// A side the sheet leaves out keeps -1. A negative absolute length such as -10px also comes out
// below 0, so callers must test for less than 0, not for -1.
std::array<std::int32_t, 4> collectPadding(const RecordWriter& writer) {
  std::array<std::int32_t, 4> padding = {-1, -1, -1, -1};
  static constexpr std::array<PropertyId, 4> kSides = {prop::PaddingLeft, prop::PaddingTop,
                                                      prop::PaddingRight, prop::PaddingBottom};
  for (int side = 0; side < 4; ++side) {
    if (!writer.merged.has(kSides[side])) continue;
    // A relative value cancels an absolute one.
    const CssLength length = parseLength(writer.merged.value(kSides[side]));
    padding[side] = isAbsoluteUnit(length.unit) ? toTwips(length.number, length.unit) : -1;
  }
  return padding;
}

// Must run straight after the display sub-record is written, since the extension goes to the
// writer's current end. It is built in a local buffer, with the flags gathered along the way and
// stored last, and then appended in one piece.
void convertCell(RecordWriter& writer) {
  std::array<std::uint8_t, cell::kSize> extension{};
  MutableBytes out(extension.data(), extension.size());
  std::uint32_t flags = 0;
  // The default side paddings are stored without their flags; a padding from the sheet overwrites
  // the value further down and sets the flag.
  storeU16(out, cell::LeftPadding, cell::kDefaultSidePadding);
  storeU16(out, cell::RightPadding, cell::kDefaultSidePadding);

  const BorderSummary borders = collectBorders(writer);
  if (borders.any) {
    for (int side = 0; side < 4; ++side) {
      // Cells use each side's own width, not the common width or the mask, so a double line is
      // stored no differently from a single one.
      if (borders.widths[side] <= 0) continue;
      const host::FieldRow& row = host::fieldRow(kCellBorders[side]);
      storeU16(out, row.offset, saturate16(borders.widths[side], 0, kMaxField16));
      flags |= row.flag;
    }
  }

  // Read as far as a zero byte, as parseColor reads a C string.
  const std::string_view background = valueOf(writer, prop::BackgroundColor);
  const ColorNumber color =
      background.empty() ? kNotAColor : readColor(background.substr(0, background.find('\0'))).color;
  if (color == kNotAColor) {
    storeU32(out, cell::Background, host::kNoBackColor);
    flags |= cell::NoBackground;
  } else {
    storeU32(out, cell::Background, static_cast<std::uint32_t>(color));
  }

  std::uint8_t align = 0;
  switch (keywordOf(writer, prop::VerticalAlign)) {
    case kw::Middle: align = 1; break;
    case kw::Bottom: align = 2; break;
    default: break;
  }
  storeU8(out, cell::VerticalAlign, align);
  flags |= cell::HasVerticalAlign;

  const std::array<std::int32_t, 4> padding = collectPadding(writer);
  for (int side = 0; side < 4; ++side) {
    // Skipped sides keep what the buffer already holds: the default on the left and right, 0 at
    // the top and bottom.
    if (padding[side] < 0) continue;
    const host::FieldRow& row = host::fieldRow(kCellPaddings[side]);
    storeU16(out, row.offset, saturate16(padding[side], 0, kMaxField16));
    flags |= row.flag;
  }

  storeU32(out, cell::Flags, flags);
  // The display sub-record's length word already counts these 32 bytes.
  writer.appendBytes(extension.data(), extension.size());
  if (writer.observed()) noteCell(writer, flags, color != kNotAColor);

  // These add sub-records of their own and so must follow the extension, which has to lie directly
  // behind the display sub-record.
  collectMargins(writer);
  convertBox(writer);
  convertFloat(writer);
}

void convertBox(RecordWriter& writer) {
  // Most records have no box: nothing below writes without its property.
  static constexpr std::array<PropertyId, 7> kBox = {prop::Width, prop::Height, prop::Position,
                                                     prop::Top,   prop::Right,  prop::Bottom,
                                                     prop::Left};
  if (!holdsAny(writer, kBox)) return;
  // The order of the calls is the order of the sub-records in the record; the offsets go top,
  // right, bottom, left, unlike the left-first side arrays.
  appendExtent(writer, prop::Width, Field::SubWidth, EmLength::Counts);
  appendExtent(writer, prop::Height, Field::SubHeight, EmLength::Ignored);
  appendPosition(writer);
  appendExtent(writer, prop::Top, Field::SubTop, EmLength::Counts);
  appendExtent(writer, prop::Right, Field::SubRight, EmLength::Counts);
  appendExtent(writer, prop::Bottom, Field::SubBottom, EmLength::Counts);
  appendExtent(writer, prop::Left, Field::SubLeft, EmLength::Counts);
}

void convertFloat(RecordWriter& writer) {
  if (writer.floatDone) return;
  // Set before the value is looked at, so a record without a usable float is not examined again.
  // convertCell calls this function itself, and a later call for the same record then returns at
  // once.
  writer.floatDone = true;
  std::uint32_t code;
  switch (keywordOf(writer, prop::Float)) {
    case kw::Left: code = host::code::Left; break;
    case kw::Right: code = host::code::Right; break;
    default: return;
  }
  writer.appendSubRecord(subrecord::kHeadSize, subrecord::Float, code);
  writer.noteSubRecord(Field::SubFloat, {prop::Float});
}

}  // namespace cssfilter
