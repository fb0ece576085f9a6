// The binary formats exchanged with the host.
//
// All structures are little-endian and packed; offsets are in bytes from the
// start of the structure, and fields are read and written only through
// bounds-checked little-endian helpers (host/byte_io.h in the library),
// never by casting a struct over the bytes.  Lengths are twips (1/1440 inch)
// unless noted; colours are COLORREF numbers (0x00bbggrr).
//
// This header is the layout alone (constants, no code), so that the
// command-line tool shares it with the library.
//
// HostStyleBlock (returned by the import): a 16-byte header, then records.
// HostDocumentBlock (given to the export): a 14-byte header, preceding
// entries or named sections, then the StyleSection with the host's records.
// HostStyleRecord: uint32 length, 274-byte fixed part (the length is its
// first word), the UTF-16LE name, then SubRecords, each starting with its own
// uint32 length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cssfilter::host {

// ---- HostStyleBlock header --------------------------------------------------
namespace styleblock {
inline constexpr std::size_t TotalSize = 0;    // uint32: whole block, header included
inline constexpr std::size_t HeaderSize = 4;   // uint32: 16
inline constexpr std::size_t Constant = 8;     // uint32: 100
inline constexpr std::size_t RecordCount = 12; // uint32
inline constexpr std::uint32_t kHeaderSize = 16;
inline constexpr std::uint32_t kConstant = 100;
}  // namespace styleblock

// ---- HostDocumentBlock header -----------------------------------------------
namespace document {
inline constexpr std::size_t Version = 0;             // uint16: 900 to 1500 accepted
inline constexpr std::size_t NamedSectionCount = 2;   // uint16: must not be 0
inline constexpr std::size_t FirstSectionOffset = 4;  // uint32: at least 14
inline constexpr std::size_t FixedEntryCount = 8;     // uint16: 0 for the named-section form
inline constexpr std::size_t FixedEntryOffset = 10;   // uint32
inline constexpr std::size_t kHeaderSize = 14;        // the block must be larger than this
inline constexpr std::uint16_t kLowestVersion = 900;
inline constexpr std::uint16_t kHighestVersion = 1500;

// A fixed-form entry is 36 bytes plus the uint32 byte count at its offset 22.
inline constexpr std::size_t kFixedEntryBase = 36;
inline constexpr std::size_t FixedEntryByteCount = 22;

// A named section: uint32 tag (type in the upper 16 bits, must be 2; character
// count n in the lower 16), n + 1 UTF-16 code units, uint32 byte count L, L bytes.
inline constexpr std::uint32_t kNamedSectionType = 2;
}  // namespace document

// ---- StyleSection -------------------------------------------------------------
namespace section {
inline constexpr std::size_t Check = 4;        // uint32: must exceed 48, else no styles
inline constexpr std::size_t LengthA = 8;      // uint16
inline constexpr std::size_t LengthB = 36;     // uint16
inline constexpr std::size_t LengthC = 38;     // uint16
inline constexpr std::size_t RecordCount = 40; // uint16
inline constexpr std::uint32_t kMinCheck = 48;
// The first record starts at 8 + A + B + C from the section start.
inline constexpr std::size_t kRecordsBase = 8;
}  // namespace section

