// The fields of a HostStyleRecord, one row each: where the field lies, how
// wide it is, which flag bit says that it holds a value, what it holds, and
// the word the block dump and the import report use for it.  Every reader
// and writer of records names fields by their RecordFieldId and finds the
// rest here; the offsets themselves are those of host/layout.h.
//
// The rows are plain data (integers, enumerators and C strings), in the
// order of the ids: the fixed part by offset, then the sub-record kinds by
// type, then the parts of a table cell's CellExtension by offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/layout.h"

namespace cssfilter::host {

enum class RecordFieldId : std::uint8_t {
  // ---- The fixed part -----------------------------------------------------
  Length,
  Kind,
  BasedOn,
  FontSize,
  Weight,
  WeightNumber,  // the weight when it is neither 400 nor 700
  Italic,
  Underline,
  StrikeThrough,
  Face,
  WideFace,
  TextColor,
  BackColor,
  Alignment,
  Flow,
  KeepTogether,
  KeepWithNext,
  PageBreakBefore,
  WidowControl,
  LeftIndent,
  RightIndent,
  FirstIndent,
  SpaceBefore,
  SpaceAfter,
  LineSpacing,
  Border,
  BorderWidth,
  BorderDistance,
  ListType,
  List214,
  List216,
  List217,
  ListStart,
  List221,
  List223,
  Bullet,
  List226,
  NameLength,
  CharFlags,
  ParaFlags,
  // ---- Sub-records ----------------------------------------------------------
  SubDisplay,
  SubFontSize,
  SubMargin,
  SubWhiteSpace,
  SubWidth,
  SubTextIndent,
  SubPosition,
  SubTop,
  SubLeft,
  SubRight,
  SubBottom,
  SubHeight,
  SubFloat,
  SubPageBreakAfter,
  SubPageBreakBefore,
  // ---- The CellExtension of a table-like display sub-record ---------------------
  CellLeftBorder,
  CellTopBorder,
  CellRightBorder,
  CellBottomBorder,
  CellLeftPadding,
  CellTopPadding,
  CellRightPadding,
  CellBottomPadding,
  CellBackground,
  CellVerticalAlign,
  CellFlags,
};

inline constexpr std::size_t kRecordFieldCount = static_cast<std::size_t>(RecordFieldId::CellFlags) + 1;

// Where a field lies.
enum class FieldPlace : std::uint8_t {
  Fixed,      // the fixed part; `offset` counts from the record's start
  SubRecord,  // a sub-record of its own; `offset` holds its type
  Cell,       // the CellExtension; `offset` counts from the extension's start
};

// The flags word that holds a field's flag bit.
enum class FlagWord : std::uint8_t {
  None,       // no bit of its own: the field is always valid
  Character,  // flags A, record offset 248
  Paragraph,  // flags B, record offset 252
  Cell,       // the CellExtension's flags, its offset 28
};

// What the bytes of a field hold.
enum class FieldForm : std::uint8_t {
  Number,         // an unsigned number
  Twips,          // a signed length in twips
  UnsignedTwips,  // a length in twips, never negative
  NegativeTwips,  // a length in twips, stored negated (the font size)
  Switch,         // 0 off, anything else on
  AnsiText,       // bytes of the ANSI code page, zero-filled
  WideText,       // UTF-16 code units, zero-filled
  Colour,         // a COLORREF (0x00bbggrr) or a "none" marker
  Code,           // one of a set of numbers that stand for words
  Bits,           // bits of a word, each with its own meaning
  LineSpacing,    // percent, or bit 15 and twips
  // Sub-records, by what their first word and value hold:
  CodeRecord,     // the first word is a code (and a display sub-record may carry a CellExtension)
  PercentRecord,  // the value is a percentage
  SideRecord,     // the first word is a side (4 left, or all sides; 5 top, 6 right, 7 bottom), the value twips
  LengthRecord,   // the first word is the unit (4 twips, 5 percent), the value the length
};

struct FieldRow {
  RecordFieldId id;
  const char* key;  // the dump's word ("fontSize", "list214", "leftPadding")
  FieldPlace place;
  std::uint16_t offset;  // see FieldPlace
  std::uint8_t width;    // bytes; 0 for a sub-record, whose length word says
  std::uint16_t bits;    // the bits of the value that are this field; 0: all of them
  FlagWord word;
  std::uint32_t flag;      // the field's bit in `word`; 0 when it has none
  RecordFieldId group;     // the field this one is a part of (itself when none)
  FieldForm form;
};

namespace detail {

constexpr FieldRow fixed(RecordFieldId id, const char* key, std::size_t offset, std::size_t width,
                         FlagWord word, std::uint32_t flag, FieldForm form, RecordFieldId group,
                         std::uint16_t bits = 0) {
  return {id,   key,  FieldPlace::Fixed, static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(width),
          bits, word, flag,              group,                               form};
}
constexpr FieldRow fixed(RecordFieldId id, const char* key, std::size_t offset, std::size_t width,
                         FlagWord word, std::uint32_t flag, FieldForm form) {
  return fixed(id, key, offset, width, word, flag, form, id);
}
constexpr FieldRow sub(RecordFieldId id, const char* key, std::uint32_t type, FieldForm form) {
  return {id, key, FieldPlace::SubRecord, static_cast<std::uint16_t>(type), 0, 0, FlagWord::None, 0, id, form};
}
constexpr FieldRow cellPart(RecordFieldId id, const char* key, std::size_t offset, std::size_t width,
                            std::uint32_t flag, FieldForm form) {
  return {id, key, FieldPlace::Cell, static_cast<std::uint16_t>(offset), static_cast<std::uint8_t>(width), 0,
          flag != 0 ? FlagWord::Cell : FlagWord::None, flag, id, form};
}

constexpr std::array<FieldRow, kRecordFieldCount> rows() {
  using Id = RecordFieldId;
  using F = FieldForm;
  using W = FlagWord;
  namespace r = record;
  namespace a = charflag;
  namespace b = paraflag;
  namespace s = subrecord;
  namespace w = flagsword;
  return {{
      fixed(Id::Length, "length", r::Length, 4, W::None, 0, F::Number),
      fixed(Id::Kind, "kind", r::Kind, 2, W::None, 0, F::Code),
      fixed(Id::BasedOn, "basedOn", r::BasedOn, 2, W::None, 0, F::Number),
      fixed(Id::FontSize, "fontSize", r::FontSize, 2, W::Character, a::Size, F::NegativeTwips),
      fixed(Id::Weight, "bold", r::FontWeight, 2, W::Character, a::Weight, F::Number),
      fixed(Id::WeightNumber, "fontWeight", r::FontWeight, 2, W::Character, a::Weight, F::Number, Id::Weight),
      fixed(Id::Italic, "italic", r::Italic, 1, W::Character, a::Italic, F::Switch),
      fixed(Id::Underline, "underline", r::Underline, 1, W::Character, a::Underline, F::Switch),
      fixed(Id::StrikeThrough, "strikeThrough", r::StrikeThrough, 1, W::Character, a::StrikeThrough, F::Switch),
      fixed(Id::Face, "face", r::FaceAnsi, r::kFaceAnsiSize, W::Character, a::Face, F::AnsiText),
      fixed(Id::WideFace, "wideFace", r::FaceWide, r::kFaceWideSize, W::Character, a::Face, F::WideText, Id::Face),
      fixed(Id::TextColor, "color", r::TextColor, 4, W::Character, a::TextColor, F::Colour),
      fixed(Id::BackColor, "background", r::BackColor, 4, W::Character, a::BackColor, F::Colour),
      fixed(Id::Alignment, "align", r::ParaFlags, 2, W::Paragraph, b::Alignment, F::Code, Id::Alignment,
            static_cast<std::uint16_t>(~w::FlowMask)),
      fixed(Id::Flow, "flow", r::ParaFlags, 2, W::Paragraph, b::FlowFlags, F::Bits, Id::Flow, w::FlowMask),
      fixed(Id::KeepTogether, "keepTogether", r::ParaFlags, 2, W::Paragraph, b::FlowFlags, F::Switch, Id::Flow,
            w::KeepTogether),
      fixed(Id::KeepWithNext, "keepWithNext", r::ParaFlags, 2, W::Paragraph, b::FlowFlags, F::Switch, Id::Flow,
            w::KeepWithNext),
      fixed(Id::PageBreakBefore, "pageBreakBefore", r::ParaFlags, 2, W::Paragraph, b::FlowFlags, F::Switch,
            Id::Flow, w::PageBreakBefore),
      fixed(Id::WidowControl, "widowControl", r::ParaFlags, 2, W::Paragraph, b::FlowFlags, F::Bits, Id::Flow,
            w::Widow2 | w::Widow3 | w::Widow4),
      fixed(Id::LeftIndent, "leftIndent", r::LeftIndent, 2, W::Paragraph, b::LeftIndent, F::Twips),
      fixed(Id::RightIndent, "rightIndent", r::RightIndent, 2, W::Paragraph, b::RightIndent, F::Twips),
      fixed(Id::FirstIndent, "firstIndent", r::FirstIndent, 2, W::Paragraph, b::FirstIndent, F::Twips),
      fixed(Id::SpaceBefore, "spaceBefore", r::SpaceBefore, 2, W::Paragraph, b::SpaceBefore, F::Twips),
      fixed(Id::SpaceAfter, "spaceAfter", r::SpaceAfter, 2, W::Paragraph, b::SpaceAfter, F::Twips),
      fixed(Id::LineSpacing, "lineSpacing", r::LineSpacing, 2, W::Paragraph, b::LineSpacing, F::LineSpacing),
      fixed(Id::Border, "border", r::Border, 2, W::Paragraph, b::BorderMask, F::Bits),
      fixed(Id::BorderWidth, "width", r::BorderWidth, 2, W::Paragraph, b::BorderWidth, F::UnsignedTwips,
            Id::Border),
      fixed(Id::BorderDistance, "distance", r::BorderDistance, 2, W::None, 0, F::UnsignedTwips, Id::Border),
      fixed(Id::ListType, "list", r::ListType, 2, W::Paragraph, b::ListType, F::Code),
      fixed(Id::List214, "list214", r::List214, 2, W::Paragraph, b::List214, F::Number, Id::ListType),
      fixed(Id::List216, "list216", r::List216, 1, W::Paragraph, b::List216, F::Number, Id::ListType),
      fixed(Id::List217, "list217", r::List217, 2, W::None, 0, F::Number, Id::ListType),
      fixed(Id::ListStart, "listStart", r::ListStart, 2, W::Paragraph, b::ListStart, F::Number, Id::ListType),
      fixed(Id::List221, "list221", r::List221, 2, W::None, 0, F::Number, Id::ListType),
      fixed(Id::List223, "list223", r::List223, 2, W::Paragraph, b::List223, F::Number, Id::ListType),
      fixed(Id::Bullet, "bullet", r::Bullet, 1, W::Paragraph, b::Bullet, F::Code, Id::ListType),
      fixed(Id::List226, "list226", r::List226, 2, W::Paragraph, b::List226, F::Number, Id::ListType),
      fixed(Id::NameLength, "nameLength", r::NameLength, 2, W::None, 0, F::Number),
      fixed(Id::CharFlags, "characterFlags", r::CharFlags, 4, W::None, 0, F::Bits),
      fixed(Id::ParaFlags, "paragraphFlags", r::ParaFlagsB, 4, W::None, 0, F::Bits),

      sub(Id::SubDisplay, "display", s::Display, F::CodeRecord),
      sub(Id::SubFontSize, "fontSize", s::FontSize, F::PercentRecord),
      sub(Id::SubMargin, "margin", s::Margin, F::SideRecord),
      sub(Id::SubWhiteSpace, "whiteSpace", s::WhiteSpace, F::CodeRecord),
      sub(Id::SubWidth, "width", s::Width, F::LengthRecord),
      sub(Id::SubTextIndent, "textIndent", s::TextIndent, F::PercentRecord),
      sub(Id::SubPosition, "position", s::Position, F::CodeRecord),
      sub(Id::SubTop, "top", s::Top, F::LengthRecord),
      sub(Id::SubLeft, "left", s::Left, F::LengthRecord),
      sub(Id::SubRight, "right", s::Right, F::LengthRecord),
      sub(Id::SubBottom, "bottom", s::Bottom, F::LengthRecord),
      sub(Id::SubHeight, "height", s::Height, F::LengthRecord),
      sub(Id::SubFloat, "float", s::Float, F::CodeRecord),
      sub(Id::SubPageBreakAfter, "pageBreakAfter", s::PageBreakAfter, F::CodeRecord),
      sub(Id::SubPageBreakBefore, "pageBreakBefore", s::PageBreakBefore, F::CodeRecord),

      cellPart(Id::CellLeftBorder, "leftBorder", cell::LeftBorder, 2, 0x1, F::UnsignedTwips),
      cellPart(Id::CellTopBorder, "topBorder", cell::TopBorder, 2, 0x2, F::UnsignedTwips),
      cellPart(Id::CellRightBorder, "rightBorder", cell::RightBorder, 2, 0x4, F::UnsignedTwips),
      cellPart(Id::CellBottomBorder, "bottomBorder", cell::BottomBorder, 2, 0x8, F::UnsignedTwips),
      cellPart(Id::CellLeftPadding, "leftPadding", cell::LeftPadding, 2, 0x10, F::UnsignedTwips),
      cellPart(Id::CellTopPadding, "topPadding", cell::TopPadding, 2, 0x20, F::UnsignedTwips),
      cellPart(Id::CellRightPadding, "rightPadding", cell::RightPadding, 2, 0x40, F::UnsignedTwips),
      cellPart(Id::CellBottomPadding, "bottomPadding", cell::BottomPadding, 2, 0x80, F::UnsignedTwips),
      // Valid unless the flag NoBackground (0x100) says there is none.
      cellPart(Id::CellBackground, "background", cell::Background, 4, 0, F::Colour),
      cellPart(Id::CellVerticalAlign, "verticalAlign", cell::VerticalAlign, 1, cell::HasVerticalAlign, F::Code),
      cellPart(Id::CellFlags, "flags", cell::Flags, 4, 0, F::Bits),
  }};
}

}  // namespace detail

// Every row, indexed by RecordFieldId.
inline constexpr std::array<FieldRow, kRecordFieldCount> kRecordFields = detail::rows();

constexpr std::size_t indexOf(RecordFieldId id) { return static_cast<std::size_t>(id); }
constexpr const FieldRow& fieldRow(RecordFieldId id) { return kRecordFields[indexOf(id)]; }

namespace detail {
constexpr bool rowsInIdOrder() {
  for (std::size_t i = 0; i < kRecordFieldCount; ++i) {
    if (indexOf(kRecordFields[i].id) != i) return false;
  }
  return true;
}
}  // namespace detail
static_assert(detail::rowsInIdOrder(), "the rows must follow the order of RecordFieldId");

// The fields a style states in the fixed part, in offset order: each field
// whose flag bit says that the style gives it a value, or, for the flow flags
// and the weight, one of its parts.  The border and the list type stand for
// their groups (the border's width and distance, the list's constants).  The
// tool's dump and style lists show these, and the round-trip tests compare
// them.
inline constexpr RecordFieldId kStyleFields[] = {
    RecordFieldId::FontSize,     RecordFieldId::Weight,          RecordFieldId::WeightNumber,
    RecordFieldId::Italic,       RecordFieldId::Underline,       RecordFieldId::StrikeThrough,
    RecordFieldId::Face,         RecordFieldId::TextColor,       RecordFieldId::BackColor,
    RecordFieldId::Alignment,    RecordFieldId::KeepTogether,    RecordFieldId::KeepWithNext,
    RecordFieldId::PageBreakBefore, RecordFieldId::WidowControl, RecordFieldId::LeftIndent,
    RecordFieldId::RightIndent,  RecordFieldId::FirstIndent,     RecordFieldId::SpaceBefore,
    RecordFieldId::SpaceAfter,   RecordFieldId::LineSpacing,     RecordFieldId::Border,
    RecordFieldId::ListType,
};

// The row of the sub-record kind of type `type`, or null for a type that
// has none.
const FieldRow* subRecordRow(std::uint32_t type);

}  // namespace cssfilter::host
