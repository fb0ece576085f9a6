// Host style records to CSS text through QM_Export, as a host sees it: the
// text in both output modes, names with what a selector cannot carry, many
// styles, and the host's block left as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/export_run.h"
#include "support/host_file.h"

#if !defined(_WIN32)
#include "platform/test_controls.h"
#endif

namespace cssfilter::testing {
namespace {

const std::string kStrong = "Strong {\r\n\tdisplay: inline;\r\n\tfont-weight: bold;\r\n}\r\n";
const std::string kHeading1 =
    "Heading_1 {\r\n\ttext-align: left;\r\n\tpage-break-after: avoid;\r\n\twidows: 1;\r\n\torphans: 1;\r\n"
    "\tmargin: 12pt 0pt 3pt 0pt;\r\n"
    "\tline-height: 100%;\r\n\tfont-family: 'Arial';\r\n\tfont-size: 16pt;\r\n\tfont-weight: bold;\r\n"
    "\tfont-style: normal;\r\n\tcolor: #000000;\r\n}\r\n";

RecordBuilder strong() { return RecordBuilder(u"Strong", 2).charFlags(0x4).i16(18, 700); }

RecordBuilder heading1() {
  return RecordBuilder(u"Heading 1", 1)
      .basedOn(1)
      .u16(150, 0x0008)
      .i16(158, 240)
      .i16(160, 60)
      .u16(162, 100)
      .face("Arial")
      .i16(10, -320)
      .i16(18, 700)
      .u32(142, 0);
}

TEST(ExportText, NormalStyleSkippedAndWorkedExamplesInBothModes) {
  const ByteVector bytes =
      DocumentBuilder().add(RecordBuilder(u"[Normal]", 1)).add(strong()).add(heading1()).bytes();
  const std::string expected = kStrong + kHeading1;

  const Exported memory = exportToMemory(bytes);
  ASSERT_EQ(0, memory.status);
  EXPECT_EQ(expected, memory.text);
  EXPECT_EQ(expected.size(), memory.length);
  EXPECT_EQ(expected.size() + 1, memory.textBlockSize) << "the text block holds the text and one zero byte";

  HostFile file;
  file.write("previous content");
  file.seek(0);
  const Exported written = exportToFile(bytes, file);
  ASSERT_EQ(0, written.status);
  EXPECT_EQ(expected, written.text);
  EXPECT_EQ(expected.size(), written.length);
}

// A name with characters that a selector cannot carry is written with
// escapes, in both modes; the status that once refused it is never given.
TEST(ExportText, NamesWithSelectorStructureAreEscaped) {
  const ByteVector bytes = DocumentBuilder()
                               .add(strong())
                               .add(RecordBuilder(u"a@b, {c}; #d/e\\f\tg", 2).charFlags(0x8))
                               .bytes();
  const std::string expected = kStrong +
                               "a\\40 b\\2c _\\7b c\\7d \\3b _\\23 d\\2f e\\5c f\\9 g {\r\n\tdisplay: inline;\r\n"
                               "\tfont-style: normal;\r\n}\r\n";
  const Exported memory = exportToMemory(bytes);
  ASSERT_EQ(0, memory.status);
  EXPECT_EQ(expected, memory.text);

  HostFile file;
  file.write("kept|cut");
  file.seek(4);
  const Exported written = exportToFile(bytes, file);
  ASSERT_EQ(0, written.status);
  EXPECT_EQ("kept" + expected, written.text);
  EXPECT_EQ(bytes, written.blockAfter);
}

// Several thousand styles: the text goes out in many batches, and both modes
// deliver the same bytes.
TEST(ExportText, ManyStylesInBothModes) {
  DocumentBuilder document;
  std::string expected;
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "Style " + std::to_string(i);
    document.add(RecordBuilder(std::u16string(name.begin(), name.end()), 2).charFlags(0x8).u8(20, i % 2));
    expected += "Style_" + std::to_string(i) + " {\r\n\tdisplay: inline;\r\n\tfont-style: " +
                (i % 2 ? "italic" : "normal") + ";\r\n}\r\n";
  }
  const ByteVector bytes = document.bytes();
  const Exported memory = exportToMemory(bytes);
  ASSERT_EQ(0, memory.status);
  EXPECT_EQ(expected, memory.text);
  EXPECT_EQ(expected.size(), memory.length);
  EXPECT_EQ(expected.size() + 1, memory.textBlockSize) << "the text block holds the text and one zero byte";

  HostFile file;
  const Exported written = exportToFile(bytes, file);
  ASSERT_EQ(0, written.status);
  EXPECT_EQ(expected, written.text);
}

// Reducing styles against their bases does not write into the host's block:
// exporting the same block twice gives the same text.
TEST(ExportText, HostBlockIsNotChanged) {
  auto sized = [](std::u16string_view name, std::uint16_t basedOn) {
    return RecordBuilder(name, 2).charFlags(0x3).face("Arial").i16(10, -240).basedOn(basedOn);
  };
  const ByteVector bytes = DocumentBuilder()
                               .add(RecordBuilder(u"Base", 0))
                               .add(sized(u"Two", 0))
                               .add(sized(u"Three", 2))
                               .add(sized(u"Four", 3))
                               .add(heading1().basedOn(5))
                               .bytes();
  const Exported first = exportToMemory(bytes);
  ASSERT_EQ(0, first.status);
  EXPECT_EQ(bytes, first.blockAfter);
  EXPECT_NE(std::string::npos, first.text.find("Three {\r\n\tdisplay: inline;\r\n}\r\n"));
  EXPECT_NE(std::string::npos,
            first.text.find("Four {\r\n\tdisplay: inline;\r\n\tfont-family: 'Arial';\r\n\tfont-size: 12pt;\r\n}\r\n"));
  EXPECT_EQ(first.text, exportToMemory(first.blockAfter).text);
}

#if !defined(_WIN32)
// Every global-memory step of a memory-mode export failing in turn: the host
// block cannot be locked (bad input), then each allocation, growth or lock of
// the text block runs out of memory; nothing is handed over until the run
// that succeeds.
TEST(ExportText, EveryMemoryStepCanFail) {
  DocumentBuilder document;
  for (int i = 0; i < 400; ++i) {
    const std::string name = "Style " + std::to_string(i);
    document.add(RecordBuilder(std::u16string(name.begin(), name.end()), 2).charFlags(0x8).u8(20, 1));
  }
  HGLOBAL block = toGlobal(document.bytes());
  const std::string expected = exportToMemory(document.bytes()).text;
  int failures = 0;
  for (int n = 0;; ++n) {
    HGLOBAL text = reinterpret_cast<HGLOBAL>(static_cast<std::intptr_t>(0x5EED));
    std::uint32_t length = 7;
    cssfilter_fail_global_memory_after(n);
    const std::int16_t status = QM_Export(block, memoryMode(), &text, nullptr, &length);
    cssfilter_fail_global_memory_after(-1);
    if (status == 0) {
      EXPECT_EQ(expected, textOfGlobal(text));
      GlobalFree(text);
      break;
    }
    ++failures;
    EXPECT_EQ(n == 0 ? 1 : 3, status) << "step " << n;
    EXPECT_EQ(reinterpret_cast<HGLOBAL>(static_cast<std::intptr_t>(0x5EED)), text) << "step " << n;
    EXPECT_EQ(7u, length) << "step " << n;
    ASSERT_LT(n, 1000);
  }
  EXPECT_GT(failures, 4) << "the text needs several batches";
  GlobalFree(block);
}
#endif

}  // namespace
}  // namespace cssfilter::testing
