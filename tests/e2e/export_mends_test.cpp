// What the exported text states and what a failed export leaves behind
// (issue 11): a derived paragraph style states its own values, a failed
// file-mode export leaves the file as it was, thin borders stay visible,
// font sizes are never negative and a name that is empty before its first
// zero gives no rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/export_run.h"
#include "support/host_file.h"
#include "support/test_names.h"

#if !defined(_WIN32)
#include <sys/resource.h>

#include <csignal>

#include "platform/test_controls.h"
#endif

namespace cssfilter::testing {
namespace {

const std::string kStrong = "Strong {\r\n\tdisplay: inline;\r\n\tfont-weight: bold;\r\n}\r\n";
RecordBuilder strong() { return RecordBuilder(u"Strong", 2).charFlags(0x4).i16(18, 700); }

// The declarations of the first rule for `selector`, from its "{" to its "}".
std::string ruleBody(const std::string& text, const std::string& selector) {
  const std::string head = selector + " {";
  const std::size_t start = text.find(head);
  if (start == std::string::npos) return "(no rule " + selector + ")";
  const std::size_t end = text.find("\r\n}\r\n", start);
  return text.substr(start + head.size(), end - start - head.size());
}

// ---- Based-on paragraph styles ----------------------------------------------

struct SharedField {
  const char* what;
  std::function<RecordBuilder(RecordBuilder)> set;  // the field, as base and derived both hold it
  std::vector<std::string> stated;                 // lines the derived rules must hold
  std::vector<std::string> absent;                 // lines (or line starts) they must not hold
};

void PrintTo(const SharedField& c, std::ostream* os) { *os << c.what; }

class DerivedParagraph : public ::testing::TestWithParam<SharedField> {};

// Base, derived and derived-of-derived share one field and nothing else.
// Apart from the size, face, weight and background (which are left out when
// shared), each derived rule says exactly what the base's rule says: the
// text never claims a colour, alignment, margin or list the style lacks.
TEST_P(DerivedParagraph, StatesTheSharedValue) {
  const SharedField& c = GetParam();
  const ByteVector bytes = DocumentBuilder()
                               .add(RecordBuilder(u"[Normal]", 1))
                               .add(c.set(RecordBuilder(u"Base", 1)))
                               .add(c.set(RecordBuilder(u"Derived", 1).basedOn(2)))
                               .add(c.set(RecordBuilder(u"Grandchild", 1).basedOn(3)))
                               .bytes();
  const Exported run = exportToMemory(bytes);
  ASSERT_EQ(0, run.status) << c.what;
  EXPECT_EQ(bytes, run.blockAfter) << c.what << ": the host's block must not change";

  const std::string base = ruleBody(run.text, "Base");
  const std::string derived = ruleBody(run.text, "Derived");
  for (const std::string& line : c.stated) {
    EXPECT_NE(std::string::npos, base.find("\r\n\t" + line + ";")) << c.what << ": " << base;
    EXPECT_NE(std::string::npos, derived.find("\r\n\t" + line + ";")) << c.what << ": " << derived;
  }
  for (const std::string& line : c.absent) {
    EXPECT_EQ(std::string::npos, derived.find("\r\n\t" + line)) << c.what << ": " << derived;
  }
  if (c.absent.empty()) {
    EXPECT_EQ(base, derived) << c.what;
    EXPECT_EQ(base, ruleBody(run.text, "Grandchild")) << c.what;
  }
}

RecordBuilder flags(RecordBuilder r, std::uint16_t word) { return r.u16(150, word); }

INSTANTIATE_TEST_SUITE_P(
    Fields, DerivedParagraph,
    ::testing::Values(
        SharedField{"text colour", [](RecordBuilder r) { return r.u32(142, 0x0000FF); }, {"color: #FF0000"}, {}},
        SharedField{"no text colour", [](RecordBuilder r) { return r.u32(142, 0x40000000); }, {}, {}},
        SharedField{"italic", [](RecordBuilder r) { return r.u8(20, 1); }, {"font-style: italic"}, {}},
        SharedField{"underline", [](RecordBuilder r) { return r.u8(21, 1); }, {"text-decoration: underline "}, {}},
        SharedField{"strike-through", [](RecordBuilder r) { return r.u8(22, 1); },
                    {"text-decoration: line-through"}, {}},
        SharedField{"centred", [](RecordBuilder r) { return flags(r, 2u << 14); }, {"text-align: center"}, {}},
        SharedField{"right-aligned", [](RecordBuilder r) { return flags(r, 1u << 14); }, {"text-align: right"}, {}},
        SharedField{"justified", [](RecordBuilder r) { return flags(r, 3u << 14); }, {"text-align: justify"}, {}},
        SharedField{"keep together", [](RecordBuilder r) { return flags(r, 0x01); }, {"page-break-inside: avoid"}, {}},
        SharedField{"keep with next", [](RecordBuilder r) { return flags(r, 0x08); }, {"page-break-after: avoid"}, {}},
        SharedField{"page break before", [](RecordBuilder r) { return flags(r, 0x10); },
                    {"page-break-before: always"}, {}},
        SharedField{"two-line widow control", [](RecordBuilder r) { return flags(r, 0x20); },
                    {"widows: 2", "orphans: 2"}, {}},
        SharedField{"three-line widow control", [](RecordBuilder r) { return flags(r, 0x40); },
                    {"widows: 3", "orphans: 3"}, {}},
        SharedField{"four-line widow control", [](RecordBuilder r) { return flags(r, 0x80); },
                    {"widows: 4", "orphans: 4"}, {}},
        SharedField{"left indent", [](RecordBuilder r) { return r.i16(152, 720); }, {"margin: 0pt 0pt 0pt 36pt"}, {}},
        SharedField{"right indent", [](RecordBuilder r) { return r.i16(154, 360); }, {"margin: 0pt 18pt 0pt 0pt"}, {}},
        SharedField{"space before", [](RecordBuilder r) { return r.i16(158, 240); }, {"margin: 12pt 0pt 0pt 0pt"}, {}},
        SharedField{"space after", [](RecordBuilder r) { return r.i16(160, -65); }, {"margin: 0pt 0pt -3.25pt 0pt"}, {}},
        SharedField{"percent line spacing", [](RecordBuilder r) { return r.u16(162, 150); }, {"line-height: 150%"}, {}},
        SharedField{"exact line spacing", [](RecordBuilder r) { return r.u16(162, 0x8000 | 240); },
                    {"line-height: 12pt"}, {}},
        SharedField{"border",
                    [](RecordBuilder r) { return r.u16(164, 0x4F).u16(166, 30).u16(168, 40); },
                    {"display: block", "border-color: black", "border-style: double", "border-width: 1.5pt",
                     "padding: 2pt"},
                    {}},
        SharedField{"numbered list, hanging indent",
                    [](RecordBuilder r) { return r.u16(212, 3).i16(156, -360); },
                    {"list-style-type: decimal", "list-style-position: outside"}, {}},
        SharedField{"circle bullets", [](RecordBuilder r) { return r.u16(212, 2).u8(225, 0x6F); },
                    {"list-style-type: circle", "list-style-position: inside"}, {}},
        // Shared values that the derived rule may leave out, and does.
        SharedField{"face", [](RecordBuilder r) { return r.face("Arial"); }, {}, {"font-family:"}},
        SharedField{"font size", [](RecordBuilder r) { return r.i16(10, -240); }, {}, {"font-size:"}},
        SharedField{"weight", [](RecordBuilder r) { return r.i16(18, 700); }, {}, {"font-weight:"}},
        SharedField{"background", [](RecordBuilder r) { return r.u32(146, 0x00FF00); }, {}, {"background-color:"}}),
    testing_names::ByWhat());

// A derived style that differs from its base states its own values, and a
// line spacing of 100 says nothing.
TEST(DerivedParagraph, DifferentValuesAndNormalSpacing) {
  const Exported run = exportToMemory(DocumentBuilder()
                                          .add(RecordBuilder(u"[Normal]", 1))
                                          .add(RecordBuilder(u"Base", 1).u32(142, 0x0000FF).u16(162, 100))
                                          .add(RecordBuilder(u"Derived", 1).basedOn(2).u32(142, 0xFF0000).u16(162, 100))
                                          .bytes());
  ASSERT_EQ(0, run.status);
  EXPECT_EQ("\r\n\ttext-align: left;\r\n\twidows: 1;\r\n\torphans: 1;\r\n\tmargin: 0pt 0pt 0pt 0pt;\r\n"
            "\tfont-style: normal;\r\n\tcolor: #0000FF;",
            ruleBody(run.text, "Derived"));
}

// ---- A failed file-mode export leaves the file alone ---------------------------

const std::string kFileBefore = "0123456789";

struct FailingBlock {
  const char* what;
  ByteVector bytes;
  std::int16_t status;
};

std::vector<FailingBlock> failingBlocks() {
  ByteVector pastTheEnd = DocumentBuilder().add(strong()).add(strong()).bytes();
  pastTheEnd.resize(pastTheEnd.size() - 10);  // the second record runs past the block
  return {
      {"named section of type 3", DocumentBuilder().sectionTag(0, (3u << 16) | 7u).add(strong()).bytes(),
       CSSFILTER_BAD_INPUT},
      {"record past the block", pastTheEnd, CSSFILTER_BAD_INPUT},
      {"more records counted than present", DocumentBuilder().add(strong()).recordCountField(9).bytes(),
       CSSFILTER_BAD_INPUT},
      {"version too new", DocumentBuilder().version(1501).add(strong()).bytes(), CSSFILTER_VERSION_TOO_NEW},
      {"version too old", DocumentBuilder().version(899).add(strong()).bytes(), CSSFILTER_BAD_INPUT},
  };
}

TEST(FileModeFailure, LeavesTheFileAsItWas) {
  for (const FailingBlock& c : failingBlocks()) {
    HostFile file;
    file.write(kFileBefore);
    file.seek(3);
    const Exported run = exportToFile(c.bytes, file);
    EXPECT_EQ(c.status, run.status) << c.what;
    EXPECT_EQ(kFileBefore, run.text) << c.what << ": bytes and length unchanged";
    EXPECT_EQ(0xDEADBEEFu, run.length) << c.what;
    EXPECT_EQ(c.bytes, run.blockAfter) << c.what;
  }
}

// The same file and position with a good block: cut there, then the text
// (none when there are no styles).
TEST(FileModeFailure, SuccessCutsAtThePositionAndWrites) {
  const std::pair<ByteVector, std::string> cases[] = {
      {DocumentBuilder().add(strong()).bytes(), kStrong},
      {DocumentBuilder().bytes(), ""},
      // No name fails the export.
      {DocumentBuilder().add(strong()).add(RecordBuilder(u"A/B", 2).charFlags(0x8)).bytes(),
       kStrong + "A\\2f B {\r\n\tdisplay: inline;\r\n\tfont-style: normal;\r\n}\r\n"},
  };
  for (const auto& [bytes, text] : cases) {
    HostFile file;
    file.write(kFileBefore);
    file.seek(3);
    const Exported run = exportToFile(bytes, file);
    ASSERT_EQ(0, run.status);
    EXPECT_EQ("012" + text, run.text);
    EXPECT_EQ(text.size(), run.length);
  }
}

#if !defined(_WIN32)
// Every global-memory step of a file-mode export failing in turn: each
// failure leaves the file untouched; the run that succeeds cuts and writes.
TEST(FileModeFailure, EveryMemoryStepCanFail) {
  DocumentBuilder document;
  for (int i = 0; i < 400; ++i) document.add(strong());
  const ByteVector bytes = document.bytes();
  HGLOBAL block = toGlobal(bytes);
  int failures = 0;
  for (int n = 0;; ++n) {
    HostFile file;
    file.write(kFileBefore);
    file.seek(3);
    std::uint32_t length = 7;
    cssfilter_fail_global_memory_after(n);
    const std::int16_t status = QM_Export(block, file.handle(), nullptr, nullptr, &length);
    cssfilter_fail_global_memory_after(-1);
    if (status == 0) {
      std::string expected = "012";
      for (int i = 0; i < 400; ++i) expected += kStrong;
      EXPECT_EQ(expected, file.contents());
      break;
    }
    ++failures;
    EXPECT_EQ(kFileBefore, file.contents()) << "step " << n;
    EXPECT_EQ(7u, length) << "step " << n;
    ASSERT_LT(n, 100);
  }
  EXPECT_GE(failures, 1) << "locking the host block is a step";
  EXPECT_EQ(bytes, fromGlobal(block));
  GlobalFree(block);
}
// A write that fails once the file has been cut still fails the export
// (status 5); the file then holds the cut content and the batches that went
// out before.  The failure comes from a file-size limit.
TEST(FileModeFailure, AFailedWriteIsOutputFailed) {
  DocumentBuilder document;
  for (int i = 0; i < 1000; ++i) document.add(strong());  // 51,000 bytes of text
  std::string text;
  for (int i = 0; i < 1000; ++i) text += kStrong;
  HostFile file;
  file.write(kFileBefore);
  file.seek(3);

  rlimit previous{};
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &previous));
  rlimit limited = previous;
  limited.rlim_cur = 20000;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
  void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  const Exported run = exportToFile(document.bytes(), file);
  std::signal(SIGXFSZ, handler);
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &previous));

  EXPECT_EQ(CSSFILTER_OUTPUT_FAILED, run.status);
  EXPECT_EQ(0xDEADBEEFu, run.length);
  ASSERT_GE(run.text.size(), 3u + 6000u) << "the first batches went out";
  ASSERT_LE(run.text.size(), 20000u);
  EXPECT_EQ("012" + text.substr(0, run.text.size() - 3), run.text);
}
#endif

