// The sheets of examples/ through the host and back: the records their import
// gives, exported and imported again, are the same records in every field
// the export writes (a table cell's sub-records, which the export does not
// read, aside), and a second trip changes no byte of their fixed parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/style_block_reader.h"
#include "support/style_roundtrip.h"

namespace cssfilter::testing {
namespace {

namespace fs = std::filesystem;

StyleBlockView importSheet(const std::string& css) {
  HGLOBAL block = nullptr;
  EXPECT_EQ(0, QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr));
  if (block == nullptr) return {};
  StyleBlockView view = readStyleBlock(block);
  GlobalFree(block);
  return view;
}

std::string fixedPart(const StyleRecordView& record) {
  return std::string(record.bytes.begin() + 4, record.bytes.begin() + 274);
}

TEST(ExamplesRoundTrip, SheetsComeBackAsTheSameRecords) {
  int sheets = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(CSSFILTER_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() != ".css") continue;
    ++sheets;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::string sheet = entry.path().filename().string();

    const StyleBlockView imported = importSheet(text.str());
    const Trip first = exportAndImport(hostDocumentFrom(imported));
    ASSERT_EQ(0, first.status) << sheet;
    const Trip second = exportAndImport(hostDocumentFrom(first.records));
    ASSERT_EQ(0, second.status) << sheet;
    for (const StyleRecordView& record : imported.records) {
      const std::string name = record.asciiName();
      // Records of kind 0 (no declaration, or a display that stops the
      // conversion) are not exported.
      if (record.kind() != 1 && record.kind() != 2) continue;
      const std::u16string after = nameAfterTrip(record.name());
      const StyleRecordView* back = findRecord(first.records, after);
      ASSERT_NE(nullptr, back) << sheet << ": " << name;
      EXPECT_EQ(record.kind(), back->kind()) << sheet << ": " << name;
      for (const StyleField& field : styleFields()) {
        if (record.kind() == 2 && !field.character) continue;
        EXPECT_EQ(fieldValue(record, field, record.kind()), fieldValue(*back, field, record.kind()))
            << sheet << ": " << name << ": " << field.name;
      }
      const StyleRecordView* again = findRecord(second.records, after);
      ASSERT_NE(nullptr, again) << sheet << ": " << name;
      EXPECT_EQ(fixedPart(*back), fixedPart(*again)) << sheet << ": " << name;
    }
  }
  EXPECT_GE(sheets, 3);
}

}  // namespace
}  // namespace cssfilter::testing
