// Rule conversion: classification by "display", the display and page-break
// sub-records, and the order of the formatting groups.
#include "import/rule_conversion.h"

#include <array>

#include "import/box_format.h"
#include "import/character_format.h"
#include "import/list_format.h"
#include "import/paragraph_format.h"
#include "import/record_writer.h"

namespace cssfilter {
namespace {

namespace display = host::display;
using Field = host::RecordFieldId;

// What the "display" value makes of a record.
struct DisplayClass {
  std::uint32_t code = 0;  // 0: no display sub-record
  std::uint16_t kind = 0;  // 0: leave the kind alone
  // Selects the larger length for the display sub-record and the cell conversion; convertRule
  // copies it to the writer.
  bool tableLike = false;
  bool proceed = false;  // convert the formatting groups
};

// The brace lists fill code, kind, tableLike and proceed in that order, and members left out keep
// their zero or false defaults. Each result with tableLike set also sets proceed, which
// convertRule relies on to reach convertCell.
DisplayClass classify(const RecordWriter& writer) {
  using host::record::kCharacterStyle;
  using host::record::kParagraphStyle;
  switch (keywordOf(writer, prop::Display)) {
    case 0:
      if (hasBoxProperties(writer)) return {display::TableCell, kParagraphStyle, true, true};
      return {0, kParagraphStyle, false, true};
    // The outer display type decides: inline-level boxes are character
    // styles, block-level ones (flex and grid containers too) paragraphs.
    case kw::Inline:
    case kw::InlineBlock:
    case kw::InlineFlex:
    case kw::InlineGrid:
      return {display::Inline, kCharacterStyle, false, true};
    case kw::Block:
    case kw::Flex:
    case kw::Grid:
    case kw::FlowRoot:
      return {display::Block, kParagraphStyle, false, true};
    case kw::ListItem: return {display::ListItem, kParagraphStyle, false, true};
    case kw::Table: return {display::Table, kParagraphStyle, true, true};
    case kw::InlineTable: return {display::InlineTable, kParagraphStyle, true, true};
    case kw::TableRow: return {display::TableRow, kParagraphStyle, true, true};
    case kw::TableCell: return {display::TableCell, kParagraphStyle, true, true};
    // From here on only a code is given, so the record gets its display sub-record, keeps the
    // zeroed kind and receives no formatting.
    case kw::None: return {display::None};
    case kw::Hidden: return {display::Hidden};
    case kw::RunIn: return {display::RunIn};
    case kw::Compact: return {display::Compact};
    case kw::Marker: return {display::Marker};
    case kw::TableRowGroup: return {display::TableRowGroup};
    case kw::TableHeaderGroup: return {display::TableHeaderGroup};
    case kw::TableFooterGroup: return {display::TableFooterGroup};
    case kw::TableColumnGroup: return {display::TableColumnGroup};
    case kw::TableColumn: return {display::TableColumn};
    case kw::TableCaption: return {display::TableCaption};
    // Code 0 and proceed false: the record stays at its fixed part and name.
    default: return {};  // any other keyword, "inherit" included
  }
}

// The code of a "page-break-before" / "page-break-after" keyword, or 0.
std::uint32_t pageBreakCode(ValueId keyword) {
  switch (keyword) {
    case kw::Left: return host::code::Left;
    case kw::Right: return host::code::Right;
    case kw::Auto: return host::code::Auto;
    case kw::Always: return host::code::Always;
    case kw::Avoid: return host::code::Avoid;
    // 0 makes convertPageBreaks write no sub-record for this property.
    default: return 0;
  }
}

void convertPageBreaks(RecordWriter& writer) {
  if (std::uint32_t code = pageBreakCode(keywordOf(writer, prop::PageBreakBefore))) {
    writer.appendSubRecord(host::subrecord::kHeadSize, host::subrecord::PageBreakBefore, code);
    // Must follow its append directly, because noteSubRecord describes whichever sub-record was
    // appended last.
    writer.noteSubRecord(Field::SubPageBreakBefore, {prop::PageBreakBefore});
  }
  if (std::uint32_t code = pageBreakCode(keywordOf(writer, prop::PageBreakAfter))) {
    writer.appendSubRecord(host::subrecord::kHeadSize, host::subrecord::PageBreakAfter, code);
    writer.noteSubRecord(Field::SubPageBreakAfter, {prop::PageBreakAfter});
  }
}

}  // namespace

namespace {

// The properties that make a rule without "display" a table cell.
constexpr std::array<PropertyId, 24> kBoxProperties = {
      prop::Border,            prop::BorderTop,         prop::BorderLeft,
      prop::BorderRight,       prop::BorderBottom,      prop::Padding,
      prop::PaddingTop,        prop::PaddingLeft,       prop::PaddingRight,
      prop::PaddingBottom,     prop::VerticalAlign,     prop::BorderStyle,
      prop::BorderBottomColor, prop::BorderBottomStyle, prop::BorderBottomWidth,
      prop::BorderLeftColor,   prop::BorderLeftStyle,   prop::BorderLeftWidth,
      prop::BorderRightColor,  prop::BorderRightStyle,  prop::BorderRightWidth,
      prop::BorderTopColor,    prop::BorderTopStyle,    prop::BorderTopWidth,
};

}  // namespace

bool hasBoxProperties(const RecordWriter& writer) {
  // Unrolled like holdsAny; a property counts only with a value.
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    // The fold stops at the first property with a value. The value itself is not looked at, so one
    // that asks for no border counts too.
    return (!writer.merged.value(kBoxProperties[I]).empty() || ...);
  }(std::make_index_sequence<kBoxProperties.size()>());
}

