// The export driver on whole host blocks: which records become rules, the
// based-on reduction, selector texts, failures, and the host's block left as
// it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "export/export_driver.h"
#include "export_harness.h"

namespace cssfilter::exporttest {
namespace {

const std::string kStrong = "Strong {\r\n\tdisplay: inline;\r\n\tfont-weight: bold;\r\n}\r\n";

RecordBuilder strong() { return RecordBuilder(u"Strong", 2).charFlags(0x4).i16(at::FontWeight, 700); }

RecordBuilder heading1() {
  return RecordBuilder(u"Heading 1", 1)
      .u16(at::ParaFlags, 0x0008)
      .i16(at::SpaceBefore, 240)
      .i16(at::SpaceAfter, 60)
      .u16(at::LineSpacing, 100)
      .face("Arial")
      .i16(at::FontSize, -320)
      .i16(at::FontWeight, 700)
      .u32(at::TextColor, 0);
}

const std::string kHeading1 =
    "Heading_1 {\r\n"
    "\ttext-align: left;\r\n"
    "\tpage-break-after: avoid;\r\n"
    "\twidows: 1;\r\n"
    "\torphans: 1;\r\n"
    "\tmargin: 12pt 0pt 3pt 0pt;\r\n"
    "\tline-height: 100%;\r\n"
    "\tfont-family: 'Arial';\r\n"
    "\tfont-size: 16pt;\r\n"
    "\tfont-weight: bold;\r\n"
    "\tfont-style: normal;\r\n"
    "\tcolor: #000000;\r\n"
    "}\r\n";

// The rule of a character style with the given declaration lines.
std::string characterRule(const std::string& selector, const std::string& lines = "") {
  return selector + " {\r\n\tdisplay: inline;" + lines + "\r\n}\r\n";
}
const std::string kSize = "\r\n\tfont-size: 12pt;";

// A character style whose only attribute is a 12pt size.
RecordBuilder sized(std::u16string_view name, std::uint16_t basedOn) {
  return RecordBuilder(name, 2).charFlags(0x2).i16(at::FontSize, -240).basedOn(basedOn);
}

TEST(ExportStyles, WorkedExamples) {
  const ExportResult result = runMemoryExport(DocumentBuilder().add(strong()).add(heading1()).bytes());
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(kStrong + kHeading1, result.text);
}

TEST(ExportStyles, FixedFormEntriesLeadToTheSameTable) {
  EXPECT_EQ(kStrong, exportText(DocumentBuilder().fixedEntries(3, 10).add(strong())));
}

TEST(ExportStyles, NoStylesGiveNoText) {
  EXPECT_EQ("", exportText(DocumentBuilder()));
  EXPECT_EQ("", exportText(DocumentBuilder().sectionCheck(48).add(strong())));
  EXPECT_EQ("", exportText(DocumentBuilder().recordCountField(0).add(strong())));
}

// A character style says that it is one even when it states nothing else,
// so that it comes back as a character style.
TEST(ExportStyles, CharacterStyleWithoutFlagsGivesARule) {
  EXPECT_EQ(characterRule("C"), exportText(DocumentBuilder().add(RecordBuilder(u"C", 2))));
}

TEST(ExportStyles, VisitsExactlyTheCountedRecords) {
  EXPECT_EQ(kStrong, exportText(DocumentBuilder().recordCountField(1).add(strong()).add(heading1())));
}

TEST(ExportStyles, SkipsEmptyNamesAndOtherKinds) {
  const DocumentBuilder document = DocumentBuilder()
                                       .add(RecordBuilder(u"", 1))
                                       .add(strong().kind(0))
                                       .add(strong().kind(3))
                                       .add(RecordBuilder(u"", 2).charFlags(0x4).i16(at::FontWeight, 700))
                                       .add(strong());
  EXPECT_EQ(kStrong, exportText(document));
}

TEST(ExportStyles, SkipsTheFirstNormalStyleOnly) {
  EXPECT_EQ(kHeading1, exportText(DocumentBuilder()
                                      .add(heading1().rawName({'[', 0, 'N', 0, 'O', 0, 'R', 0, 'M', 0, 'A', 0, 'L',
                                                               0, ']', 0, 0, 0},
                                                              18))
                                      .add(heading1().basedOn(1))));

  const std::string text = exportText(DocumentBuilder()
                                          .add(RecordBuilder(u"[normal]", 1))
                                          .add(RecordBuilder(u"[NORMAL]", 2).charFlags(0x8)));
  EXPECT_EQ(characterRule("[NORMAL]", "\r\n\tfont-style: normal;"), text);

  // A normal style that is not exported anyway (kind 0) does not count.
  EXPECT_EQ("", exportText(DocumentBuilder()
                               .add(RecordBuilder(u"[NORMAL]", 0))
                               .add(RecordBuilder(u"[Normal]", 2).charFlags(0x8))));
}

TEST(ExportStyles, NormalNameEndsAtItsTerminatorOrItsLength) {
  // "[NORMAL]" then a zero unit and more text inside the name length.
  const ByteVector withTail = {'[', 0, 'N', 0, 'O', 0, 'R', 0, 'M', 0, 'A', 0, 'L', 0, ']', 0, 0, 0, 'X', 0};
  EXPECT_EQ("", exportText(DocumentBuilder().add(RecordBuilder(u"", 2).charFlags(0x8).rawName(withTail, 20))));
  // A name length of 14 bytes cuts the name to "[NORMAL", which is no
  // selector and written as one identifier.
  EXPECT_EQ(characterRule("\\5b NORMAL", "\r\n\tfont-style: normal;"),
            exportText(DocumentBuilder().add(RecordBuilder(u"[NORMAL]", 2).charFlags(0x8).nameLength(14))));
}

TEST(ExportStyles, SelectorTextFromTheName) {
  struct Case {
    std::u16string name;
    std::string selector;
  };
  const Case cases[] = {
      {u"Heading 1", "Heading_1"},
      {u"Two  spaces", "Two__spaces"},
      {u"a.b:c[d]", "a.b:c[d]"},
      {u"\u00DCberschrift", "\xDC" "berschrift"},
      {u"\u20AC", "\x80"},               // the euro sign of the ANSI code page
      {u"x\u4E2Dy", "x\\3f y"},          // not in the code page: its default character, escaped
      {u"Notes/Comments", "Notes\\2f Comments"},
      // The letters at the ends of their ranges stay; the bytes next to them
      // ("@", "[", "`", "{") are escaped where an identifier cannot hold them.
      {u"AZaz (x)", "AZaz_\\28 x\\29 "},
      {u"Zz09-_ (x)", "Zz09-__\\28 x\\29 "},
      {u"`A{Z@", "\\60 A\\7b Z\\40 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(characterRule(c.selector, "\r\n\tfont-style: normal;"),
              exportText(DocumentBuilder().add(RecordBuilder(c.name, 2).charFlags(0x8))));
  }
}

// No name stops the export: what a selector cannot carry is escaped.
TEST(ExportStyles, NoNameStopsTheExport) {
  for (char16_t hostile : std::u16string_view(u"#{}/@\\,;\t")) {
    const std::u16string name = std::u16string(u"A") + hostile + u"B";
    const ExportResult result = runMemoryExport(
        DocumentBuilder().add(strong()).add(RecordBuilder(name, 2).charFlags(0x8)).add(strong()).bytes());
    EXPECT_EQ(0, result.status) << static_cast<char>(hostile);
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%x ", static_cast<unsigned>(hostile));
    EXPECT_EQ(kStrong + characterRule(std::string("A") + escape + "B", "\r\n\tfont-style: normal;") + kStrong,
              result.text);
  }
}

TEST(ExportStyles, BasedOnChainSeesEarlierReductions) {
  // Record 3 is based on 2 and loses its size; record 4, based on 3, is
  // compared with the reset size and keeps its own.
  const DocumentBuilder document = DocumentBuilder()
                                       .add(RecordBuilder(u"Base", 0))
                                       .add(sized(u"Two", 0))
                                       .add(sized(u"Three", 2))
                                       .add(sized(u"Four", 3));
  EXPECT_EQ(characterRule("Two", kSize) + characterRule("Three") + characterRule("Four", kSize), exportText(document));

  // With a second flagged attribute record 3 keeps it without the size.
  const std::string text = exportText(DocumentBuilder()
                                          .add(RecordBuilder(u"Base", 0))
                                          .add(sized(u"Two", 0))
                                          .add(sized(u"Three", 2).charFlags(0xA).u8(at::Italic, 1)));
  EXPECT_EQ(characterRule("Two", kSize) + characterRule("Three", "\r\n\tfont-style: italic;"), text);
}

TEST(ExportStyles, BaseMayComeLaterInTheBlock) {
  // Record 2 is based on record 3 as the host stored it and loses both
  // attributes; record 3 is based on record 2 as reduced and keeps its own.
  const std::string text = exportText(DocumentBuilder()
                                          .add(RecordBuilder(u"First", 0))
                                          .add(sized(u"Two", 3).charFlags(0x6).i16(at::FontWeight, 700))
                                          .add(sized(u"Three", 2).charFlags(0x6).i16(at::FontWeight, 700)));
  EXPECT_EQ(characterRule("Two") + characterRule("Three", kSize + "\r\n\tfont-weight: bold;"), text);
}

TEST(ExportStyles, RecordBasedOnItselfLosesWhatItsTextLeavesOut) {
  const RecordBuilder character = sized(u"Self", 2)
                                      .charFlags(0x1BF)
                                      .face("Arial")
                                      .i16(at::FontWeight, 700)
                                      .u8(at::Italic, 1)
                                      .u8(at::Underline, 1)
                                      .u8(at::Strike, 1)
                                      .u32(at::TextColor, 0x123456)
                                      .u32(at::BackColor, 0x654321);
  EXPECT_EQ(characterRule("Self"), exportText(DocumentBuilder().add(RecordBuilder(u"First", 0)).add(character)));

  const RecordBuilder paragraph = RecordBuilder(u"P", 1)
                                      .basedOn(2)
                                      .u16(at::ParaFlags, (3u << 14) | 0x19)
                                      .i16(at::LeftIndent, 100)
                                      .i16(at::SpaceBefore, 200)
                                      .u16(at::LineSpacing, 150)
                                      .u16(at::Border, 0x2F)
                                      .u16(at::BorderWidth, 30)
                                      .u16(at::ListType, 3)
                                      .face("Arial")
                                      .i16(at::FontSize, -240)
                                      .u8(at::Italic, 1)
                                      .u32(at::TextColor, 0x123456)
                                      .u32(at::BackColor, 0x654321);
  // A paragraph style loses only what its text then leaves out (face, size,
  // weight, background); everything it would write keeps the style's value.
  EXPECT_EQ("P {\r\n\tdisplay: block;\r\n\ttext-align: justify;\r\n\tpage-break-inside: avoid;\r\n"
            "\tpage-break-after: avoid;\r\n\tpage-break-before: always;\r\n\twidows: 1;\r\n\torphans: 1;\r\n"
            "\tmargin: 10pt 0pt 0pt 5pt;\r\n\tline-height: 150%;\r\n"
            "\tborder-color: black;\r\n\tborder-style: solid;\r\n\tborder-width: 1.5pt;\r\n\tpadding: 0pt;\r\n"
            "\tlist-style-type: decimal;\r\n\tlist-style-position: inside;\r\n\tfont-style: italic;\r\n"
            "\tcolor: #563412;\r\n}\r\n",
            exportText(DocumentBuilder().add(RecordBuilder(u"First", 0)).add(paragraph)));

  // Unless it is named body.
  EXPECT_EQ(characterRule("BODY", kSize),
            exportText(DocumentBuilder().add(RecordBuilder(u"First", 0)).add(sized(u"BODY", 2))));
}

TEST(ExportStyles, StyleBasedOnBodyIsNotReduced) {
  const std::string text = exportText(
      DocumentBuilder().add(RecordBuilder(u"First", 0)).add(sized(u"bOdY", 0)).add(sized(u"Small", 2)));
  EXPECT_EQ(characterRule("bOdY", kSize) + characterRule("Small", kSize), text);
}

TEST(ExportStyles, BodyStyleHasNoMargin) {
  EXPECT_EQ("Body {\r\n\ttext-align: left;\r\n\twidows: 1;\r\n\torphans: 1;\r\n\tfont-style: normal;\r\n}\r\n",
            exportText(DocumentBuilder().add(RecordBuilder(u"Body", 1))));
  // "Bodyx" is not the body style: its name length is 12.
  EXPECT_NE(std::string::npos,
            exportText(DocumentBuilder().add(RecordBuilder(u"Bodyx", 1))).find("margin: 0pt 0pt 0pt 0pt;"));
}

TEST(ExportStyles, ParagraphReducedAgainstItsBase) {
  const RecordBuilder base = RecordBuilder(u"Base", 1)
                                 .u16(at::ParaFlags, (2u << 14) | 0x19)
                                 .u32(at::TextColor, 0x0000FF)
                                 .i16(at::LeftIndent, 720)
                                 .u16(at::LineSpacing, 120)
                                 .u32(at::BackColor, 0x00FF00)
                                 .face("Arial");
  const RecordBuilder derived = RecordBuilder(u"Derived", 1)
                                    .basedOn(2)
                                    .u16(at::ParaFlags, (2u << 14) | 0x19)
                                    .u32(at::TextColor, 0x0000FF)
                                    .i16(at::LeftIndent, 720)
                                    .i16(at::RightIndent, 40)
                                    .u16(at::LineSpacing, 100)
                                    .u32(at::BackColor, 0x00FF00)
                                    .face("Arial");
  const std::string text =
      exportText(DocumentBuilder().add(RecordBuilder(u"First", 0)).add(base).add(derived));
  // The shared face and background are left out and the normal spacing
  // says nothing; alignment, flow flags, colour and indent stay the style's.
  EXPECT_NE(std::string::npos,
            text.find("Derived {\r\n\ttext-align: center;\r\n\tpage-break-inside: avoid;\r\n"
                      "\tpage-break-after: avoid;\r\n\tpage-break-before: always;\r\n"
                      "\twidows: 1;\r\n\torphans: 1;\r\n\tmargin: 0pt 2pt 0pt 36pt;\r\n\tfont-style: normal;\r\n\tcolor: #FF0000;\r\n}\r\n"))
      << text;
}

TEST(ExportStyles, BasedOnNumbersOutsideTheTableAreIgnored) {
  for (std::uint16_t basedOn : {std::uint16_t{3}, std::uint16_t{0xFFFF}, std::uint16_t{1}, std::uint16_t{0}}) {
    EXPECT_EQ(characterRule("One", kSize) + characterRule("Two", kSize),
              exportText(DocumentBuilder().add(sized(u"One", 0)).add(sized(u"Two", basedOn))))
        << basedOn;
  }
}

// The reduction works on a copy: the host's block is the same after the
// call, and a second export of it gives the same text.
TEST(ExportStyles, HostBlockIsLeftUnchanged) {
  const ByteVector bytes = DocumentBuilder()
                               .add(RecordBuilder(u"Base", 1))
                               .add(sized(u"Two", 0).face("Arial").charFlags(0x3))
                               .add(sized(u"Three", 2).face("Arial").charFlags(0x3).u16(at::LineSpacing, 100))
                               .add(sized(u"Four", 4).u32(at::BackColor, 0x123456))
                               .bytes();
  const ExportResult first = runMemoryExport(bytes);
  EXPECT_EQ(0, first.status);
  EXPECT_EQ(bytes, first.hostAfter);
  EXPECT_EQ(first.text, runMemoryExport(first.hostAfter).text);
}

TEST(ExportStyles, MalformedRecordsAreBadInput) {
  const RecordBuilder tooShort = strong().lengthOverride(274 + 13);  // name length 14
  const RecordBuilder pastTheEnd = strong().lengthOverride(100000);
  for (const RecordBuilder& bad : {tooShort, pastTheEnd}) {
    const ExportResult result = runMemoryExport(DocumentBuilder().add(strong()).add(bad).bytes());
    EXPECT_EQ(BadInput, result.status);
    EXPECT_FALSE(result.delivered);
  }
  // More records counted than the block holds.
  EXPECT_EQ(BadInput, runMemoryExport(DocumentBuilder().recordCountField(40).add(strong()).bytes()).status);
}

}  // namespace
}  // namespace cssfilter::exporttest
