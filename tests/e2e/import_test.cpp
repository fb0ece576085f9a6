// QM_Import as a host sees it: text decoding, the result block and its
// records, one record per distinct selector text, and the formatting groups
// as tables of {CSS text -> record dump}.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/host_file.h"
#include "support/style_block_reader.h"
#include "support/test_names.h"

#if !defined(_WIN32)
#include "platform/test_controls.h"
#endif

namespace cssfilter::testing {
namespace {

// What the result handle holds before the call; it must survive failures.
HGLOBAL sentinel() { return reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A5A5A)); }

// A call's outcome, kept apart from any checks so that success and failure tests can share it.
// Both initial values are replaced by callImport.
struct ImportCall {
  int status = -1;
  HGLOBAL handle = nullptr;
};

// Makes one import call and checks nothing. The handle starts as the sentinel, so a failure test
// can compare it afterwards and see whether the call wrote to it. When the status is 0 the caller
// owns the returned block and must free it.
ImportCall callImport(const void* text) {
  ImportCall call;
  call.handle = sentinel();
  // The text goes in as an untyped pointer because the same argument carries narrow text and
  // marked UTF-16 bytes; no length is passed, so the text has to end in a zero.
  call.status = QM_Import(nullptr, nullptr, text, &call.handle, nullptr, nullptr);
  return call;
}

// Imports `text`, checks success and the block's structure, frees the block.
StyleBlockView importBlock(const void* text) {
  // The block is owned here from the call to the GlobalFree below, so tests that use importBlock
  // or importCss have nothing to release.
  const ImportCall call = callImport(text);
  EXPECT_EQ(0, call.status);
  // gtest's ASSERT macros cannot be used in a function that returns a value, hence EXPECT plus an
  // explicit return. Without the return, the sentinel, which is no real handle, would be read and
  // freed. Callers then get an empty view, so they must check the record count before indexing.
  if (call.status != 0) return {};
  StyleBlockView view = readStyleBlock(call.handle);
  // Tests go on using the view after this point, so whatever readStyleBlock returns must not point
  // into the block.
  GlobalFree(call.handle);
  // ADD_FAILURE does not stop the test: several structural problems are reported together, and the
  // caller's own comparisons still run.
  for (const std::string& problem : view.problems) ADD_FAILURE() << problem;
  return view;
}

// For narrow text held in a std::string. The text is passed as a C string, so a zero character
// inside `css` would end it early.
StyleBlockView importCss(const std::string& css) { return importBlock(css.c_str()); }

// Builds marked, zero-terminated UTF-16 from Latin-1 text. Latin-1 codes equal the first 256
// Unicode code points, so widening a byte is the whole conversion: 0xE9 becomes the unit 0x00E9,
// stored as E9 00 in little-endian and 00 E9 in big-endian.
std::vector<std::uint8_t> utf16Bytes(const std::string& latin1, bool bigEndian) {
  std::vector<std::uint8_t> bytes;
  // Splits a unit by shifting, not by copying its memory, so the result does not depend on the
  // byte order of the machine running the test.
  auto put = [&](std::uint16_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(bigEndian ? unit >> 8 : unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(bigEndian ? unit & 0xFF : unit >> 8));
  };
  // The mark takes the same path as the text, which makes its bytes match the chosen order: FF FE
  // for little-endian, FE FF for big-endian.
  put(0xFEFF);
  // The loop variable is unsigned on purpose. Where char is signed, 0xE9 would be sign-extended
  // and reach put as 0xFFE9.
  for (unsigned char c : latin1) put(c);
  // The terminator is a full 16-bit unit, two zero bytes. One zero byte would not do, since plain
  // letters already contain one.
  put(0);
  return bytes;
}

// ---- The result block -------------------------------------------------------

TEST(ImportBlock, WorkedExampleByteForByte) {
  // Pins the layout by absolute offset, without the help of the record reader's accessors. The
  // four declarations are chosen to touch the character fields, the paragraph fields and one
  // sub-record at once.
  const StyleBlockView view =
      importCss("h1 { font-size: 12pt; color: #ff0000; text-align: center; margin-top: 6pt }");
  // Starting from zeros means that every byte not set below is also checked to be zero. The size
  // is 16 for the header plus 302 for the record.
  ByteVector expected(318, 0);
  putU32(expected, 0, 318);
  putU32(expected, 4, 16);
  putU32(expected, 8, 100);
  putU32(expected, 12, 1);
  const std::size_t r = 16;
  // The record's length counts its fixed part, name and sub-record: 274 + 4 + 24 = 302. Offsets
  // from here on are relative to the record's start.
  putU32(expected, r + 0, 302);
  putU16(expected, r + 4, 1);
  // 12pt is 12 * 20 = 240 twips, stored negated in a signed 16-bit field.
  putU16(expected, r + 10, static_cast<std::uint16_t>(-240));
  // Red sits in the low byte, so #ff0000 is stored as 0x000000FF; blue would land in the third
  // byte, as 0x00FF0000.
  putU32(expected, r + 142, 0x000000FF);
  // The rule sets no background, yet this field is not zero: it holds the same value as in a
  // record without any converted property.
  putU32(expected, r + 146, 0x50000000);
  // 0x20 is the two-line widow control that the rule gets without asking, and 0x8000 is the
  // centring; right alignment gives 0x4000 and justify 0xC000 in the same field.
  putU16(expected, r + 150, 0x8020);
  // margin-top of 6pt, 6 * 20 = 120 twips. The same amount appears again in the sub-record at the
  // end.
  putU16(expected, r + 158, 120);
  putU16(expected, r + 214, 1);
  // The name's length in bytes, not characters: "h1" is two 16-bit units. The field is 16 bits
  // wide, which is what limits the length of a selector.
  putU16(expected, r + 246, 4);
  // 0x80 for the colour and 0x2 for the font size.
  putU32(expected, r + 248, 0x82);
  // The usual 0x101000, plus 0x10 for the top margin and 0x1 for the alignment.
  putU32(expected, r + 252, 0x101011);
  // The name starts right after the 274 fixed bytes and has no terminator, so the sub-record
  // follows directly at 274 + 4 = 278.
  putU16(expected, r + 274, 'h');
  putU16(expected, r + 276, '1');
  const std::size_t s = r + 278;
  // One sub-record of six 32-bit values: its length of 24 bytes, its number 3, three values and
  // the amount. In the dumps of the later tests the same sub-record reads 3(5,3,0;120).
  putU32(expected, s + 0, 24);
  putU32(expected, s + 4, 3);
  putU32(expected, s + 8, 5);
  putU32(expected, s + 12, 3);
  putU32(expected, s + 16, 0);
  putU32(expected, s + 20, 120);
  EXPECT_EQ(expected, view.bytes);
}

