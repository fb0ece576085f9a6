// In-process checks of the tool's block reader and builder: damaged blocks of
// both kinds are reported as MalformedBlock and never read outside their
// bytes (run under the sanitizers), and the HostDocumentBlock the tool builds
// has the layout the filter reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "block_builder.h"
#include "block_decoder.h"
#include "host_io.h"
#include "platform/test_controls.h"
#include "text_codec.h"

using namespace cssfilter_cli;

namespace {

Bytes fileBytes(const std::string &name) {
  std::ifstream in(std::string(CSSFILTER_EXAMPLES_DIR) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes importExample(const std::string &name) { return runImport(importText(fileBytes(name))); }

Bytes exampleDocumentBlock() {
  Bytes json = fileBytes("styles.json");
  return documentBlockFromJson(Json::parse(json.begin(), json.end()));
}

// The import's records of a sheet with sub-records, as the host stores them.
Bytes documentBlockWithSubRecords(const std::string &name) {
  Bytes imported = importExample(name);  // the decoded records point into it
  DecodedBlock decoded = decodeStyleBlock(imported);
  std::vector<Bytes> records;
  for (const DecodedRecord &r : decoded.records) records.push_back(hostRecordFromImport(r, true));
  return documentBlock(1000, records);
}

std::uint32_t u32(const Bytes &b, std::size_t at) {
  return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (std::uint32_t{b.at(at + 3)} << 24);
}
std::uint16_t u16(const Bytes &b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

// Decoding either succeeds and prints, or reports a malformed block.
void decodeAndPrint(const Bytes &bytes) {
  try {
    DecodedBlock block = decodeBlock(bytes);
    (void)blockToJson(block).dump();
    (void)blockToTable(block);
  } catch (const MalformedBlock &) {
  }
}

struct Sample {
  const char *what;
  Bytes bytes;
};

// Small blocks with every structure: cell extensions, 20- and 24-byte
// sub-records, several records, both name conventions.
const char kSmallSheet[] =
    "td.n { padding: 2pt; border-bottom: 1pt solid; width: 50%; font-size: 9pt }\n"
    "h1 { margin-top: 6pt; page-break-before: always; color: red }\n"
    "em { display: inline; font-style: italic }\n";

Bytes smallStyleBlock() {
  return runImport(importText(Bytes(kSmallSheet, kSmallSheet + sizeof kSmallSheet - 1)));
}

Bytes smallDocumentBlock() {
  Bytes imported = smallStyleBlock();  // the decoded records point into it
  DecodedBlock decoded = decodeStyleBlock(imported);
  std::vector<Bytes> records;
  for (const DecodedRecord &r : decoded.records) records.push_back(hostRecordFromImport(r, true));
  return documentBlock(1000, records);
}

std::vector<Sample> samples() {
  return {{"small style block", smallStyleBlock()},
          {"small document block", smallDocumentBlock()}};
}

std::vector<Sample> largeSamples() {
  return {{"style block of tables.css", importExample("tables.css")},
          {"style block of report.css", importExample("report.css")},
          {"document block of styles.json", exampleDocumentBlock()},
          {"document block of letter.css", documentBlockWithSubRecords("letter.css")}};
}

}  // namespace

TEST(CliDecoder, EveryTruncationIsMalformed) {
  for (const Sample &s : largeSamples()) {
    ASSERT_NO_THROW(decodeBlock(s.bytes)) << s.what;
    for (std::size_t n = 0; n < s.bytes.size(); ++n) {
      Bytes cut(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(n));
      EXPECT_THROW(decodeBlock(cut), MalformedBlock) << s.what << " cut to " << n << " bytes";
    }
  }
}

TEST(CliDecoder, CorruptedWordsNeverReadOutside) {
  // Large, zero and record-sized lengths, odd values that shift walks.
  const std::uint32_t values[] = {0xFFFFFFFFu, 0, 19, 275, 0x0002FFFFu};
  for (const Sample &s : samples()) {
    for (std::size_t at = 0; at + 4 <= s.bytes.size(); ++at) {
      for (std::uint32_t v : values) {
        Bytes bad = s.bytes;
        for (int k = 0; k < 4; ++k) bad[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
        decodeAndPrint(bad);
      }
    }
  }
}

TEST(CliBuilder, DocumentBlockLayout) {
  Json doc = Json::parse(R"({"version": 1200, "styles": [
      {"name": "Heading 1", "kind": "paragraph", "fontSize": 16, "bold": true,
       "color": "#0080ff", "align": "center", "spaceBefore": 12, "list": {"type": "bullet", "bullet": "square"}},
      {"name": "Strong", "kind": "character", "basedOn": "Heading 1", "italic": true}]})");
  Bytes b = documentBlockFromJson(doc);
  // Header: version, one named section at 14, no fixed-form entries.
  EXPECT_EQ(u16(b, 0), 1200);
  EXPECT_EQ(u16(b, 2), 1);
  EXPECT_EQ(u32(b, 4), 14u);
  EXPECT_EQ(u16(b, 8), 0);
  // Named section: type 2, 6 characters ("Styles") and a zero unit, no data.
  EXPECT_EQ(u32(b, 14), (2u << 16) | 6u);
  EXPECT_EQ(u16(b, 18), u'S');
  EXPECT_EQ(u16(b, 30), 0);
  EXPECT_EQ(u32(b, 32), 0u);
  const std::size_t section = 36;
  EXPECT_EQ(u32(b, section + 4), b.size() - section);  // more than 48
  EXPECT_EQ(u16(b, section + 8) + u16(b, section + 36) + u16(b, section + 38), 34);
  EXPECT_EQ(u16(b, section + 40), 2);
  // First record: the host's name convention (terminator counted).
  const std::size_t r = section + 42;
  EXPECT_EQ(u16(b, r + 246), 20);  // "Heading 1" and its zero unit
  EXPECT_EQ(u32(b, r), 274u + 20u);
  EXPECT_EQ(u16(b, r + 274), u'H');
  EXPECT_EQ(u16(b, r + 274 + 18), 0);
  EXPECT_EQ(u16(b, r + 4), 1);
  EXPECT_EQ(static_cast<std::int16_t>(u16(b, r + 10)), -320);
  EXPECT_EQ(u16(b, r + 18), 700);
  EXPECT_EQ(u32(b, r + 142), 0x00FF8000u);  // COLORREF 0x00bbggrr
  EXPECT_EQ(u32(b, r + 146), 0x50000000u);
  EXPECT_EQ(u16(b, r + 150), 2u << 14);
  EXPECT_EQ(u16(b, r + 158), 240);
  EXPECT_EQ(u16(b, r + 212), 2);
  EXPECT_EQ(b.at(r + 225), 0x7F);
  EXPECT_EQ(u32(b, r + 248), (1u << 1) | (1u << 2) | (1u << 7));
  EXPECT_EQ(u32(b, r + 252) & ((1u << 0) | (1u << 4) | (1u << 11) | (1u << 16)),
            (1u << 0) | (1u << 4) | (1u << 11) | (1u << 16));
  // Second record follows by length; basedOn by name is the record number.
  const std::size_t r2 = r + u32(b, r);
  EXPECT_EQ(u16(b, r2 + 4), 2);
  EXPECT_EQ(u16(b, r2 + 8), 1);
  EXPECT_EQ(u16(b, r2 + 212), 1);  // no list
  EXPECT_EQ(u32(b, r2 + 248), 1u << 3);
  EXPECT_EQ(r2 + u32(b, r2), b.size());
}

// A record the import wrote becomes the host's form: terminator added and
// counted in both lengths, sub-records kept after the name.
TEST(CliBuilder, HostRecordFromImport) {
  Bytes block = runImport(importText(Bytes{'t', 'd', '{', 'p', 'a', 'd', 'd', 'i', 'n', 'g', ':', '4', 'p', 't', '}', 0}));
  DecodedBlock decoded = decodeStyleBlock(block);
  ASSERT_EQ(decoded.records.size(), 1u);
  const DecodedRecord &imported = decoded.records[0];
  Bytes host = hostRecordFromImport(imported, false);
  ASSERT_EQ(host.size(), imported.raw.size() + 2);
  EXPECT_EQ(u32(host, 0), host.size());
  EXPECT_EQ(u16(host, 246), 6);
  EXPECT_EQ(u16(host, 274), u't');
  EXPECT_EQ(u16(host, 278), 0);
  EXPECT_EQ(u32(host, 280), 52u);  // the display sub-record with its cell extension
  EXPECT_EQ(u16(host, 212), 0);    // passed through
  EXPECT_EQ(u16(hostRecordFromImport(imported, true), 212), 1);
  DecodedRecord again = decodeRecord(ByteReader(host, "record"), NameConvention::Host);
  EXPECT_EQ(again.name, "td");
  ASSERT_EQ(again.subRecords.size(), 1u);
  EXPECT_EQ(again.subRecords[0].name, "display");
}

// What the import is handed for each kind of file: UTF-8 is recognised only
// when it is well-formed, and then arrives as UTF-16LE with a mark.
TEST(ImportText, EncodingIsRecognisedOnlyForWellFormedUtf8) {
  struct Case {
    const char *bytes;
    bool utf8;
  };
  const Case cases[] = {
      {"p { color: red }", false},        // ASCII: handed over as it is
      {"\xEF\xBB\xBFp {}", true},         // a UTF-8 mark, even before ASCII
      {".\xC3\xBC {}", true},             // two-byte sequence
      {".\xE2\x82\xAC {}", true},         // three-byte sequence (the euro sign)
      {".\xF0\x9F\x98\x80 {}", true},     // four-byte sequence
      {".caf\xE9 {}", false},             // Windows-1252 e acute
      {".\xC0\xAF {}", false},            // overlong "/"
      {".\xED\xA0\x80 {}", false},        // an encoded surrogate
      {".\xF4\x90\x80\x80 {}", false},    // past U+10FFFF
      {".\xE2\x82 {}", false},            // cut short
      {".\xEF\xBF\xBD {}", true},         // a real U+FFFD
  };
  for (const Case &c : cases) {
    std::string in = c.bytes;
    Bytes text = importText(Bytes(in.begin(), in.end()));
    SCOPED_TRACE(in);
    if (c.utf8) {
      ASSERT_GE(text.size(), 4u);
      EXPECT_EQ(text[0], 0xFF);
      EXPECT_EQ(text[1], 0xFE);
      EXPECT_EQ(text.size() % 2, 0u);
      EXPECT_EQ(text[text.size() - 1], 0);
      EXPECT_EQ(text[text.size() - 2], 0);
    } else {
      ASSERT_GE(text.size(), in.size());
      EXPECT_EQ(std::string(text.begin(), text.begin() + in.size()), in);
      EXPECT_EQ(text[in.size()], 0);
    }
  }
  // A UTF-8 mark is dropped, not handed over as a character; the
  // four-byte character becomes a surrogate pair.
  std::string marked = "\xEF\xBB\xBF.\xF0\x9F\x98\x80";
  Bytes text = importText(Bytes(marked.begin(), marked.end()));
  EXPECT_EQ(text, (Bytes{0xFF, 0xFE, '.', 0, 0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
}

// A status other than 0 reaches the tool's message by name and number (the
// tool prefixes the file).  Out of memory needs the test build's memory
// failures, which the installed tool does not have, so it is checked here.
TEST(CliHostCalls, FailedImportNamesItsStatus) {
  struct Restore {
    ~Restore() { cssfilter_fail_global_memory_after(-1); }
  } restore;
  cssfilter_fail_global_memory_after(0);
  try {
    smallStyleBlock();
    FAIL() << "the import succeeded without memory";
  } catch (const FilterFailure &failure) {
    EXPECT_STREQ(failure.what(), "import failed: out of memory (3)");
    EXPECT_EQ(failure.status, 3);
  }
}

// ---- The ends of the ranges ------------------------------------------------

namespace {

// The first record's bytes of the block built from one style, or the
// builder's refusal.
struct BuiltStyle {
  bool refused = false;
  Bytes record;
};

BuiltStyle buildStyle(const std::string &fields) {
  BuiltStyle out;
  try {
    Bytes b = documentBlockFromJson(Json::parse("[{\"name\": \"s\", " + fields + "}]"));
    const std::size_t r = 36 + 42;
    out.record.assign(b.begin() + static_cast<std::ptrdiff_t>(r), b.end());
  } catch (const StyleListError &) {
    out.refused = true;
  }
  return out;
}

}  // namespace

// A colour is "#" and exactly six hexadecimal digits, or a number that fits
// 32 bits; nothing that a looser number reader would take half of.
TEST(CliBuilder, ColoursAtTheEndsOfTheirForms) {
  struct Case {
    const char *json;
    bool accepted;
    std::uint32_t colorref;
  };
  const Case cases[] = {
      {R"("#000000")", true, 0x000000},    {R"("#FFFFFF")", true, 0xFFFFFF},
      {R"("#aBcDeF")", true, 0xEFCDAB},    {R"("#0080ff")", true, 0xFF8000},
      {R"(0)", true, 0},                   {R"(4294967295)", true, 0xFFFFFFFF},
      {R"("#fffff")", false, 0},           {R"("#fffffff")", false, 0},
      {R"("ffffff#")", false, 0},          {R"("#f\nf00001")", false, 0},
      {R"("#f\nf000")", false, 0},         {R"("# fffff")", false, 0},
      {R"("#-fffff")", false, 0},          {R"("#+fffff")", false, 0},
      {R"("#0x1234")", false, 0},          {R"("#ffffg0")", false, 0},
      {R"("")", false, 0},                 {R"("#")", false, 0},
      {R"(-1)", false, 0},                 {R"(4294967296)", false, 0},
      {R"(1.5)", false, 0},                {R"(true)", false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.json);
    const BuiltStyle s = buildStyle(std::string("\"color\": ") + c.json);
    ASSERT_EQ(!s.refused, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(u32(s.record, 142), c.colorref);
    }
  }
  EXPECT_EQ(u32(buildStyle(R"("color": null)").record, 142), 0x40000000u);  // no text colour
}

// Widow control is 2, 3 or 4 lines, 0 (or null) for none; the numbers next
// to them are refused, not taken as the nearest.
TEST(CliBuilder, WidowControlAndOtherLimits) {
  struct Case {
    const char *fields;
    std::size_t offset;  // the 16-bit word to read
    int expected;        // -1: refused
  };
  const Case cases[] = {
      {R"("widowControl": 0)", 150, 0},          {R"("widowControl": null)", 150, 0},
      {R"("widowControl": 1)", 150, -1},         {R"("widowControl": 2)", 150, 0x20},
      {R"("widowControl": 3)", 150, 0x40},       {R"("widowControl": 4)", 150, 0x80},
      {R"("widowControl": 5)", 150, -1},         {R"("widowControl": -2)", 150, -1},
      {R"("widowControl": [2, 4])", 150, 0xA0},  {R"("widowControl": [4, 5])", 150, -1},
      {R"("widowControl": 2.0)", 150, -1},
      {R"("fontWeight": 700)", 18, 700},         {R"("fontWeight": 701)", 18, 701},
      {R"("fontWeight": 32767)", 18, 32767},     {R"("fontWeight": 32768)", 18, -1},
      {R"("fontWeight": -32768)", 18, 0x8000},   {R"("fontWeight": -32769)", 18, -1},
      {R"("bold": true)", 18, 700},              {R"("bold": false)", 18, 400},
      {R"("lineSpacing": {"percent": 0})", 162, 0},
      {R"("lineSpacing": {"percent": 32767})", 162, 32767},
      {R"("lineSpacing": {"percent": 32768})", 162, -1},
      {R"("lineSpacing": {"points": 0})", 162, 0x8000},
      {R"("lineSpacing": {"points": 1638.35})", 162, 0xFFFF},
      {R"("lineSpacing": {"points": 1638.4})", 162, -1},
      {R"("lineSpacing": {"points": -0.05})", 162, -1},
      {R"("lineSpacing": {"points": 1, "percent": 1})", 162, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fields);
    const BuiltStyle s = buildStyle(c.fields);
    ASSERT_EQ(s.refused, c.expected < 0);
    if (c.expected < 0) continue;
    const int word = u16(s.record, c.offset);
    EXPECT_EQ(c.offset == 150 ? word & 0xE0 : word, c.expected);
  }
}

// A face is cut to the field (31 bytes and a terminator in the ANSI field,
// 31 units and a terminator in the UTF-16 one) and never runs into the next
// field.
TEST(CliBuilder, FacesAtTheEndOfTheirFields) {
  for (std::size_t length : {31u, 32u, 33u, 40u}) {
    SCOPED_TRACE(length);
    const std::string face(length, 'F');
    const BuiltStyle s = buildStyle("\"face\": \"" + face + "\", \"color\": 0");
    ASSERT_FALSE(s.refused);
    std::string ansi;
    for (std::size_t i = 28; i < 28 + 32 && s.record.at(i) != 0; ++i) ansi += static_cast<char>(s.record[i]);
    std::string wide;
    for (std::size_t i = 76; i < 76 + 64 && u16(s.record, i) != 0; i += 2) wide += static_cast<char>(u16(s.record, i));
    EXPECT_EQ(ansi, face.substr(0, std::min<std::size_t>(length, 32)));
    EXPECT_EQ(wide, face.substr(0, std::min<std::size_t>(length, 32)));
    EXPECT_EQ(u32(s.record, 142), 0u);  // the field after the face is its own
  }
}

// UTF-16, UTF-8 and Windows-1252 at the ends of their ranges: the largest
// one-, two- and three-byte characters, the first and last four-byte ones,
// surrogates alone, in the wrong order and at the end, overlong and cut
// sequences, values past U+10FFFF.
TEST(TextCodec, RangeEnds) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::u16string, std::string> toUtf8[] = {
      {u"\u007F", "\x7F"},
      {u"\u0080", "\xC2\x80"},
      {u"\u07FF", "\xDF\xBF"},
      {u"\u0800", "\xE0\xA0\x80"},
      {u"\uD7FF", "\xED\x9F\xBF"},
      {u"\uE000", "\xEE\x80\x80"},
      {u"\uFFFF", "\xEF\xBF\xBF"},
      {std::u16string{0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
      {std::u16string{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {std::u16string{0xD800}, fffd},
      {std::u16string{0xDC00}, fffd},
      {std::u16string{'a', 0xDBFF}, "a" + fffd},
      {std::u16string{0xDC00, 0xD800}, fffd + fffd},
      {std::u16string{0xD800, 0xD800, 0xDC00}, fffd + "\xF0\x90\x80\x80"},
      {std::u16string{0xD800, 'x'}, fffd + "x"},
  };
  for (const auto &[units, utf8] : toUtf8) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(utf16ToUtf8(units), utf8);
  }

  const std::u16string r(1, u'\uFFFD');
  const std::pair<std::string, std::u16string> toUtf16[] = {
      {"\xDF\xBF", u"\u07FF"},
      {"\xE0\xA0\x80", u"\u0800"},
      {"\xEF\xBF\xBF", u"\uFFFF"},
      {"\xF0\x90\x80\x80", std::u16string{0xD800, 0xDC00}},
      {"\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},
      // Every byte of a malformed sequence is one U+FFFD: past U+10FFFF,
      // overlong forms, encoded surrogates.
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"\xF0\x8F\xBF\xBF", r + r + r + r},
      {"\xE0\x9F\xBF", r + r + r},
      {"\xC1\xBF", r + r},
      {"\xED\xA0\x80", r + r + r},
      {"\xED\xBF\xBF" "a", r + r + r + u"a"},
      {"\x80", r},                  // a continuation byte alone
      {"\xF8\x88\x80\x80\x80", r + r + r + r + r},
      {"\xC3", r},                  // cut at the end
      {"\xE2\x82", r + r},
      {"\xF0\x9F\x98", r + r + r},
      {"\xF0\x9F\x98x", r + r + r + u"x"},
  };
  for (const auto &[utf8, units] : toUtf16) {
    SCOPED_TRACE(utf8);
    EXPECT_EQ(utf8ToUtf16(utf8), units);
  }

  // A single code point: a lone surrogate (what an unpaired unit of a
  // UTF-16 sheet is reported as) and one past U+10FFFF have no UTF-8 form.
  const std::pair<char32_t, std::string> codePoints[] = {
      {0xD7FF, "\xED\x9F\xBF"}, {0xD800, fffd}, {0xDBDB, fffd},     {0xDFFF, fffd},
      {0xE000, "\xEE\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}, {0x110000, fffd},
  };
  for (const auto &[c, utf8] : codePoints) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(utf8Of(c), utf8);
  }

  EXPECT_EQ(utf8ToAnsi("\xE2\x82\xAC\xC3\xA9\xC2\x81\xC5\xB8"), "\x80\xE9\x81\x9F");
  EXPECT_EQ(utf8ToAnsi("\xF0\x90\x80\x80|\xED\xA0\x80|\xE2\x82"), "?|???|??");
  EXPECT_EQ(ansiToUtf8("\x80\x81\x9F\xFF\x7F"), "\xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xBF\x7F");
  EXPECT_EQ(displayWidth("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
}

// A UTF-16 file of odd length keeps its last byte as the low byte of a unit
// and is still terminated by a whole zero unit, in both byte orders.
TEST(ImportText, OddLengthUtf16IsTerminatedByAWholeUnit) {
  EXPECT_EQ(importText(Bytes{0xFF, 0xFE, 'a', 0, 'b'}), (Bytes{0xFF, 0xFE, 'a', 0, 'b', 0, 0, 0}));
  EXPECT_EQ(importText(Bytes{0xFE, 0xFF, 0, 'a', 0}), (Bytes{0xFE, 0xFF, 0, 'a', 0, 0, 0, 0}));
  EXPECT_EQ(importText(Bytes{0xFF, 0xFE}), (Bytes{0xFF, 0xFE, 0, 0}));
  // The import reads the odd file's text up to that unit.
  const Bytes block = runImport(importText(Bytes{0xFF, 0xFE, 'p', 0, '{', 0, 'c', 0, 'o', 0, 'l', 0, 'o', 0,
                                                 'r', 0, ':', 0, 'r', 0, 'e', 0, 'd', 0, '}'}));
  EXPECT_EQ(decodeStyleBlock(block).records.size(), 1u);
}

// A weight is shown as "bold" only where it is exactly 700 or 400; any
// other, 701 and 699 among them, as its number.
TEST(CliDecoder, WeightsNextToBoldComeBackAsNumbers) {
  const std::pair<const char *, const char *> cases[] = {
      {R"("fontWeight": 700)", R"("bold":true)"},  {R"("fontWeight": 400)", R"("bold":false)"},
      {R"("fontWeight": 701)", R"("fontWeight":701)"}, {R"("fontWeight": 699)", R"("fontWeight":699)"},
      {R"("fontWeight": 401)", R"("fontWeight":401)"}, {R"("fontWeight": -700)", R"("fontWeight":-700)"},
  };
  for (const auto &[field, shown] : cases) {
    SCOPED_TRACE(field);
    const Bytes b = documentBlockFromJson(Json::parse(std::string("[{\"name\": \"s\", ") + field + "}]"));
    const std::string json = blockToJson(decodeBlock(b)).at("styles").at(0).dump();
    EXPECT_NE(json.find(shown), std::string::npos) << json;
  }
}

// What the builder writes for each widow control, the decoder shows again.
TEST(CliDecoder, WidowControlComesBackAsWritten) {
  for (const char *value : {"0", "2", "3", "4", "[2, 3]", "[3, 4]"}) {
    SCOPED_TRACE(value);
    const Json written = Json::parse(value);
    const Bytes b = documentBlockFromJson(Json::parse(std::string("[{\"name\": \"s\", \"widowControl\": ") + value + "}]"));
    const Json shown = blockToJson(decodeBlock(b));
    const Json &style = shown.at("styles").at(0);
    ASSERT_TRUE(style.contains("widowControl")) << style.dump();
    EXPECT_EQ(style.at("widowControl"), written);
  }
}
