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