// The smallest record for a one-letter selector: 274 fixed bytes and 2 name bytes, 276 in all, or
// 292 with the 16-byte header. An unknown property does not make the import fail, and the selector
// still gets its record.
TEST(ImportBlock, RuleWithoutKnownPropertiesGivesAnEmptyRecord) {
  const StyleBlockView view = importCss("p { border-radius: 3px }");
  ASSERT_EQ(1u, view.count);
  EXPECT_EQ(292u, view.size);
  const StyleRecordView& record = view.records[0];
  EXPECT_EQ(276u, record.length());
  EXPECT_EQ(2u, record.nameLength());
  EXPECT_EQ(u"p", record.name());
  EXPECT_EQ(0u, record.kind());
  // With nothing converted, even the widow control and field 214 that other records get by default
  // are absent, so both flag words are zero.
  EXPECT_EQ(0u, record.charFlags());
  EXPECT_EQ(0u, record.paraFlags());
  // The two colour fields are the exception to the zeros: they hold nonzero values even though no
  // flag bit announces a colour. Code that fills records must write them in this case too.
  EXPECT_EQ(0x40000000u, record.u32(142));
  EXPECT_EQ(0x50000000u, record.u32(146));
  EXPECT_EQ("-", dumpRecord(record));
}

// Having rules but no records is a success with a 16-byte block, unlike a sheet without any rules,
// which fails with status 9.
TEST(ImportBlock, RulesWithoutSelectorsGiveTheHeaderAlone) {
  // A rule exists, but its selector list is empty.
  const StyleBlockView view = importCss(",{ color: red }");
  EXPECT_EQ(0u, view.count);
  EXPECT_EQ(16u, view.size);
  EXPECT_EQ(16u, view.bytes.size());
}

// The blank entry between the commas is dropped by itself; the selectors before and after it keep
// their records and their order.
TEST(ImportBlock, SelectorThatTidiesToNothingGivesNoRecord) {
  const StyleBlockView view = importCss("p,  ,q { color: red }");
  ASSERT_EQ(2u, view.count);
  EXPECT_EQ("p", view.records[0].asciiName());
  EXPECT_EQ("q", view.records[1].asciiName());
}

// ---- Input decoding ----------------------------------------------------------

TEST(ImportInput, Utf16InBothByteOrdersMatchesTheAnsiText) {
  // The accented letter stands in both the selector and the font name, so the name and the face
  // fields are compared after decoding. The space behind each \xE9 is needed as well: a hex escape
  // takes in all hex digits that follow it.
  const std::string css = "p.caf\xE9 { color: blue; font-family: Caf\xE9 } h2 { font-size: 150% }";
  const StyleBlockView ansi = importCss(css);
  const std::vector<std::uint8_t> little = utf16Bytes(css, false);
  const std::vector<std::uint8_t> big = utf16Bytes(css, true);
  const StyleBlockView fromLittle = importBlock(little.data());
  const StyleBlockView fromBig = importBlock(big.data());
  // Stops the test if the import failed. Otherwise three empty views would compare equal below,
  // and records[0] would not exist.
  ASSERT_EQ(2u, ansi.count);
  EXPECT_EQ(ansi.bytes, fromLittle.bytes);
  EXPECT_EQ(ansi.bytes, fromBig.bytes);
  EXPECT_EQ(u"p.caf\u00e9", ansi.records[0].name());

  // The same text at an odd address.
  std::vector<std::uint8_t> shifted(little.size() + 1, 0);
  // The vector's storage is aligned, so starting one byte in puts all 16-bit units at odd
  // addresses. The whole array is copied, with mark and terminator, which makes the address the
  // only difference from the call above.
  std::memcpy(shifted.data() + 1, little.data(), little.size());
  EXPECT_EQ(ansi.bytes, importBlock(shifted.data() + 1).bytes);
}