// ---- HostStyleRecord fixed part -------------------------------------------------
namespace record {
inline constexpr std::size_t Length = 0;          // uint32: 274 + name bytes + sub-records
inline constexpr std::size_t Kind = 4;            // uint16: 1 paragraph, 2 character
inline constexpr std::size_t BasedOn = 8;         // uint16: record number (from 1)
inline constexpr std::size_t FontSize = 10;       // int16: negative twips       (A bit 1)
inline constexpr std::size_t FontWeight = 18;     // int16: 400 / 700            (A bit 2)
inline constexpr std::size_t Italic = 20;         // uint8                       (A bit 3)
inline constexpr std::size_t Underline = 21;      // uint8                       (A bit 4)
inline constexpr std::size_t StrikeThrough = 22;  // uint8                       (A bit 5)
inline constexpr std::size_t FaceAnsi = 28;       // 32 bytes, zero-filled       (A bit 0)
inline constexpr std::size_t kFaceAnsiSize = 32;
inline constexpr std::size_t FaceWide = 76;       // 32 UTF-16 units, zero-filled (A bit 0)
inline constexpr std::size_t kFaceWideSize = 64;
inline constexpr std::size_t TextColor = 142;     // uint32                      (A bit 7)
inline constexpr std::size_t BackColor = 146;     // uint32                      (A bit 8)
inline constexpr std::size_t ParaFlags = 150;     // uint16 flags word (B bit 0: bits 14-15; B bit 20: bits 0-13)
inline constexpr std::size_t LeftIndent = 152;    // int16                       (B bit 1)
inline constexpr std::size_t RightIndent = 154;   // int16                       (B bit 2)
inline constexpr std::size_t FirstIndent = 156;   // int16, relative to the left (B bit 3)
inline constexpr std::size_t SpaceBefore = 158;   // int16                       (B bit 4)
inline constexpr std::size_t SpaceAfter = 160;    // int16                       (B bit 5)
inline constexpr std::size_t LineSpacing = 162;   // uint16: percent, or bit 15 + twips (B bit 6)
inline constexpr std::size_t Border = 164;        // uint16: sides and line bits (B bit 7)
inline constexpr std::size_t BorderWidth = 166;   // uint16                      (B bit 8)
inline constexpr std::size_t BorderDistance = 168;// uint16
inline constexpr std::size_t ListType = 212;      // uint16: 1 none .. 7 lower Roman (B bit 11)
inline constexpr std::size_t List214 = 214;       // uint16: 1                   (B bit 12)
inline constexpr std::size_t List216 = 216;       // uint8: 32                   (B bit 18)
inline constexpr std::size_t List217 = 217;       // uint16
inline constexpr std::size_t ListStart = 219;     // uint16: 1                   (B bit 19)
inline constexpr std::size_t List221 = 221;       // uint16
inline constexpr std::size_t List223 = 223;       // uint16: 32 numbered, 0 bullet (B bit 15)
inline constexpr std::size_t Bullet = 225;        // uint8                       (B bits 16, 17)
inline constexpr std::size_t List226 = 226;       // int16: -1 for bullets       (B bits 16, 17)
inline constexpr std::size_t NameLength = 246;    // uint16: name bytes (host: with terminator)
inline constexpr std::size_t CharFlags = 248;     // uint32: flags A
inline constexpr std::size_t ParaFlagsB = 252;    // uint32: flags B
inline constexpr std::size_t kFixedSize = 274;    // the name starts here

inline constexpr std::uint16_t kParagraphStyle = 1;
inline constexpr std::uint16_t kCharacterStyle = 2;
}  // namespace record

// Colour markers.
inline constexpr std::uint32_t kNoTextColor = 0x40000000;
inline constexpr std::uint32_t kNoBackColor = 0x50000000;
inline constexpr std::uint32_t kNoBackColorAlt = 0x80000000;  // read by the export only

// Character flags (A), record offset 248.
namespace charflag {
inline constexpr std::uint32_t Face = 1u << 0;
inline constexpr std::uint32_t Size = 1u << 1;
inline constexpr std::uint32_t Weight = 1u << 2;
inline constexpr std::uint32_t Italic = 1u << 3;
inline constexpr std::uint32_t Underline = 1u << 4;
inline constexpr std::uint32_t StrikeThrough = 1u << 5;
inline constexpr std::uint32_t TextColor = 1u << 7;
inline constexpr std::uint32_t BackColor = 1u << 8;
}  // namespace charflag

// Paragraph flags (B), record offset 252.
namespace paraflag {
inline constexpr std::uint32_t Alignment = 1u << 0;
inline constexpr std::uint32_t LeftIndent = 1u << 1;
inline constexpr std::uint32_t RightIndent = 1u << 2;
inline constexpr std::uint32_t FirstIndent = 1u << 3;
inline constexpr std::uint32_t SpaceBefore = 1u << 4;
inline constexpr std::uint32_t SpaceAfter = 1u << 5;
inline constexpr std::uint32_t LineSpacing = 1u << 6;
inline constexpr std::uint32_t BorderMask = 1u << 7;
inline constexpr std::uint32_t BorderWidth = 1u << 8;
inline constexpr std::uint32_t ListType = 1u << 11;
inline constexpr std::uint32_t List214 = 1u << 12;
inline constexpr std::uint32_t List223 = 1u << 15;
inline constexpr std::uint32_t Bullet = 1u << 16;
inline constexpr std::uint32_t List226 = 1u << 17;
inline constexpr std::uint32_t List216 = 1u << 18;
inline constexpr std::uint32_t ListStart = 1u << 19;
inline constexpr std::uint32_t FlowFlags = 1u << 20;
}  // namespace paraflag

// Paragraph flags word, record offset 150.
namespace flagsword {
inline constexpr std::uint16_t AlignmentShift = 14;     // bits 14-15: 0 left, 1 right, 2 centre, 3 justified
inline constexpr std::uint16_t FlowMask = 0x3FFF;       // bits 0-13
inline constexpr std::uint16_t KeepTogether = 0x0001;
inline constexpr std::uint16_t KeepWithNext = 0x0008;
inline constexpr std::uint16_t PageBreakBefore = 0x0010;
inline constexpr std::uint16_t Widow2 = 0x0020;
inline constexpr std::uint16_t Widow3 = 0x0040;
inline constexpr std::uint16_t Widow4 = 0x0080;
}  // namespace flagsword