// ---- Border widths -----------------------------------------------------------------

// A border width is written in points, exactly: the import reads it back as
// the same number of twips, and a thin border is never 0 wide.
TEST(BorderWidths, AreExactPoints) {
  DocumentBuilder document;
  auto styleName = [](int width) { return std::string("W").append(std::to_string(width)); };
  for (int width = 0; width <= 20; ++width) {
    const std::string name = styleName(width);
    document.add(RecordBuilder(std::u16string(name.begin(), name.end()), 1)
                     .u16(164, 0x2F)
                     .u16(166, static_cast<std::uint16_t>(width)));
  }
  const Exported run = exportToMemory(document.bytes());
  ASSERT_EQ(0, run.status);
  for (int width = 0; width <= 20; ++width) {
    char points[16];
    std::snprintf(points, sizeof points, "%g", width / 20.0);
    const std::string body = ruleBody(run.text, styleName(width));
    EXPECT_NE(std::string::npos, body.find(std::string("\r\n\tborder-width: ") + points + "pt;"))
        << width << " twips: " << body;
  }
}

// ---- Font sizes -----------------------------------------------------------------------

// A positive stored size (the host's cell height) is the same size as its
// negative counterpart, in paragraph and character styles alike.
TEST(FontSize, PositiveAndNegativeStoredSizesGiveTheSamePoints) {
  const struct {
    std::int16_t stored;
    const char* points;
  } cases[] = {{-240, "12pt"}, {240, "12pt"},   {-230, "11.5pt"},     {230, "11.5pt"},
               {1, "0.05pt"},  {-1, "0.05pt"},  {32767, "1638.35pt"}, {-32768, "1638.4pt"}};
  for (const auto& c : cases) {
    const Exported run = exportToMemory(DocumentBuilder()
                                            .add(RecordBuilder(u"P", 1).i16(10, c.stored))
                                            .add(RecordBuilder(u"C", 2).charFlags(0x2).i16(10, c.stored))
                                            .bytes());
    ASSERT_EQ(0, run.status) << c.stored;
    const std::string line = std::string("\r\n\tfont-size: ") + c.points + ";";
    EXPECT_NE(std::string::npos, ruleBody(run.text, "P").find(line)) << c.stored << ": " << run.text;
    EXPECT_EQ("\r\n\tdisplay: inline;" + line, ruleBody(run.text, "C")) << c.stored;
  }
}

