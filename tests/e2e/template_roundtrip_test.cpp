// The built-in style set of a document template, made after a word
// processor's defaults, through the filter and back: body text, headings
// with colour, keep-with-next and spacing, a title and a quote with a rule
// below, bulleted and numbered lists at two levels with hanging indents, and
// the character styles that go with them.  Nearly every style must come back
// with every field the export writes, and all of them must stay as they are
// on a second trip.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/document_builder.h"
#include "support/style_block_reader.h"
#include "support/style_roundtrip.h"

namespace cssfilter::testing {
namespace {

// Bits 0 to 5, 7 and 8; bit 6 stays clear. As the character styles below pair them, 0x1 goes with
// the face, 0x2 with the size at 10, 0x4 with the weight at 18, 0x8, 0x10 and 0x20 with the bytes
// at 20, 21 and 22, 0x80 with the colour at 142 and 0x100 with the one at 146.
constexpr std::uint32_t kEveryCharacterField = 0x1BF;
// Comes to 0x1F99FF: bits 9, 10, 13 and 14 stay clear.
constexpr std::uint32_t kEveryParagraphField = 0x1FF | (1u << 11) | (1u << 12) | (0x1Fu << 15) | (1u << 20);

// Paragraph flags word.
constexpr std::uint16_t kCentred = 2u << 14, kJustified = 3u << 14;
// These low bits share the word with the alignment in the top two bits, so they can be ORed with
// it: a heading's word is 0x01 | 0x08 | 0x20 = 0x29, with the alignment left at 0.
constexpr std::uint16_t kKeepTogether = 0x01, kKeepWithNext = 0x08, kPageBreakBefore = 0x10;
constexpr std::uint16_t kTwoLines = 0x20;

// Record numbers, from 1, in the order of the table below.
enum : std::uint16_t { kNormal = 1, kHeading1, kHeading2, kHeading3, kTitle = 11, kListParagraph = 15, kBodyText = 25 };

// A paragraph style as the host keeps one: every field with its value.
RecordBuilder paragraph(std::u16string_view name, std::uint16_t basedOn, std::string_view face, int halfPoints,
                        std::uint16_t flags, int before, int after, std::uint16_t spacing) {
  // Sizes are stored negative, in twentieths of a point: 22 half points become -220, which is
  // 11pt. The indents and the space before and after use the same unit, so 160 is 8pt. Both flag
  // words are filled completely, so each style states its values even where they equal its base's.
  // Callers chain further setters on the result to replace single fields.
  return RecordBuilder(name, 1)
      .basedOn(basedOn)
      .face(face)
      .i16(10, static_cast<std::int16_t>(-10 * halfPoints))
      .i16(18, 400)
      .u16(150, flags)
      .i16(158, static_cast<std::int16_t>(before))
      .i16(160, static_cast<std::int16_t>(after))
      .u16(162, spacing)
      .u32(142, 0)
      .u16(214, 1)
      .charFlags(kEveryCharacterField)
      .u32(252, kEveryParagraphField);
}

// The base set here is Normal; the table replaces it from Heading 2 on. The colour has red in its
// low byte, so 0x00915F2E is #2E5F91 in CSS.
RecordBuilder heading(std::u16string_view name, int halfPoints, std::uint32_t color, int before) {
  return paragraph(name, kNormal, "Calibri Light", halfPoints, kKeepTogether | kKeepWithNext | kTwoLines, before, 0,
                   100)
      .u32(142, color);
}

// The first line is indented by -360 against the left indent, which makes the hanging indent: with
// left at 360 it starts at 0, with left at 720 at 360. The left indent given here takes the place
// of the 720 that List Paragraph has.
RecordBuilder list(std::u16string_view name, std::uint16_t type, int left, std::uint8_t bullet = 0) {
  RecordBuilder style = paragraph(name, kListParagraph, "Calibri", 22, kTwoLines, 0, 160, 108)
                            .i16(152, static_cast<std::int16_t>(left))
                            .i16(156, -360)
                            .u16(212, type)
                            .u8(216, 32);
  // Only type 2 stores the bullet character; for other types the argument has no effect.
  if (type == 2) return style.u8(225, bullet).u16(223, 0).i16(226, -1);
  return style.u16(219, 1).u16(223, 32);
}

// A character style states only what it changes.
RecordBuilder character(std::u16string_view name, std::uint16_t basedOn = 0) {
  // No flags are set here, so a caller that writes a value also has to set its bit in charFlags,
  // as Strong does with 0x4 and the weight 700. Styles left without flags, such as Line Number,
  // still export as a rule holding display: inline and so can come back.
  return RecordBuilder(name, 2).basedOn(basedOn);
}

// The order matters: basedOn holds a position counted from 1, so a style inserted before Body Text
// shifts the ones after it and the enum above must follow, or styles would silently get another
// base. Names must stay distinct, because the test finds the returned records by name.
std::vector<RecordBuilder> templateStyles() {
  return {
      paragraph(u"Normal", 0, "Calibri", 22, kTwoLines, 0, 160, 108),
      heading(u"Heading 1", 32, 0x00915F2E, 480),
      heading(u"Heading 2", 26, 0x00C47244, 40).basedOn(kHeading1),
      heading(u"Heading 3", 24, 0x00603F1F, 40).basedOn(kHeading2),
      heading(u"Heading 4", 22, 0x00C47244, 40).basedOn(kHeading3).u8(20, 1),
      heading(u"Heading 5", 22, 0x00C47244, 40).basedOn(kHeading3),
      heading(u"Heading 6", 22, 0x00603F1F, 40).basedOn(kHeading3),
      heading(u"Heading 7", 22, 0x00603F1F, 40).basedOn(kHeading3).u8(20, 1),
      heading(u"Heading 8", 21, 0x00595959, 40).basedOn(kHeading3),
      heading(u"Heading 9", 21, 0x00595959, 40).basedOn(kHeading3).u8(20, 1),
      // The title: large, tight, with a rule below it.
      paragraph(u"Title", kNormal, "Calibri Light", 56, 0, 0, 300, 0x8000 | 1120)
          .u16(164, 0x08 | 0x20)
          .u16(166, 20)
          .u16(168, 80),
      paragraph(u"Subtitle", kNormal, "Calibri", 22, kTwoLines, 0, 160, 108).u32(142, 0x005A5A5A),
      paragraph(u"Quote", kNormal, "Calibri", 22, kCentred | kTwoLines, 200, 160, 108)
          .i16(152, 864)
          .i16(154, 864)
          .u8(20, 1)
          .u32(142, 0x00404040),
      // An intense quote: rules above and below, indented, coloured.
      paragraph(u"Intense Quote", kNormal, "Calibri", 22, kCentred | kTwoLines, 360, 360, 108)
          .i16(152, 864)
          .i16(154, 864)
          .u8(20, 1)
          .u32(142, 0x00C47244)
          .u16(164, 0x04 | 0x08 | 0x20)
          .u16(166, 10)
          .u16(168, 200),
      paragraph(u"List Paragraph", kNormal, "Calibri", 22, kTwoLines, 0, 160, 108).i16(152, 720),
      list(u"List Bullet", 2, 360, 0xB7),
      list(u"List Bullet 2", 2, 720, 0x6F),
      list(u"List Number", 3, 360),
      list(u"List Number 2", 4, 720),
      paragraph(u"Caption", kNormal, "Calibri", 18, kTwoLines, 0, 200, 100).u8(20, 1).u32(142, 0x007A5A44),
      paragraph(u"TOC Heading", kHeading1, "Calibri Light", 32, kKeepTogether | kKeepWithNext | kTwoLines, 480, 0,
                100)
          .u32(142, 0x00915F2E),
      paragraph(u"TOC 1", kNormal, "Calibri", 22, kTwoLines, 0, 100, 108),
      paragraph(u"TOC 2", kNormal, "Calibri", 22, kTwoLines, 0, 100, 108).i16(152, 220),
      paragraph(u"No Spacing", kNormal, "Calibri", 22, 0, 0, 0, 100),
      paragraph(u"Body Text", kNormal, "Calibri", 22, kJustified | kTwoLines, 0, 120, 108).i16(156, 283),
      paragraph(u"Body Text First Indent", kBodyText, "Calibri", 22, kJustified | kTwoLines, 0, 120, 108)
          .i16(156, 360),
      paragraph(u"Header", kNormal, "Calibri", 22, 0, 0, 0, 100),
      paragraph(u"Footer", kNormal, "Calibri", 22, 0, 0, 0, 100),
      paragraph(u"Footnote Text", kNormal, "Calibri", 20, kTwoLines, 0, 0, 100),
      paragraph(u"Balloon Text", kNormal, "Segoe UI", 18, kTwoLines, 0, 0, 100),
      paragraph(u"Chapter Start", kHeading1, "Calibri Light", 40, kPageBreakBefore | kKeepWithNext | kTwoLines, 0,
                240, 100)
          .i16(18, 700),
      paragraph(u"Block Text", kNormal, "Calibri", 22, kTwoLines, 0, 160, 108)
          .i16(152, 1152)
          .i16(154, 1152)
          .u8(20, 1)
          .u32(142, 0x00C47244)
          .u16(164, 0x0F | 0x20)
          .u16(166, 5)
          .u16(168, 200),
      // Character styles.
      character(u"Default Paragraph Font"),
      character(u"Strong").charFlags(0x4).i16(18, 700),
      character(u"Emphasis").charFlags(0x8).u8(20, 1),
      character(u"Intense Emphasis").charFlags(0x8 | 0x80).u8(20, 1).u32(142, 0x00C47244),
      character(u"Subtle Emphasis").charFlags(0x8 | 0x80).u8(20, 1).u32(142, 0x00404040),
      character(u"Book Title").charFlags(0x4 | 0x8).i16(18, 700).u8(20, 1),
      character(u"Intense Reference").charFlags(0x4 | 0x10 | 0x80).i16(18, 700).u8(21, 1).u32(142, 0x00C47244),
      character(u"Subtle Reference").charFlags(0x80).u32(142, 0x005A5A5A),
      character(u"Hyperlink").charFlags(0x10 | 0x80).u8(21, 1).u32(142, 0x00C16305),
      character(u"FollowedHyperlink").charFlags(0x10 | 0x80).u8(21, 1).u32(142, 0x00724F95),
      character(u"Placeholder Text").charFlags(0x80).u32(142, 0x00808080),
      character(u"Heading 1 Char")
          .charFlags(0x1 | 0x2 | 0x80)
          .face("Calibri Light")
          .i16(10, -320)
          .u32(142, 0x00915F2E),
      character(u"Title Char").charFlags(0x1 | 0x2).face("Calibri Light").i16(10, -560),
      character(u"Quote Char").charFlags(0x8 | 0x80).u8(20, 1).u32(142, 0x00404040),
      character(u"Semibold").charFlags(0x4).i16(18, 600),
      character(u"Strikeout").charFlags(0x20).u8(22, 1),
      character(u"Comment Reference").charFlags(0x2).i16(10, -160),
      character(u"Line Number"),
      character(u"Page Number"),
      character(u"Marked").charFlags(0x100).u32(146, 0x0000FFFF),
      character(u"Code").charFlags(0x1 | 0x2).face("Consolas").i16(10, -190),
  };
}

TEST(TemplateRoundTrip, BuiltInStylesComeBack) {
  const std::vector<RecordBuilder> styles = templateStyles();
  DocumentBuilder document;
  std::vector<ByteVector> records;
  // The bytes are kept beside the document so that records[i] is the style as it was before any
  // trip.
  for (const RecordBuilder& style : styles) {
    document.add(style);
    records.push_back(style.bytes());
  }
  const Trip first = exportAndImport(document.bytes());
  ASSERT_EQ(0, first.status);
  keepExportedText("template.css", first.text);
  for (const std::string& problem : first.records.problems) ADD_FAILURE() << problem;
  // The second trip starts from the imported records, not from the template, so it shows whether
  // the result has settled.
  const Trip second = exportAndImport(hostDocumentFrom(first.records));
  ASSERT_EQ(0, second.status);
  // One row for each record and one column for each entry of styleFields(), so the loop below has
  // to use the same i and f for all three.
  const std::vector<std::vector<bool>> leftOut = fieldsLeftOut(records);
  const std::vector<StyleField>& fields = styleFields();

  std::size_t unchanged = 0;
  std::string changes;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const StyleRecordView original = parseStyleRecord(records[i]);
    const std::uint16_t kind = original.kind();
    // The last unit of the stored name, its terminator, is cut off first. The name is then put in
    // the form it has after a trip, since the export changes names: "Heading 1" is written as the
    // selector Heading_1.
    const std::u16string name = nameAfterTrip(original.name().substr(0, original.name().size() - 1));
    const StyleRecordView* back = findRecord(first.records, name);
    std::string changed;
    // A lost style counts as changed instead of ending the test, and has no second trip to
    // compare.
    if (back == nullptr) {
      changed = " did not come back";
    } else {
      if (back->kind() != kind) changed += " kind";
      for (std::size_t f = 0; f < fields.size(); ++f) {
        // Character styles are compared in character fields only. Underline and strike share one
        // CSS property, so they are skipped here and compared together after the loop.
        if ((kind == 2 && !fields[f].character) || leftOut[i][f] || fields[f].decorationLine) continue;
        // Both sides are read with the original's kind, so a changed kind is reported once and the
        // fields remain comparable.
        if (fieldValue(original, fields[f], kind) != fieldValue(*back, fields[f], kind)) {
          changed += std::string(" ") + fields[f].name + " " + fieldValue(original, fields[f], kind) + " -> " +
                     fieldValue(*back, fields[f], kind);
        }
      }
      if (decorationValue(original, kind) != decorationValue(*back, kind)) changed += " decoration";
      // The second trip keeps what the first brought back.
      const StyleRecordView* again = findRecord(second.records, name);
      // Has to be fatal, because the next line dereferences the pointer.
      ASSERT_NE(nullptr, again) << std::string(name.begin(), name.end());
      // Compares the whole record with no field skipped, and does so even for a style the first
      // trip changed: a loss is tolerated once, but not a further drift.
      EXPECT_EQ(dumpRecord(*back), dumpRecord(*again)) << std::string(name.begin(), name.end());
    }
    if (changed.empty()) {
      ++unchanged;
    } else {
      changes += "\n  " + std::string(name.begin(), name.end()) + changed;
    }
  }
  // Printed on success too, so that changes within the tolerance can be seen.
  std::printf("template round trip: %zu of %zu styles unchanged%s\n", unchanged, records.size(), changes.c_str());
  // Multiplying both sides avoids rounding. With the 53 styles of the table the limit is 5035, so
  // 51 unchanged (5100) pass and 50 (5000) fail: at most two may change.
  EXPECT_GE(100 * unchanged, 95 * records.size()) << changes << "\n" << first.text;
}

}  // namespace
}  // namespace cssfilter::testing