// Paragraph border field, record offset 164.
namespace border {
inline constexpr std::uint16_t Left = 0x1;
inline constexpr std::uint16_t Right = 0x2;
inline constexpr std::uint16_t Top = 0x4;
inline constexpr std::uint16_t Bottom = 0x8;
inline constexpr std::uint16_t Sides = 0xF;
inline constexpr std::uint16_t Single = 0x20;
inline constexpr std::uint16_t Double = 0x40;
}  // namespace border

// ---- SubRecords ------------------------------------------------------------------
// A 20-byte head of five uint32 words (length, type, first, second, third);
// the 24-byte kinds add an int32 value; a table-like display sub-record adds
// the 32-byte CellExtension (length 52).
namespace subrecord {
inline constexpr std::size_t Length = 0;
inline constexpr std::size_t Type = 4;
inline constexpr std::size_t First = 8;
inline constexpr std::size_t Second = 12;
inline constexpr std::size_t Third = 16;
inline constexpr std::size_t Value = 20;
inline constexpr std::uint32_t kHeadSize = 20;
inline constexpr std::uint32_t kValueSize = 24;
inline constexpr std::uint32_t kCellSize = 52;
inline constexpr std::uint32_t kValueSecondWord = 3;  // second word of the 24-byte kinds
inline constexpr std::size_t CellExtension = 20;      // a 52-byte display sub-record's CellExtension

enum Type : std::uint32_t {
  Display = 1,
  FontSize = 2,
  Margin = 3,
  WhiteSpace = 8,
  Width = 9,
  TextIndent = 12,
  Position = 13,
  Top = 14,
  Left = 15,
  Right = 16,
  Bottom = 17,
  Height = 18,
  Float = 19,
  PageBreakAfter = 20,
  PageBreakBefore = 21,
};

// First words.
inline constexpr std::uint32_t kTwips = 4;     // width/offset/height in twips
inline constexpr std::uint32_t kPercent = 5;   // ... in percent (font size, text indent too)
inline constexpr std::uint32_t kMarginLeft = 4;  // also "all sides"
inline constexpr std::uint32_t kMarginTop = 5;
inline constexpr std::uint32_t kMarginRight = 6;
inline constexpr std::uint32_t kMarginBottom = 7;
}  // namespace subrecord

// Display codes (first word of a type-1 sub-record).
namespace display {
inline constexpr std::uint32_t Inline = 6, Block = 7, RunIn = 8, Compact = 9, Marker = 10,
                               Table = 11, InlineTable = 12, TableRowGroup = 13,
                               TableHeaderGroup = 14, TableFooterGroup = 15, TableRow = 16,
                               TableColumnGroup = 17, TableColumn = 18, TableCell = 19,
                               TableCaption = 20, None = 21, Hidden = 22, ListItem = 23;
}  // namespace display

// Codes of the white-space, position, float and page-break sub-records.
namespace code {
inline constexpr std::uint32_t WhiteSpaceNormal = 25, WhiteSpacePre = 26, WhiteSpaceNowrap = 27;
inline constexpr std::uint32_t Static = 28, Relative = 29, Absolute = 30, Fixed = 31;
inline constexpr std::uint32_t Right = 33, Left = 34, Always = 35, Avoid = 36, Auto = 37;
}  // namespace code

// CellExtension (32 bytes, at offset 20 of a 52-byte display sub-record).
namespace cell {
inline constexpr std::size_t LeftBorder = 0;     // uint16, flag 0x1
inline constexpr std::size_t TopBorder = 2;      // uint16, flag 0x2
inline constexpr std::size_t RightBorder = 4;    // uint16, flag 0x4
inline constexpr std::size_t BottomBorder = 6;   // uint16, flag 0x8
inline constexpr std::size_t LeftPadding = 8;    // uint16, flag 0x10 (30 when not declared)
inline constexpr std::size_t TopPadding = 10;    // uint16, flag 0x20
inline constexpr std::size_t RightPadding = 12;  // uint16, flag 0x40 (30 when not declared)
inline constexpr std::size_t BottomPadding = 14; // uint16, flag 0x80
inline constexpr std::size_t Background = 16;    // uint32; flag 0x100 set when there is none
inline constexpr std::size_t VerticalAlign = 20; // uint8: 0 top, 1 middle, 2 bottom; flag 0x200
inline constexpr std::size_t Flags = 28;         // uint32
inline constexpr std::size_t kSize = 32;
inline constexpr std::uint16_t kDefaultSidePadding = 30;
// Bits of Flags besides the per-field ones: the cell has no background, and
// it has a vertical alignment.
inline constexpr std::uint32_t NoBackground = 0x100;
inline constexpr std::uint32_t HasVerticalAlign = 0x200;
}  // namespace cell

}  // namespace cssfilter::host
