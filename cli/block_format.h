// Layout of the blocks the tool exchanges with the filter, as the host knows
// them.  Offsets are in bytes from the start of the structure named by the
// namespace; all numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cssfilter_cli::layout {

// HostStyleBlock (what QM_Import returns): 16-byte header, then the records.
namespace styleblock {
inline constexpr std::size_t TotalSize = 0;    // uint32, header included
inline constexpr std::size_t HeaderSize = 4;   // uint32: 16
inline constexpr std::size_t Constant = 8;     // uint32: 100
inline constexpr std::size_t RecordCount = 12; // uint32
inline constexpr std::uint32_t kHeaderSize = 16;
inline constexpr std::uint32_t kConstant = 100;
}  // namespace styleblock

// HostDocumentBlock (what QM_Export reads): 14-byte header, then either
// fixed-form entries or named sections, then the StyleSection.
namespace document {
inline constexpr std::size_t Version = 0;             // uint16: 900..1500
inline constexpr std::size_t NamedSectionCount = 2;   // uint16
inline constexpr std::size_t FirstSectionOffset = 4;  // uint32, at least 14
inline constexpr std::size_t FixedEntryCount = 8;     // uint16, 0 in the named form
inline constexpr std::size_t FixedEntryOffset = 10;   // uint32
inline constexpr std::size_t kHeaderSize = 14;
inline constexpr std::uint16_t kLowestVersion = 900;
inline constexpr std::uint16_t kHighestVersion = 1500;
inline constexpr std::uint16_t kDefaultVersion = 1000;
inline constexpr std::size_t kFixedEntryBase = 36;        // plus the count at offset 22
inline constexpr std::size_t FixedEntryByteCount = 22;    // uint32
inline constexpr std::uint32_t kNamedSectionType = 2;     // upper 16 bits of a section tag
}  // namespace document

namespace section {
inline constexpr std::size_t Size = 4;         // uint32: must exceed 48, else no styles
inline constexpr std::size_t LengthA = 8;      // uint16
inline constexpr std::size_t LengthB = 36;     // uint16
inline constexpr std::size_t LengthC = 38;     // uint16
inline constexpr std::size_t RecordCount = 40; // uint16
inline constexpr std::uint32_t kMinSize = 48;
inline constexpr std::size_t kRecordsBase = 8; // first record at 8 + A + B + C
inline constexpr std::size_t kHeaderSize = 42; // what the tool writes: A = 34, B = C = 0
}  // namespace section

namespace record {
inline constexpr std::size_t Length = 0;
inline constexpr std::size_t Kind = 4;
inline constexpr std::size_t BasedOn = 8;
inline constexpr std::size_t FontSize = 10;
inline constexpr std::size_t FontWeight = 18;
inline constexpr std::size_t Italic = 20;
inline constexpr std::size_t Underline = 21;
inline constexpr std::size_t StrikeThrough = 22;
inline constexpr std::size_t FaceAnsi = 28;
inline constexpr std::size_t kFaceAnsiSize = 32;
inline constexpr std::size_t FaceWide = 76;
inline constexpr std::size_t kFaceWideUnits = 32;
inline constexpr std::size_t TextColor = 142;
inline constexpr std::size_t BackColor = 146;
inline constexpr std::size_t ParaWord = 150;
inline constexpr std::size_t LeftIndent = 152;
inline constexpr std::size_t RightIndent = 154;
inline constexpr std::size_t FirstIndent = 156;
inline constexpr std::size_t SpaceBefore = 158;
inline constexpr std::size_t SpaceAfter = 160;
inline constexpr std::size_t LineSpacing = 162;
inline constexpr std::size_t Border = 164;
inline constexpr std::size_t BorderWidth = 166;
inline constexpr std::size_t BorderDistance = 168;
inline constexpr std::size_t ListType = 212;
inline constexpr std::size_t List214 = 214;
inline constexpr std::size_t List216 = 216;
inline constexpr std::size_t ListStart = 219;
inline constexpr std::size_t List223 = 223;
inline constexpr std::size_t Bullet = 225;
inline constexpr std::size_t List226 = 226;
inline constexpr std::size_t NameLength = 246;
inline constexpr std::size_t CharFlags = 248;
inline constexpr std::size_t ParaFlags = 252;
inline constexpr std::size_t kFixedSize = 274;

inline constexpr std::uint32_t kNoTextColor = 0x40000000;
inline constexpr std::uint32_t kNoBackColor = 0x50000000;
inline constexpr std::uint32_t kNoBackColorAlt = 0x80000000;
}  // namespace record

// Character flags (record offset 248): bit numbers.
namespace charbit {
inline constexpr int Face = 0, Size = 1, Weight = 2, Italic = 3, Underline = 4, Strike = 5,
                     TextColor = 7, BackColor = 8;
}
// Paragraph flags (record offset 252): bit numbers.
namespace parabit {
inline constexpr int Align = 0, LeftIndent = 1, RightIndent = 2, FirstIndent = 3, SpaceBefore = 4,
                     SpaceAfter = 5, LineSpacing = 6, BorderMask = 7, BorderWidth = 8, ListType = 11,
                     List214 = 12, List223 = 15, Bullet = 16, List226 = 17, List216 = 18,
                     ListStart = 19, Flow = 20;
}

// Paragraph flags word (record offset 150).
namespace paraword {
inline constexpr int AlignShift = 14;
inline constexpr std::uint16_t KeepTogether = 0x01, KeepWithNext = 0x08, PageBreakBefore = 0x10,
                               Widow2 = 0x20, Widow3 = 0x40, Widow4 = 0x80;
inline constexpr std::uint16_t FlowMask = 0x3FFF;
}

// Paragraph border word (record offset 164).
namespace borderword {
inline constexpr std::uint16_t Left = 1, Right = 2, Top = 4, Bottom = 8, Single = 0x20, Double = 0x40;
}

namespace subrecord {
inline constexpr std::size_t Length = 0, Type = 4, First = 8, Second = 12, Third = 16, Value = 20;
inline constexpr std::size_t kHeaderSize = 20;
inline constexpr std::size_t kCellExtension = 20;  // inside a 52-byte display sub-record
inline constexpr std::size_t kCellExtensionSize = 32;
}

namespace cell {
inline constexpr std::size_t LeftBorder = 0, TopBorder = 2, RightBorder = 4, BottomBorder = 6,
                             LeftPadding = 8, TopPadding = 10, RightPadding = 12, BottomPadding = 14,
                             Background = 16, VerticalAlign = 20, Flags = 28;
inline constexpr std::uint32_t NoBackground = 0x100, HasVerticalAlign = 0x200;
}

}  // namespace cssfilter_cli::layout