// ---- Names -------------------------------------------------------------------------------

// A name whose first code unit is 0 is empty, whatever its length says and
// whatever follows the zero: no rule, and no " {" without a selector.
TEST(StyleNames, NothingBeforeTheFirstZeroIsAnEmptyName) {
  const ByteVector bytes =
      DocumentBuilder()
          .add(RecordBuilder(u"", 1).rawName({0, 0, 'A', 0, 0, 0}, 6))
          .add(RecordBuilder(u"", 2).charFlags(0x8).rawName({0, 0, '#', 0, 'B', 0, 0, 0}, 8))
          .add(RecordBuilder(u"", 1).rawName({0, 0, 0, 0}, 4))
          .add(strong())
          .bytes();
  const Exported run = exportToMemory(bytes);
  ASSERT_EQ(0, run.status);
  EXPECT_EQ(kStrong, run.text);
  EXPECT_EQ(bytes, run.blockAfter);
}

// Characters the code page lacks become "?", also those that only look like
// one of "#{}/@\", and "?" is written as an escape.
TEST(StyleNames, LookAlikesOfForbiddenCharactersBecomeQuestionMarks) {
  const Exported run = exportToMemory(DocumentBuilder()
                                          .add(RecordBuilder(u"A\uFF03B", 2).charFlags(0x8))
                                          .add(RecordBuilder(u"C\uFF0FD\uFF5B", 2).charFlags(0x8))
                                          .bytes());
  ASSERT_EQ(0, run.status);
  EXPECT_EQ("A\\3f B {\r\n\tdisplay: inline;\r\n\tfont-style: normal;\r\n}\r\n"
            "C\\3f D\\3f  {\r\n\tdisplay: inline;\r\n\tfont-style: normal;\r\n}\r\n",
            run.text);
}

}  // namespace
}  // namespace cssfilter::testing