// Covers two kinds of failure: status 1 when there is no text at all, status 9 when there is text
// but nothing in it to import. A mark followed by its terminator belongs to the second kind,
// because its first bytes are not zero.
TEST(ImportInput, FailuresLeaveTheResultHandleAlone) {
  // Both arrays are declared before the case table, which keeps plain pointers into them.
  const std::vector<std::uint8_t> markOnlyLittle = {0xFF, 0xFE, 0, 0};
  const std::vector<std::uint8_t> markOnlyBig = {0xFE, 0xFF, 0, 0};
  struct Case {
    const char* what;
    const void* text;
    int status;
  };
  const Case cases[] = {
      {"null text", nullptr, 1},
      {"empty text", "", 1},
      {"mark only, little-endian", markOnlyLittle.data(), 9},
      {"mark only, big-endian", markOnlyBig.data(), 9},
      {"no rules", "/* nothing */ @media print { }", 9},
  };
  // EXPECT with the case's label lets the remaining cases run after one has failed and names the
  // one that did.
  for (const Case& c : cases) {
    const ImportCall call = callImport(c.text);
    EXPECT_EQ(c.status, call.status) << c.what;
    EXPECT_EQ(sentinel(), call.handle) << c.what;
  }
}

// The order of the checks shows in the statuses: a null text with a usable result pointer gives 1,
// as in the test above, so 9 for null in both places means the result pointer was judged first.
TEST(ImportInput, UnusableResultPointerIsRefusedFirst) {
  ReadOnlyPage page;  // readable, not writable
  // A pointer that can be read but not written must be refused with a status. A check that only
  // tried reading through it would let it pass, and storing the handle would then fault.
  EXPECT_EQ(9, QM_Import(nullptr, nullptr, "p { color: red }", static_cast<HGLOBAL*>(page.address()), nullptr, nullptr));
  EXPECT_EQ(9, QM_Import(nullptr, nullptr, "p { color: red }", nullptr, nullptr, nullptr));
  // Checked before the text is looked at.
  EXPECT_EQ(9, QM_Import(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

// ---- One record per distinct selector text -------------------------------------

TEST(ImportRecords, DuplicateTextsMergeAndCaseDistinctTextsDoNot) {
  // Ten selector occurrences with eight distinct texts: "p" and "h2" come twice. A list such as
  // "h1, h2" gives one record for each selector in it, and "h2" later gains properties that "h1"
  // does not.
  const StyleBlockView view = importCss(
      "p { color: red; margin-top: 6pt } P { color: blue } h1, h2 { font-weight: bold }"
      "p { color: lime } h2 { font-style: italic } .note, p.note, #top, * { color: red }");
  std::vector<std::string> names;
  for (const StyleRecordView& record : view.records) names.push_back(record.asciiName());
  // Records stand in the order in which their texts first appear. The second "p" rule changes the
  // first record and does not move it or add another.
  EXPECT_EQ((std::vector<std::string>{"p", "P", "h1", "h2", ".note", "p.note", "#top", "*"}), names);
  EXPECT_EQ(8u, view.count);
  // The later colour wins; the first rule's margin stays.
  EXPECT_EQ("kind=1 color=0xff00 pflags=0x20 before=120 f214=1 A=0x80 B=0x101010 | 3(5,3,0;120)",
            dumpRecord(*view.find("p")));
  // "P" has its own colour and no margin, so nothing from the "p" rules has reached it. Blue is
  // stored in the high colour byte, giving 0xff0000.
  EXPECT_EQ("kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000",
            dumpRecord(*view.find("P")));
  // Both rules show in one record: A is 0x4 for the weight from "h1, h2" plus 0x8 for the italic
  // from the later rule.
  EXPECT_EQ("kind=1 weight=700 italic=1 pflags=0x20 f214=1 A=0xc B=0x101000",
            dumpRecord(*view.find("h2")));
}

// Gives each record a size of its own so that a lost, repeated or displaced record is noticed at
// its index. The font sizes end at 500pt, or -10000 twips, well inside the 16-bit field.
TEST(ImportRecords, FiveHundredSelectorsAcrossSeveralFlushes) {
  std::string css;
  for (int i = 0; i < 500; ++i) {
    css += 's';
    css += std::to_string(i);
    css += " { font-size: ";
    css += std::to_string(i + 1);
    css += "pt; margin-top: 1pt }\n";
  }
  const StyleBlockView view = importCss(css);
  ASSERT_EQ(500u, view.count);
  ASSERT_EQ(500u, view.records.size());
  // The sum starts with the 16-byte header, to be compared with the size that the whole block
  // reports.
  std::size_t total = 16;
  for (int i = 0; i < 500; ++i) {
    const StyleRecordView& record = view.records[i];
    const std::string name = 's' + std::to_string(i);
    EXPECT_EQ(name, record.asciiName());
    // The 24 bytes are the margin's sub-record; a size in points adds none. "s0" gives 274 + 4 +
    // 24 = 302 bytes and "s499" gives 306. Over all records that makes 152796 bytes with the
    // header, which is above the 128000 tested at the end.
    EXPECT_EQ(274 + 2 * name.size() + 24, record.length());
    EXPECT_EQ(-20 * (i + 1), record.i16(10));
    total += record.length();
  }
  EXPECT_EQ(total, view.size);
  EXPECT_GT(total, 2u * 64000u);  // the buffer was moved into the block more than once
}

TEST(ImportRecords, RecordLargerThanTheBufferAndOverlongNames) {
  // Two bytes per character set these lengths. The name length field is 16 bits wide, so the
  // largest even value is 65534, or 32767 characters; one character more needs 65536, which would
  // wrap to zero.
  const std::string big(32000, 'a');        // 64000 name bytes
  const std::string largest(32767, 'b');    // 65534 name bytes: still fits
  const std::string overlong(32768, 'c');   // 65536 name bytes: no record
  // Small records stand on both sides of the large ones, so the test also shows that order is kept
  // and that records after an oversized or skipped one are still written.
  std::string css = "x { color: red } ";
  css += big;
  css += " { margin-top: 6pt } ";
  css += overlong;
  css += " { color: red } ";
  css += largest;
  css += " { color: red } y { margin-top: 1pt }";
  const StyleBlockView view = importCss(css);
  // Five selectors give four records: the overlong one is left out without failing the import, and
  // its neighbours are not affected.
  ASSERT_EQ(4u, view.count);
  EXPECT_EQ("x", view.records[0].asciiName());
  EXPECT_EQ(64000u, view.records[1].nameLength());
  // 64298 bytes for a single record, more than the 64000-byte buffer can hold, so it cannot be
  // collected there like the small ones.
  EXPECT_EQ(274u + 64000u + 24u, view.records[1].length());
  EXPECT_EQ(big, view.records[1].asciiName());
  EXPECT_EQ(65534u, view.records[2].nameLength());
  EXPECT_EQ(largest, view.records[2].asciiName());
  EXPECT_EQ("y", view.records[3].asciiName());
  EXPECT_EQ("kind=1 pflags=0x20 before=20 f214=1 B=0x101010 | 3(5,3,0;20)",
            dumpRecord(view.records[3]));
}

#if !defined(_WIN32)
// Every allocation and lock of the result block fails in turn: each failure
// is reported as 3, the handle stays untouched and nothing leaks.
TEST(ImportRecords, EveryOutputBlockStepCanFail) {
  // 500 small records exceed one buffer, so the import has to go through several batches. If a
  // batch made its own allocation, the number of failing steps counted below would grow.
  std::string css;
  for (int i = 0; i < 500; ++i) {
    css += 's';
    css += std::to_string(i);
    css += " { margin-top: 1pt }\n";
  }
  int failures = 0;
  // Lets n steps succeed before one fails, and moves on until an import succeeds. The bound only
  // keeps the loop finite if that never happens.
  for (int n = 0; n < 100; ++n) {
    cssfilter_fail_global_memory_after(n);
    const ImportCall call = callImport(css.c_str());
    // Switches the forced failure off before anything else happens, so that it cannot hit the
    // calls that read and free the block.
    cssfilter_fail_global_memory_after(-1);
    // The first success means n has passed the last step that can fail. At that point `failures`
    // equals the number of such steps, and the block belongs to the test.
    if (call.status == 0) {
      EXPECT_EQ(500u, readStyleBlock(call.handle).count);
      GlobalFree(call.handle);
      break;
    }
    EXPECT_EQ(3, call.status) << "n = " << n;
    EXPECT_EQ(sentinel(), call.handle) << "n = " << n;
    ++failures;
  }
  // However many batches the records took, the block is allocated once, at
  // its final size, and locked once to be filled.
  EXPECT_EQ(failures, 2);

  // A style sheet without records: the header block's allocation and lock.
  for (int n = 0; n < 2; ++n) {
    // The number of steps is fixed at two here because the header alone is allocated and locked
    // just like a full block.
    cssfilter_fail_global_memory_after(n);
    const ImportCall call = callImport(",{ color: red }");
    cssfilter_fail_global_memory_after(-1);
    EXPECT_EQ(3, call.status) << "n = " << n;
    EXPECT_EQ(sentinel(), call.handle);
  }
}
#endif

// ---- The formatting groups ------------------------------------------------------

struct DumpCase {
  // The suites that pass a name generator build the test name from this text. gtest needs those
  // names to be unique within a suite, so the same CSS should not be listed twice in one.
  const char* css;
  // Reads as fixed fields, then sub-records after the bar as number(three values;amount). Zero
  // fields are left out, which is why an explicit `font-style: normal` shows only as the bit
  // A=0x8, and "-" means nothing was converted. Fixed fields saturate at 16 bits while amounts do
  // not: a top margin of 3276.8pt gives before=32767 but 3(5,3,0;65536).
  const char* expected;  // dump of the first record
};

// One empty fixture serves all the tables below; a new case is a new row. In the display rows, a
// value such as `none` or `table-caption` leaves only its sub-record, and the colour or font size
// next to it is dropped. For page breaks, sub-record 21 is the break before and 20 the break
// after; `always` before also sets 0x10 in pflags, and `avoid` after sets 0x8.
class ImportDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(ImportDump, RecordMatches) {
  const DumpCase& c = GetParam();
  const StyleBlockView view = importCss(c.css);
  // Needed before records[0]: a failed import yields an empty view, and indexing it would be
  // undefined. Only the first record is compared, so a row should describe a single selector.
  ASSERT_FALSE(view.records.empty());
  EXPECT_EQ(c.expected, dumpRecord(view.records[0])) << c.css;
}

// Most converted records carry two-line widow control (pflags 0x20, B bit
// 20) and field 214 (B bit 12): B=0x101000.

INSTANTIATE_TEST_SUITE_P(
    Display, ImportDump,
    ::testing::Values(
        DumpCase{"span { display: inline; font-weight: bold }",
                 "kind=2 weight=700 pflags=0x20 f214=1 A=0x4 B=0x101000 | 1(6,0,0)"},
        DumpCase{"p { display: block }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 1(7,0,0)"},
        DumpCase{"li { display: list-item }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 1(23,0,0)"},
        DumpCase{"td { padding-left: 4pt }",
                 "kind=1 pflags=0x20 f214=1 B=0x101000 | "
                 "1(19,0,0){b=0,0,0,0 p=80,0,30,0 bg=0x50000000 va=0 fl=0x310}"},
        DumpCase{"t { display: table }",
                 "kind=1 pflags=0x20 f214=1 B=0x101000 | "
                 "1(11,0,0){b=0,0,0,0 p=30,0,30,0 bg=0x50000000 va=0 fl=0x300}"},
        DumpCase{"t { display: inline-table }",
                 "kind=1 pflags=0x20 f214=1 B=0x101000 | "
                 "1(12,0,0){b=0,0,0,0 p=30,0,30,0 bg=0x50000000 va=0 fl=0x300}"},
        DumpCase{"t { display: table-row; vertical-align: bottom }",
                 "kind=1 pflags=0x20 f214=1 B=0x101000 | "
                 "1(16,0,0){b=0,0,0,0 p=30,0,30,0 bg=0x50000000 va=2 fl=0x300}"},
        DumpCase{"p { display: none; color: red }", "| 1(21,0,0)"},
        DumpCase{"p { display: table-caption; font-size: 12pt }", "| 1(20,0,0)"},
        DumpCase{"p { display: run-in }", "| 1(8,0,0)"},
        DumpCase{"p { display: table-column }", "| 1(18,0,0)"},
        DumpCase{"p { page-break-before: always }",
                 "kind=1 pflags=0x30 f214=1 B=0x101000 | 21(35,0,0)"},
        DumpCase{"p { page-break-after: avoid; page-break-before: left }",
                 "kind=1 pflags=0x28 f214=1 B=0x101000 | 21(34,0,0) 20(36,0,0)"},
        DumpCase{"p { page-break-after: auto; page-break-before: right }",
                 "kind=1 pflags=0x20 f214=1 B=0x101000 | 21(33,0,0) 20(37,0,0)"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return testing_names::nameOf(info.param.css); });

// In A, 0x1 is the face, 0x2 the size, 0x4 the weight, 0x8 italic, 0x30 the decorations, 0x80 the
// colour and 0x100 the background. A missing bit means the value was not taken, as with `oblique`,
// a size without a unit or rgb() mixing numbers and percentages. A pixel is 15 twips, so 10px is
// -150. Relative sizes become sub-record 2 in percent, 1.5em and 150% alike. Decorations apply
// from left to right: `underline none` ends with none, `none underline` with an underline.
INSTANTIATE_TEST_SUITE_P(
    Character, ImportDump,
    ::testing::Values(
        DumpCase{"p { font-family: sans-serif }",
                 "kind=1 face=\"Arial\" wface=\"Arial\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
        DumpCase{"p { font-family: monospace }",
                 "kind=1 face=\"Courier New\" wface=\"Courier New\" pflags=0x20 f214=1 A=0x1 "
                 "B=0x101000"},
        DumpCase{"p { font-family: Sans-Serif }",
                 "kind=1 face=\"Arial\" wface=\"Arial\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
        DumpCase{"p { font-family: abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN }",
                 "kind=1 face=\"abcdefghijklmnopqrstuvwxyzABCDEF\" "
                 "wface=\"abcdefghijklmnopqrstuvwxyzABCDEF\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
        DumpCase{"p { font-size: 12pt }", "kind=1 size=-240 pflags=0x20 f214=1 A=0x2 B=0x101000"},
        DumpCase{"p { font-size: 10px }", "kind=1 size=-150 pflags=0x20 f214=1 A=0x2 B=0x101000"},
        DumpCase{"p { font-size: 0pt }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { font-size: 150% }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 2(5,3,0;150)"},
        DumpCase{"p { font-size: 1.5em }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 2(5,3,0;150)"},
        DumpCase{"p { font-size: 0em }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { font-size: 12 }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        // The size field is 16 bits wide: 2000pt (-40000 twips) saturates.
        DumpCase{"p { font-size: 2000pt }", "kind=1 size=-32768 pflags=0x20 f214=1 A=0x2 B=0x101000"},
        DumpCase{"p { font-weight: lighter }",
                 "kind=1 weight=400 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        DumpCase{"p { font-weight: bolder }",
                 "kind=1 weight=700 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        // A numeric weight is kept as it is.
        DumpCase{"p { font-weight: 600 }", "kind=1 weight=600 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        DumpCase{"p { font-weight: 500 }", "kind=1 weight=500 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        DumpCase{"p { font-weight: 100 }", "kind=1 weight=100 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        DumpCase{"p { font-weight: 900 }", "kind=1 weight=900 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        DumpCase{"p { font-weight: 450 }", "-"},  // no weight of the vocabulary
        DumpCase{"p { font-style: italic }", "kind=1 italic=1 pflags=0x20 f214=1 A=0x8 B=0x101000"},
        DumpCase{"p { font-style: normal }", "kind=1 pflags=0x20 f214=1 A=0x8 B=0x101000"},
        DumpCase{"p { font-style: oblique }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { text-decoration: underline line-through }",
                 "kind=1 underline=1 strike=1 pflags=0x20 f214=1 A=0x30 B=0x101000"},
        DumpCase{"p { text-decoration: underline none }",
                 "kind=1 pflags=0x20 f214=1 A=0x30 B=0x101000"},
        DumpCase{"p { text-decoration: none underline }",
                 "kind=1 underline=1 pflags=0x20 f214=1 A=0x30 B=0x101000"},
        DumpCase{"p { color: rgb(10,20%,30) }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { color: #0000ff; background-color: lime }",
                 "kind=1 color=0xff0000 back=0xff00 pflags=0x20 f214=1 A=0x180 B=0x101000"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return testing_names::nameOf(info.param.css); });

// The larger of widows and orphans selects the control: 1 gives none, 2 gives 0x20, 3 gives 0x40,
// 4 or more gives 0x80. Line spacing below 0x8000 is a percentage; a length sets that bit and adds
// its twips, so 14pt is 32768 + 280 = 33048. In B, 0x2, 0x4, 0x10 and 0x20 are the left, right,
// top and bottom margins, and 0x8 the indent. Percentage and negative margins are dropped, and a
// repeated margin takes the last value: 5pt, left=100. Four equal margins on a plain paragraph
// produce no sub-record 3.
INSTANTIATE_TEST_SUITE_P(
    Paragraph, ImportDump,
    ::testing::Values(
        DumpCase{"p { text-align: left }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { text-align: right }", "kind=1 pflags=0x4020 f214=1 B=0x101001"},
        DumpCase{"p { text-align: justify }", "kind=1 pflags=0xc020 f214=1 B=0x101001"},
        DumpCase{"p { widows: 1; orphans: 1 }", "kind=1 f214=1 B=0x1000"},
        DumpCase{"p { widows: 5 }", "kind=1 pflags=0x80 f214=1 B=0x101000"},
        DumpCase{"p { widows: 1; orphans: 3 }", "kind=1 pflags=0x40 f214=1 B=0x101000"},
        DumpCase{"p { orphans: 99999999999999999999999 }", "kind=1 pflags=0x80 f214=1 B=0x101000"},
        DumpCase{"p { page-break-inside: avoid; widows: 0; orphans: 0 }",
                 "kind=1 pflags=0x1 f214=1 B=0x101000"},
        DumpCase{"p { line-height: Normal }", "kind=1 pflags=0x20 spacing=100 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 1.5em }", "kind=1 pflags=0x20 spacing=150 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 120% }", "kind=1 pflags=0x20 spacing=120 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 14pt }", "kind=1 pflags=0x20 spacing=33048 f214=1 B=0x101040"},
        DumpCase{"p { text-indent: 2em }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 12(5,3,0;200)"},
        DumpCase{"p { text-indent: 50% }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 12(5,3,0;50)"},
        DumpCase{"p { text-indent: -18pt }", "kind=1 pflags=0x20 indent=-360 f214=1 B=0x101008"},
        DumpCase{"p { margin-top: 6pt }",
                 "kind=1 pflags=0x20 before=120 f214=1 B=0x101010 | 3(5,3,0;120)"},
        DumpCase{"p { margin-left: 10pt; margin-top: 10pt; margin-right: 10pt; margin-bottom: 10pt }",
                 "kind=1 pflags=0x20 left=200 right=200 before=200 after=200 f214=1 B=0x101036"},
        DumpCase{"t { display: table; margin-left: 10pt; margin-top: 10pt; margin-right: 10pt; "
                 "margin-bottom: 10pt }",
                 "kind=1 pflags=0x20 left=200 right=200 before=200 after=200 f214=1 B=0x101036 | "
                 "1(11,0,0){b=0,0,0,0 p=30,0,30,0 bg=0x50000000 va=0 fl=0x300} 3(4,3,0;200)"},
        DumpCase{"p { margin-left: 1pt; margin-right: 2%; margin-bottom: -3pt; margin-top: 4pt; "
                 "margin-left: 5pt }",
                 "kind=1 pflags=0x20 left=100 before=80 f214=1 B=0x101012 | 3(4,3,0;100) "
                 "3(5,3,0;80)"},
        DumpCase{"p { white-space: pre }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 8(26,0,0)"},
        DumpCase{"p { white-space: nowrap }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 8(27,0,0)"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return testing_names::nameOf(info.param.css); });

// Bullets all use list=2 and differ in the character, while numbered styles run from 3 to 7;
// `armenian` falls back to 3 like `decimal`. Position outside, the default, brings left=360 and
// indent=-360, and each is replaced separately: margin-left of 36pt gives left=720 but keeps -360.
// Position inside leaves both at zero, yet B still ends in 0xa, the left and indent bits. `none`
// keeps the indents and sets no bullet or number fields.
INSTANTIATE_TEST_SUITE_P(
    Lists, ImportDump,
    ::testing::Values(
        DumpCase{"li { list-style-type: square; list-style-position: inside }",
                 "kind=1 pflags=0x20 list=2 f214=1 f216=32 bullet=127 f226=-1 B=0x17980a"},
        // The list's indents apply only where the rule gives none of its own.
        DumpCase{"li { list-style-type: disc; margin-left: 1in; text-indent: 1pt }",
                 "kind=1 pflags=0x20 left=1440 indent=20 list=2 f214=1 f216=32 bullet=183 "
                 "f226=-1 B=0x17980a | 3(4,3,0;1440)"},
        DumpCase{"li { list-style-type: decimal; margin-left: 36pt }",
                 "kind=1 pflags=0x20 left=720 indent=-360 list=3 f214=1 f216=32 f219=1 f223=32 "
                 "B=0x1c980a | 3(4,3,0;720)"},
        DumpCase{"li { list-style-type: circle; list-style-position: inside; text-indent: -9pt }",
                 "kind=1 pflags=0x20 indent=-180 list=2 f214=1 f216=32 bullet=111 f226=-1 B=0x17980a"},
        DumpCase{"li { list-style-type: circle }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=2 f214=1 f216=32 bullet=111 "
                 "f226=-1 B=0x17980a"},
        DumpCase{"li { list-style-type: decimal }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=3 f214=1 f216=32 f219=1 f223=32 "
                 "B=0x1c980a"},
        DumpCase{"li { list-style-type: lower-latin }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=4 f214=1 f216=32 f219=1 f223=32 "
                 "B=0x1c980a"},
        DumpCase{"li { list-style-type: upper-alpha }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=5 f214=1 f216=32 f219=1 f223=32 "
                 "B=0x1c980a"},
        DumpCase{"li { list-style-type: upper-roman }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=6 f214=1 f216=32 f219=1 f223=32 "
                 "B=0x1c980a"},
        DumpCase{"li { list-style-type: lower-roman }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=7 f214=1 f216=32 f219=1 f223=32 "
                 "B=0x1c980a"},
        DumpCase{"li { list-style-type: armenian }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=3 f214=1 f216=32 f219=1 f223=32 "
                 "B=0x1c980a"},
        DumpCase{"li { list-style-type: none }",
                 "kind=1 pflags=0x20 left=360 indent=-360 list=1 f214=1 B=0x10180a"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return testing_names::nameOf(info.param.css); });

// Borders go to the paragraph fields only with `display: block`; otherwise they make a cell
// sub-record whose b and p lists run left, top, right, bottom. In border, the low digit holds the
// sides (1 left, 2 right, 4 top) and the next the style (2 solid, 4 double). Mixed sides share one
// value: a 1pt double left and a 3pt solid right give 0x23 with width 20, the right's style and
// the left's width. A later percentage padding undoes an earlier length: 4pt then 5% is back at
// 30.
INSTANTIATE_TEST_SUITE_P(
    BordersCellsBoxes, ImportDump,
    ::testing::Values(
        DumpCase{"p { display: block; border-top-width: 2pt; border-top-style: solid }",
                 "kind=1 pflags=0x20 border=0x24 bwidth=40 f214=1 B=0x101180 | 1(7,0,0)"},
        DumpCase{"p { border-top-width: 2pt; border-top-style: solid }",
                 "kind=1 pflags=0x20 f214=1 B=0x101000 | "
                 "1(19,0,0){b=0,40,0,0 p=30,0,30,0 bg=0x50000000 va=0 fl=0x302}"},
        DumpCase{"p { display: block; border-left-width: 1pt; border-left-style: double; "
                 "border-right-width: 3pt; border-right-style: double }",
                 "kind=1 pflags=0x20 border=0x43 bwidth=20 f214=1 B=0x101180 | 1(7,0,0)"},
        DumpCase{"p { display: block; border-left-width: 1pt; border-left-style: double; "
                 "border-right-width: 3pt; border-right-style: solid }",
                 "kind=1 pflags=0x20 border=0x23 bwidth=20 f214=1 B=0x101180 | 1(7,0,0)"},
        DumpCase{"p { display: block; border-left-style: none; border-left-width: 2pt }",
                 "kind=1 pflags=0x20 f214=1 B=0x101100 | 1(7,0,0)"},
        // Width keywords are 2, 4 and 6 pixels, as in the border shorthands.
        DumpCase{"p { display: block; border-top-style: solid; border-top-width: thin }",
                 "kind=1 pflags=0x20 border=0x24 bwidth=30 f214=1 B=0x101180 | 1(7,0,0)"},
        DumpCase{"p { display: block; border-top-style: solid; border-top-width: thick }",
                 "kind=1 pflags=0x20 border=0x24 bwidth=90 f214=1 B=0x101180 | 1(7,0,0)"},
        DumpCase{"p { display: block; border-top-style: solid; border-top-width: medium }",
                 "kind=1 pflags=0x20 border=0x24 bwidth=60 f214=1 B=0x101180 | 1(7,0,0)"},
        DumpCase{"td { border-left-width: 1pt; border-left-style: dotted; border-bottom-width: "
                 "2pt; border-bottom-style: double; padding-top: 2pt; padding-left: 4pt; "
                 "padding-left: 5%; background-color: red; vertical-align: middle }",
                 "kind=1 back=0xff pflags=0x20 f214=1 A=0x100 B=0x101000 | "
                 "1(19,0,0){b=20,0,0,40 p=30,40,30,0 bg=0xff va=1 fl=0x229}"},
        DumpCase{"p { width: 50% }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 9(5,3,0;50)"},
        // em counts against the font size: 2em of the 12pt default.
        DumpCase{"p { width: 2em }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 9(4,3,0;480)"},
        DumpCase{"p { width: -5pt }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { width: 2in }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 9(4,3,0;2880)"},
        DumpCase{"p { height: auto }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { height: 2em }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 18(4,3,0;480)"},
        DumpCase{"p { height: 75% }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 18(5,3,0;75)"},
        DumpCase{"p { left: 1in; top: 1pt; right: 2pt; bottom: 3pt; position: absolute }",
                 "kind=1 pflags=0x20 f214=1 B=0x101000 | 13(30,0,0) 14(4,3,0;20) "
                 "16(4,3,0;40) 17(4,3,0;60) 15(4,3,0;1440)"},
        DumpCase{"p { float: left }", "kind=1 pflags=0x20 f214=1 B=0x101000 | 19(34,0,0)"},
        DumpCase{"p { float: none }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        // Sub-records in their fixed order, whatever the order of declarations.
        DumpCase{"p { page-break-after: always; page-break-before: avoid; font-size: 2em; "
                 "white-space: normal; float: right; left: 3pt; bottom: 4pt; right: 5pt; "
                 "top: 6pt; position: relative; height: 7pt; width: 8pt; margin-top: 9pt; "
                 "text-indent: 10% }",
                 "kind=1 pflags=0x20 before=180 f214=1 B=0x101010 | 12(5,3,0;10) 3(5,3,0;180) "
                 "9(4,3,0;160) 18(4,3,0;140) 13(29,0,0) 14(4,3,0;120) 16(4,3,0;100) "
                 "17(4,3,0;80) 15(4,3,0;60) 19(33,0,0) 8(25,0,0) 2(5,3,0;200) 21(36,0,0) "
                 "20(35,0,0)"},
        DumpCase{"td { float: left; width: 1pt; padding-bottom: 1pt; margin-bottom: 2pt; "
                 "white-space: pre; text-indent: 2pt }",
                 "kind=1 pflags=0x20 after=40 f214=1 B=0x101020 | "
                 "1(19,0,0){b=0,0,0,0 p=30,0,30,20 bg=0x50000000 va=0 fl=0x380} 3(7,3,0;40) "
                 "9(4,3,0;20) 19(34,0,0) 8(26,0,0)"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return testing_names::nameOf(info.param.css); });

// Each limit at its exact value, just inside and just outside: widow
// control's line counts, the 16-bit fields at their largest and smallest
// twips, the face field's 32 bytes, the weights around 700.
INSTANTIATE_TEST_SUITE_P(
    Limits, ImportDump,
    ::testing::Values(
        DumpCase{"p { widows: 2; orphans: 1 }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { widows: 3; orphans: 1 }", "kind=1 pflags=0x40 f214=1 B=0x101000"},
        DumpCase{"p { widows: 4; orphans: 1 }", "kind=1 pflags=0x80 f214=1 B=0x101000"},
        DumpCase{"p { widows: 1; orphans: 4 }", "kind=1 pflags=0x80 f214=1 B=0x101000"},
        DumpCase{"p { widows: 1; orphans: 2 }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { widows: none }", "-"},
        // Exactly 0 is an exact spacing of nothing; below it there is none.
        DumpCase{"p { line-height: 0pt }", "kind=1 pflags=0x20 spacing=32768 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 0.05pt }", "kind=1 pflags=0x20 spacing=32769 f214=1 B=0x101040"},
        DumpCase{"p { line-height: -0.05pt }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { line-height: 1638.35pt }", "kind=1 pflags=0x20 spacing=65535 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 1638.4pt }", "kind=1 pflags=0x20 spacing=65535 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 0% }", "kind=1 pflags=0x20 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 32767% }", "kind=1 pflags=0x20 spacing=32767 f214=1 B=0x101040"},
        DumpCase{"p { line-height: 32768% }", "kind=1 pflags=0x20 spacing=32767 f214=1 B=0x101040"},
        // 31, 32 and 33 bytes: the field holds 32, without a terminator.
        DumpCase{"p { font-family: abcdefghijklmnopqrstuvwxyzABCDE }", "kind=1 face=\"abcdefghijklmnopqrstuvwxyzABCDE\" wface=\"abcdefghijklmnopqrstuvwxyzABCDE\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
        DumpCase{"p { font-family: abcdefghijklmnopqrstuvwxyzABCDEF }", "kind=1 face=\"abcdefghijklmnopqrstuvwxyzABCDEF\" wface=\"abcdefghijklmnopqrstuvwxyzABCDEF\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
        DumpCase{"p { font-family: abcdefghijklmnopqrstuvwxyzABCDEFG }", "kind=1 face=\"abcdefghijklmnopqrstuvwxyzABCDEF\" wface=\"abcdefghijklmnopqrstuvwxyzABCDEF\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
        DumpCase{"p { font-weight: 700 }", "kind=1 weight=700 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        DumpCase{"p { font-weight: bold }", "kind=1 weight=700 pflags=0x20 f214=1 A=0x4 B=0x101000"},
        // Weights are the vocabulary's hundreds only.
        DumpCase{"p { font-weight: 701 }", "-"},
        DumpCase{"p { font-weight: 699 }", "-"},
        DumpCase{"p { font-weight: 0 }", "-"},
        DumpCase{"p { font-weight: 1000 }", "-"},
        DumpCase{"p { font-size: 1638.35pt }", "kind=1 size=-32767 pflags=0x20 f214=1 A=0x2 B=0x101000"},
        DumpCase{"p { font-size: 1638.4pt }", "kind=1 size=-32768 pflags=0x20 f214=1 A=0x2 B=0x101000"},
        DumpCase{"p { font-size: 1638.45pt }", "kind=1 size=-32768 pflags=0x20 f214=1 A=0x2 B=0x101000"},
        // Colour names in any letter case, the last letters of the alphabet
        // included.
        DumpCase{"p { color: AZURE }", "kind=1 color=0xfffff0 pflags=0x20 f214=1 A=0x80 B=0x101000"},
        DumpCase{"p { color: Azure }", "kind=1 color=0xfffff0 pflags=0x20 f214=1 A=0x80 B=0x101000"},
        // Twips are truncated: 0.6 of a twip is none.
        DumpCase{"p { font-size: 0.05pt }", "kind=1 size=-1 pflags=0x20 f214=1 A=0x2 B=0x101000"},
        DumpCase{"p { font-size: 0.02pt }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { font-size: 0.03pt }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { margin-top: 3276.75pt }", "kind=1 pflags=0x20 before=32767 f214=1 B=0x101010 | 3(5,3,0;65535)"},
        DumpCase{"p { margin-top: 3276.8pt }", "kind=1 pflags=0x20 before=32767 f214=1 B=0x101010 | 3(5,3,0;65536)"},
        DumpCase{"p { margin-top: 0pt }", "kind=1 pflags=0x20 f214=1 B=0x101010 | 3(5,3,0;0)"},
        DumpCase{"p { margin-top: -0.05pt }", "kind=1 pflags=0x20 f214=1 B=0x101000"},
        DumpCase{"p { text-indent: -1638.4pt }", "kind=1 pflags=0x20 indent=-32768 f214=1 B=0x101008"},
        DumpCase{"p { text-indent: -1638.45pt }", "kind=1 pflags=0x20 indent=-32768 f214=1 B=0x101008"}));

}  // namespace
}  // namespace cssfilter::testing
