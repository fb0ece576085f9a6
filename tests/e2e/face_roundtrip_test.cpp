// Font faces that hold CSS structure survive export and import unchanged
// (issue 11): the export escapes them, the import decodes them, and no
// face can end a declaration, a rule or open a comment on the way back.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/export_run.h"
#include "support/import_run.h"
#include "support/style_block_reader.h"
#include "support/test_names.h"

namespace cssfilter::testing {
namespace {

StyleBlockView importText(const std::string& css) { return importStyleText(css); }

// Character styles: a bold one before the face and an italic one after it,
// whose records show any declaration a face injects or a comment swallows.
RecordBuilder before() { return RecordBuilder(u"Before", 2).charFlags(0x4).i16(18, 700); }
RecordBuilder after() { return RecordBuilder(u"After", 2).charFlags(0x8).u8(20, 1); }

struct HostileFace {
  const char* what;
  std::string face;  // ANSI bytes, at most 32
};

void PrintTo(const HostileFace& c, std::ostream* os) { *os << c.what; }

class FaceRoundTrip : public ::testing::TestWithParam<HostileFace> {};

TEST_P(FaceRoundTrip, ExportThenImportGivesTheSameFaceAndRecords) {
  const HostileFace& c = GetParam();
  ASSERT_LE(c.face.size(), 32u);
  const Exported exported = exportToMemory(
      DocumentBuilder().add(before()).add(RecordBuilder(u"Face", 2).charFlags(0x1).face(c.face)).add(after()).bytes());
  ASSERT_EQ(0, exported.status) << c.what;

  const StyleBlockView back = importText(exported.text);
  ASSERT_EQ(3u, back.records.size()) << c.what << ":\n" << exported.text;
  EXPECT_EQ("Before", back.records[0].asciiName());
  EXPECT_EQ("Face", back.records[1].asciiName());
  EXPECT_EQ("After", back.records[2].asciiName());

  const StyleRecordView& face = back.records[1];
  std::string stored;
  for (std::size_t i = 28; i < 28 + 32 && face.u8(i) != 0; ++i) stored += static_cast<char>(face.u8(i));
  EXPECT_EQ(c.face, stored) << c.what << ":\n" << exported.text;
  EXPECT_EQ(0x1u, face.charFlags()) << c.what << ": only the face";

  // The neighbours are what they are without the face between them.
  const StyleBlockView plain = importText(exportToMemory(DocumentBuilder().add(before()).add(after()).bytes()).text);
  ASSERT_EQ(2u, plain.records.size());
  EXPECT_EQ(dumpRecord(plain.records[0]), dumpRecord(back.records[0])) << c.what;
  EXPECT_EQ(dumpRecord(plain.records[1]), dumpRecord(back.records[2])) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Faces, FaceRoundTrip,
    ::testing::Values(HostileFace{"rule injection", "A}p{font-weight:bold}"},
                      HostileFace{"declaration injection", "A';font-weight:bold;x:'"},
                      HostileFace{"comment opener", "A/*"},
                      HostileFace{"comment closer", "B*/C"},
                      HostileFace{"single quote", "Bob's Font"},
                      HostileFace{"double quotes", "Say \"Hi\""},
                      HostileFace{"backslash", "Back\\slash"},
                      HostileFace{"trailing backslash", "Trail\\"},
                      HostileFace{"text that reads as an escape", "A\\3b B\\7d"},
                      HostileFace{"semicolon", "A;B"},
                      HostileFace{"comma", "Comma, Face"},
                      HostileFace{"underscore", "Under_score"},
                      HostileFace{"braces", "{Braces}"},
                      HostileFace{"markup comment", "<!--Old-->"},
                      HostileFace{"at-rule, colon, hash, bang", "@import a:b #c !important"},
                      HostileFace{"parentheses", "url(x)"},
                      HostileFace{"tab and line break", "Tab\tLine\nBreak"},
                      HostileFace{"other control characters", "\x01" "Ctl\x1f\x7f"},
                      HostileFace{"code page letters", "\xFF\xE9t\xE9 \x80"},
                      HostileFace{"32 closing braces", std::string(32, '}')}),
    testing_names::ByWhat());

}  // namespace
}  // namespace cssfilter::testing