void convertRule(RecordWriter& writer) {
  // The writer is reused from record to record, so both flags are reset before the early return;
  // otherwise an empty style would keep those of the previous record.
  writer.tableLike = false;
  writer.floatDone = false;
  if (writer.merged.empty()) return;

  const DisplayClass cls = classify(writer);
  writer.tableLike = cls.tableLike;
  if (cls.code != 0) {
    // For table-like records the length word announces kCellSize, although appendSubRecord writes
    // only the 20-byte head. The bytes after the head must therefore be appended before any other
    // sub-record starts.
    const std::uint32_t length =
        cls.tableLike ? host::subrecord::kCellSize : host::subrecord::kHeadSize;
    // For a selector "p" with "display: block", the record grows here from 274 + 2 = 276 bytes to
    // 296.
    writer.appendSubRecord(length, host::subrecord::Display, cls.code);
    if (writer.merged.has(prop::Display)) {
      writer.noteSubRecord(Field::SubDisplay, {prop::Display});
    } else {
      // Without "display" a code can only come from the box property test, so those properties are
      // named as the source.
      writer.noteSubRecord(Field::SubDisplay, kBoxProperties);
    }
  }
  if (!cls.proceed) return;
  // The fixed part is fetched anew because the append above may have moved the record. Storing in
  // place leaves the record length unchanged.
  storeU16(writer.fixedPart(), host::record::Kind, cls.kind);

  // Runs first so that its bytes directly follow the display head.
  if (writer.tableLike) convertCell(writer);
  convertParagraphFormat(writer);
  convertListFormat(writer);
  convertCharacterFormat(writer);
  convertPageBreaks(writer);

  // beginRecord zeroed this field, so 0 means that no step above has set it. The test has to stay
  // after them, or the default of 1 would be stored too early.
  if (loadU16(writer.fixedPart(), host::record::List214) == 0) {
    storeU16(writer.fixedPart(), host::record::List214, 1);
    writer.setParaFlags(host::paraflag::List214);
    // The source list is empty since the default comes from no property.
    writer.note(Field::List214, {});
  }
}

// Needs an open writer, a name accepted by setName and the merged style already in place.
// Duplicate names are not tested here, and the record is counted even when its style is empty.
void writeRecord(RecordWriter& writer) {
  writer.beginRecord();
  convertRule(writer);
  writer.endRecord();
}

}  // namespace cssfilter
