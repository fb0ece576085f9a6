// Host style record -> declarations: number and colour forms, the
// paragraph group, the character group and the border side patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

#include "export/record_declarations.h"
#include "export_harness.h"
#include "support/test_names.h"

namespace cssfilter::exporttest {
namespace {

// Pins the exact text the export produces for single values and for whole style records. The value
// helpers for numbers, colours and border sides are called directly and compared with literal
// strings. Whole records go through a parameterised test: each case builds a record,
// recordDeclarations hands its declarations to a dump that joins them with "; ", and the result
// must equal the expected string. Order, spacing and omitted declarations therefore all count.
struct NumberCase {
  // Wide enough for both readings of a 16-bit field, down to -32768 and up to 65535.
  std::int32_t twips;
  const char* text;
};

// A point is 20 twips, so 230 gives 11.5 and -65 gives -3.25. The cases cover zero, a value below
// one point on either side of it, and the limits of signed and unsigned 16-bit fields.
TEST(FormatNumber, WritesPointsExactly) {
  const NumberCase cases[] = {{240, "12"},      {230, "11.5"},       {1, "0.05"},     {-65, "-3.25"},
                              {0, "0"},         {-32768, "-1638.4"}, {32767, "1638.35"}, {10, "0.5"},
                              {-1, "-0.05"},    {-20, "-1"},         {65535, "3276.75"}, {2, "0.1"}};
  for (const NumberCase& c : cases) EXPECT_EQ(c.text, formatNumber(c.twips)) << c.twips;
}

// Every 16-bit field value, signed or unsigned, gives the shortest form with
// at most six significant digits.
TEST(FormatNumber, AgreesWithSixSignificantDigitsForEverySixteenBitValue) {
  char expected[32];
  // The 32-bit counter can step past 65535 and end the loop; a 16-bit one could not hold the whole
  // range.
  for (std::int32_t twips = -32768; twips <= 65535; ++twips) {
    // Six digits lose nothing here: the largest value, 65535 / 20 = 3276.75, uses exactly six. The
    // smallest step is 0.05, so %g never switches to exponent form, and it drops trailing zeros by
    // itself.
    std::snprintf(expected, sizeof expected, "%.6g", twips / 20.0);
    // Stops at the first mismatch, since a broken formatter could otherwise report close to a
    // hundred thousand failures.
    ASSERT_EQ(expected, formatNumber(twips)) << twips;
  }
}

TEST(ColorText, WritesRedGreenBlueInUpperCase) {
  EXPECT_EQ("#FF0000", colorText(0x000000FF));
  // Red sits in the lowest byte and blue in the third, the reverse of the written order:
  // 0x00FF8000 has red 00, green 80 and blue FF.
  EXPECT_EQ("#0080FF", colorText(0x00FF8000));
  EXPECT_EQ("#000000", colorText(0));
  EXPECT_EQ("#ABCDEF", colorText(0x7FEFCDAB));  // the top byte is ignored
}

// Every combination of the four side bits (1 left, 2 right, 4 top, 8 bottom).
TEST(SidePattern, ChoosesTheFormFromTheSideBits) {
  // The values stand in CSS order: top, right, bottom, left. Left is dropped when it equals right,
  // then bottom when it equals top, then right when it equals top. For 3 the full form 0 2 0 2
  // shrinks to "0px 2px", while 9 is 0 0 2 2 and must keep all four because left and right differ.
  const char* const expected[16] = {
      nullptr,                  // 0: no border at all
      "0px 0px 0px 2px",        // 1 left
      "0px 2px 0px 0px",        // 2 right
      "0px 2px",                // 3 left + right
      "2px 0px 0px",            // 4 top
      "2px 0px 0px 2px",        // 5 top + left
      "2px 2px 0px 0px",        // 6 top + right
      "2px 2px 0px",            // 7 top + left + right
      "0px 0px 2px",            // 8 bottom
      "0px 0px 2px 2px",        // 9
      "0px 2px 2px 0px",        // 10
      "0px 2px 2px",            // 11
      "2px 0px",                // 12 top + bottom
      "2px 0px 2px 2px",        // 13
      "2px 2px 2px 0px",        // 14
      "2px",                    // 15 all sides
  };
  // Starts at 1 because entry 0 is a null pointer, which must not be compared with a string.
  for (std::uint16_t sides = 1; sides < 16; ++sides) {
    EXPECT_EQ(expected[sides], sidePattern(sides, "2", "px")) << sides;
  }
}

// ---- Whole records ---------------------------------------------------------

RecordBuilder paragraph() { return RecordBuilder(u"P", 1); }
// The second argument sets the kind of record: 1 gets the paragraph group, 2 opens with "display:
// inline". In a character record an attribute is written only if its flag is set: 0x1 face, 0x2
// size, 0x4 weight, 0x8 italic, 0x10 underline, 0x20 strike-through, 0x80 text colour, 0x100
// background.
RecordBuilder character() { return RecordBuilder(u"C", 2); }

// One row of the whole-record tests.
struct RecordCase {
  const char* what;
  // Held as a function, so the record is built when its test runs and not when the table is set
  // up.
  std::function<RecordBuilder()> record;
  // The complete expected output, so a declaration that should be absent is tested by leaving it
  // out here.
  std::string declarations;
};

// Needs no set-up or state of its own; it lets the paragraph and character tables run through the
// same test body.
class RecordDeclarationsTest : public ::testing::TestWithParam<RecordCase> {};

// The comparison is on the joined text, so moving a declaration in the export breaks these cases
// even where CSS would give the same result.
TEST_P(RecordDeclarationsTest, WritesTheDeclarationsInOrder) {
  const RecordCase& c = GetParam();
  EXPECT_EQ(c.declarations, declarationsOf(c.record())) << c.what;
}

// Every paragraph style states its alignment, widow control, margins and
// italic; one with none of these set is written so.
const std::string kAlignAndWidows = "text-align: left; widows: 1; orphans: 1; ";
// Unlike border widths, margins keep all four values even when they are equal.
const std::string kMargin = "margin: 0pt 0pt 0pt 0pt; ";
// Strings at namespace scope in one file are initialised from top to bottom, so this has to stay
// below the two it joins.
const std::string kPlainParagraph = kAlignAndWidows + kMargin + "font-style: normal";

// Several fields here are packed. The low four border bits are the sides and the next ones the
// line: 0x4F is double on all sides, 0x24 a solid top. In the paragraph flags the top two bits
// give left, right, center or justify for 0 to 3, and 0x20, 0x40 and 0x80 add widows and orphans
// of 2, 3 and 4; with two of them set both pairs are written, and in CSS the later one wins. Line
// spacing with 0x8000 set is an exact height in twips, so 0x8000 alone is 0pt; without that bit it
// is a percentage.
INSTANTIATE_TEST_SUITE_P(
    Paragraph, RecordDeclarationsTest,
    ::testing::Values(
        RecordCase{"plain", [] { return paragraph(); }, kPlainParagraph},
        RecordCase{"list type 0 is a bullet list",
                   [] { return paragraph().u16(at::ListType, 0); },
                   kAlignAndWidows + kMargin + "list-style-type: disc; list-style-position: inside; font-style: normal"},
        RecordCase{"numbered list, hanging indent",
                   [] { return paragraph().u16(at::ListType, 6).i16(at::LeftIndent, 720).i16(at::FirstIndent, -360); },
                   kAlignAndWidows +
                       "margin: 0pt 0pt 0pt 36pt; text-indent: -18pt; list-style-type: upper-roman; "
                       "list-style-position: outside; font-style: normal"},
        RecordCase{"circle bullet",
                   [] { return paragraph().u16(at::ListType, 2).u8(at::Bullet, 0x6F); },
                   kAlignAndWidows + kMargin + "list-style-type: circle; list-style-position: inside; font-style: normal"},
        RecordCase{"square bullet of an unknown type",
                   [] { return paragraph().u16(at::ListType, 9).u8(at::Bullet, 0x7F); },
                   kAlignAndWidows + kMargin + "list-style-type: square; list-style-position: inside; font-style: normal"},
        RecordCase{"margins",
                   [] {
                     // Space before becomes the top margin and space after the bottom one: 240,
                     // 120 and -360 twips give 12pt, 6pt and -18pt. The unset right indent stays
                     // 0pt, and the negative left indent keeps its sign.
                     return paragraph().i16(at::SpaceBefore, 240).i16(at::SpaceAfter, 120).i16(at::LeftIndent, -360);
                   },
                   kAlignAndWidows + "margin: 12pt 0pt 6pt -18pt; font-style: normal"},
        RecordCase{"first-line indent", [] { return paragraph().i16(at::FirstIndent, 283); },
                   kAlignAndWidows + kMargin + "text-indent: 14.15pt; font-style: normal"},
        RecordCase{"exact line height", [] { return paragraph().u16(at::LineSpacing, 0x8000 | 240); },
                   kAlignAndWidows + kMargin + "line-height: 12pt; font-style: normal"},
        RecordCase{"exact line height of 0", [] { return paragraph().u16(at::LineSpacing, 0x8000); },
                   kAlignAndWidows + kMargin + "line-height: 0pt; font-style: normal"},
        RecordCase{"percent line height", [] { return paragraph().u16(at::LineSpacing, 150); },
                   kAlignAndWidows + kMargin + "line-height: 150%; font-style: normal"},
        // A bordered paragraph is a block: without a display the import
        // takes a rule with borders for a table cell.
        RecordCase{"double border on all sides",
                   [] { return paragraph().u16(at::Border, 0x4F).u16(at::BorderWidth, 30).u16(at::BorderDistance, 40); },
                   "display: block; " + kAlignAndWidows + kMargin +
                       "border-color: black; border-style: double; border-width: 1.5pt; padding: 2pt; "
                       "font-style: normal"},
        RecordCase{"single top border",
                   [] { return paragraph().u16(at::Border, 0x24).u16(at::BorderWidth, 30).u16(at::BorderDistance, 30); },
                   "display: block; " + kAlignAndWidows + kMargin +
                       "border-color: black; border-style: solid; border-width: 1.5pt 0pt 0pt; "
                       "padding: 1.5pt 0pt 0pt; font-style: normal"},
        RecordCase{"a border of one twip",
                   [] { return paragraph().u16(at::Border, 0x2C).u16(at::BorderWidth, 1); },
                   "display: block; " + kAlignAndWidows + kMargin +
                       "border-color: black; border-style: solid; border-width: 0.05pt 0pt; padding: 0pt 0pt; "
                       "font-style: normal"},
        RecordCase{"line bits without a side", [] { return paragraph().u16(at::Border, 0x60).u16(at::BorderWidth, 30); },
                   kPlainParagraph},
        RecordCase{"flow flags",
                   [] { return paragraph().u16(at::ParaFlags, (3u << 14) | 0x01 | 0x08 | 0x20 | 0x80); },
                   "text-align: justify; page-break-inside: avoid; page-break-after: avoid; widows: 2; "
                   "orphans: 2; widows: 4; orphans: 4; " + kMargin + "font-style: normal"},
        // Bit 4 asks for a page break before the paragraph.
        RecordCase{"page break before", [] { return paragraph().u16(at::ParaFlags, (2u << 14) | 0x10); },
                   "text-align: center; page-break-before: always; widows: 1; orphans: 1; " + kMargin +
                       "font-style: normal"},
        RecordCase{"keep with next and page break before",
                   [] { return paragraph().u16(at::ParaFlags, (1u << 14) | 0x18 | 0x40); },
                   "text-align: right; page-break-after: avoid; page-break-before: always; widows: 3; "
                   "orphans: 3; " + kMargin + "font-style: normal"},
        RecordCase{"character fields regardless of flags",
                   [] {
                     // No character flags are set, yet each of these fields is written: a
                     // paragraph record does not consult them. The size -230 is written as its
                     // magnitude, 11.5pt, and the background 0x00112233 turns round to #332211.
                     // The expected underline value ends in a space, which the exact comparison
                     // takes into account.
                     return paragraph()
                         .face("Times New Roman")
                         .i16(at::FontSize, -230)
                         .i16(at::FontWeight, 600)
                         .u8(at::Italic, 1)
                         .u8(at::Underline, 1)
                         .u32(at::TextColor, 0x00FF8000)
                         .u32(at::BackColor, 0x00112233);
                   },
                   kAlignAndWidows + kMargin +
                       "font-family: Times New Roman; font-size: 11.5pt; font-weight: 600; font-style: italic; "
                       "text-decoration: underline ; color: #0080FF; background-color: #332211"},
        // A positive stored size is written as its magnitude: CSS has no negative sizes.
        RecordCase{"positive stored size, zero weight, no background",
                   [] { return paragraph().i16(at::FontSize, 200).u32(at::TextColor, 0).u32(at::BackColor, 0x80000000); },
                   kAlignAndWidows + kMargin + "font-size: 10pt; font-style: normal; color: #000000"},
        RecordCase{"32-byte face without terminator",
                   [] { return paragraph().face("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"); },
                   kAlignAndWidows + kMargin + "font-family: ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef; font-style: normal"},
        // One pair of outer quotes, of either kind, is not part of the face.
        RecordCase{"quoted face", [] { return paragraph().face("'Quoted \"Face\""); },
                   kAlignAndWidows + kMargin + "font-family: Quoted \"Face; font-style: normal"},
        RecordCase{"a lone quote as the face", [] { return paragraph().face("'"); },
                   kAlignAndWidows + kMargin + "font-family: ; font-style: normal"},
        RecordCase{"a quote inside the face", [] { return paragraph().face("O'Neil"); },
                   kAlignAndWidows + kMargin + "font-family: O'Neil; font-style: normal"}),
    testing_names::ByWhat());

// Weights: the two keywords where they say it exactly, otherwise the number
// CSS allows (1 to 1000); anything beyond is normal, as before.
TEST(RecordDeclarations, WeightsAreWrittenAsTheirNumber) {
  // Covers both ends of the allowed range, 1 and 1000, and a value outside it on each side. Weight
  // 0 is not listed because it produces no declaration at all; the character table has a case for
  // that.
  const std::pair<std::int16_t, const char*> cases[] = {{400, "normal"}, {700, "bold"}, {100, "100"},
                                                        {600, "600"},    {900, "900"},  {1, "1"},
                                                        {1000, "1000"},  {1001, "normal"}, {-700, "normal"}};
  for (const auto& [weight, text] : cases) {
    // Flag 0x4 is needed for the weight to appear, as a character record without it writes only
    // its display.
    EXPECT_EQ(std::string("display: inline; font-weight: ") + text,
              declarationsOf(character().charFlags(0x4).i16(at::FontWeight, weight)))
        << weight;
  }
}

// A character style always says that it is one, so that it comes back as
// one even when it states nothing else.
INSTANTIATE_TEST_SUITE_P(
    Character, RecordDeclarationsTest,
    ::testing::Values(
        RecordCase{"no flags", [] { return character().i16(at::FontWeight, 700).u8(at::Italic, 1); }, "display: inline"},
        RecordCase{"bold", [] { return character().charFlags(0x4).i16(at::FontWeight, 700); },
                   "display: inline; font-weight: bold"},
        RecordCase{"weight flag with weight 0", [] { return character().charFlags(0x4); }, "display: inline"},
        RecordCase{"face flag with an empty face", [] { return character().charFlags(0x1); }, "display: inline"},
        RecordCase{"underline flag, no underline", [] { return character().charFlags(0x10); },
                   "display: inline; text-decoration: none"},
        RecordCase{"underline and strike-through",
                   [] { return character().charFlags(0x30).u8(at::Underline, 1).u8(at::Strike, 1); },
                   "display: inline; text-decoration: underline line-through"},
        RecordCase{"strike-through only",
                   [] { return character().charFlags(0x20).u8(at::Underline, 1).u8(at::Strike, 1); },
                   "display: inline; text-decoration: line-through"},
        RecordCase{"only the flagged attributes",
                   [] {
                     // Weight and background are filled in but their flags, 0x4 and 0x100, are
                     // left out, so neither may appear. Italic is the opposite case: flagged but
                     // never set, it is written as "font-style: normal".
                     return character()
                         .charFlags(0x1 | 0x2 | 0x8 | 0x80)
                         .face("Arial")
                         .i16(at::FontSize, -240)
                         .i16(at::FontWeight, 700)
                         .u32(at::TextColor, 0x000000FF)
                         .u32(at::BackColor, 0x00FFFFFF);
                   },
                   "display: inline; font-family: Arial; font-size: 12pt; font-style: normal; color: #FF0000"},
        RecordCase{"colour markers mean none",
                   [] { return character().charFlags(0x180).u32(at::BackColor, 0x80000000); }, "display: inline"},
        RecordCase{"background colour", [] { return character().charFlags(0x100).u32(at::BackColor, 0); },
                   "display: inline; background-color: #000000"},
        // Paragraph fields of a character style are never written.
        RecordCase{"paragraph fields ignored",
                   [] { return character().charFlags(0x8).u16(at::Border, 0xF).u16(at::ListType, 3).i16(at::SpaceBefore, 20); },
                   "display: inline; font-style: normal"}),
    testing_names::ByWhat());

// Passing true for isBody drops the margin and nothing else: the expected text is that of a plain
// paragraph without its margin declaration. The other tests leave the argument at its default,
// false.
TEST(RecordDeclarations, BodyStyleHasNoMargin) {
  EXPECT_EQ("text-align: left; widows: 1; orphans: 1; font-style: normal", declarationsOf(RecordBuilder(u"body", 1), true));
}

}  // namespace
}  // namespace cssfilter::exporttest
