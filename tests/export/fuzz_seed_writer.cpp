// Writes the seed corpus of the export fuzzer: host document blocks made by
// the test builder.  Disabled; run it by hand with
//   CSSFILTER_EXPORT_CORPUS=fuzz/corpus/export cssfilter_unit_tests
//     --gtest_also_run_disabled_tests --gtest_filter='*WriteExportSeeds*'
// (one command line).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "export_harness.h"

namespace cssfilter::exporttest {
namespace {

// Builds a handful of host document blocks in memory and writes each to its own .bin file in the
// directory named by CSSFILTER_EXPORT_CORPUS. The documents share two ingredients, a small
// character style made by a lambda and one richly filled paragraph style, which are combined into
// a table of named builders. The loop at the end turns each builder into bytes and writes them
// out. The directory has to exist already, because opening an output stream does not create one.
TEST(ExportFuzzSeeds, DISABLED_WriteExportSeeds) {
  const char* directory = std::getenv("CSSFILTER_EXPORT_CORPUS");
  // The skip returns from the test at once, so no path is ever built from a null pointer.
  if (directory == nullptr) GTEST_SKIP() << "CSSFILTER_EXPORT_CORPUS is not set";

  // Flag 0x2 marks the font size as set, and -240 twips comes out as 12pt. The caller chooses the
  // based-on value, so chains and odd references differ in that value and the name only.
  auto sized = [](std::u16string_view name, std::uint16_t basedOn) {
    return RecordBuilder(name, 2).charFlags(0x2).i16(at::FontSize, -240).basedOn(basedOn);
  };
  const RecordBuilder heading = RecordBuilder(u"Heading 1", 1)
                                    .u16(at::ParaFlags, 0x0018)
                                    .i16(at::SpaceBefore, 240)
                                    .i16(at::SpaceAfter, 60)
                                    .u16(at::LineSpacing, 100)
                                    .u16(at::Border, 0x4F)
                                    .u16(at::BorderWidth, 30)
                                    .u16(at::ListType, 2)
                                    .face("Arial")
                                    .i16(at::FontSize, -320)
                                    .i16(at::FontWeight, 700)
                                    .u32(at::TextColor, 0);
  // Enough text for the writer to deliver a batch before the end.
  DocumentBuilder many;
  // Each round changes a copy, since heading is const. The based-on value cycles through 1, 2 and
  // 3 while the face alternates: i = 0 gives 1 and Arial, i = 1 gives 2 and O'Neil, whose
  // apostrophe brings a quote character into the output.
  for (char16_t i = 0; i < 30; ++i) many.add(RecordBuilder(heading).basedOn(1 + i % 3).face(i % 2 ? "O'Neil" : "Arial"));
  const std::pair<const char*, DocumentBuilder> seeds[] = {
      {"many_rules", many},
      {"worked_examples", DocumentBuilder()
                              .add(RecordBuilder(u"[NORMAL]", 1))
                              .add(RecordBuilder(u"Strong", 2).charFlags(0x4).i16(at::FontWeight, 700))
                              .add(RecordBuilder(heading).basedOn(1))},
      {"based_on_chain", DocumentBuilder()
                             .add(RecordBuilder(u"Body", 1))
                             .add(sized(u"Two", 1))
                             .add(sized(u"Three", 2))
                             .add(sized(u"Four", 3))
                             .add(sized(u"Self", 5))
                             .add(sized(u"Later", 7))
                             .add(RecordBuilder(heading).basedOn(1))},
      {"fixed_form", DocumentBuilder().fixedEntries(2, 8).add(heading).add(sized(u"x y", 1))},
      {"two_sections", DocumentBuilder().namedSections(2).add(sized(u"C", 0).u8(at::Underline, 1).charFlags(0x32))},
      {"bad_name", DocumentBuilder().add(sized(u"A/B", 0))},
      {"no_styles", DocumentBuilder().sectionCheck(48).add(heading)},
  };
  for (const auto& [name, document] : seeds) {
    const ByteVector bytes = document.bytes();
    // Binary mode keeps bytes equal to a newline from being translated on Windows.
    std::ofstream out(std::string(directory) + "/" + name + ".bin", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened fails here too, and the assertion ends the test with the
    // earlier seeds left on disk.
    ASSERT_TRUE(out.good()) << name;
  }
}

}  // namespace
}  // namespace cssfilter::exporttest
