// The entry points as a host sees them: GetFilterInfo, the export's checks of
// the host block and of its output arguments, and the common frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/host_file.h"
#include "support/test_names.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "platform/test_controls.h"
#endif

namespace cssfilter::testing {
namespace {

constexpr std::uint8_t kUntouched = 0xCC;

struct InfoCase {
  std::uint32_t callerSize;
  std::size_t bytesWritten;  // 0: the record is left as it was
};

class FilterInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(FilterInfoTest, WritesTheUsedSizeAndNoMore) {
  const InfoCase c = GetParam();
  std::uint8_t record[128];
  std::memset(record, kUntouched, sizeof record);
  std::memcpy(record, &c.callerSize, 4);
  GetFilterInfo(reinterpret_cast<FilterInfo*>(record));

  std::uint8_t expected[56] = {};
  const std::uint32_t used = static_cast<std::uint32_t>(c.bytesWritten);
  std::memcpy(expected, &used, 4);
  const std::uint32_t lowest = 900, highest = 1500, one = 1;
  const std::uint16_t fortySeven = 47;
  std::memcpy(expected + 4, &lowest, 4);
  std::memcpy(expected + 8, &highest, 4);
  std::memcpy(expected + 12, &one, 4);
  std::memcpy(expected + 22, &fortySeven, 2);

  if (c.bytesWritten == 0) {
    EXPECT_EQ(0, std::memcmp(record, &c.callerSize, 4));
    for (std::size_t i = 4; i < sizeof record; ++i) EXPECT_EQ(kUntouched, record[i]) << i;
    return;
  }
  for (std::size_t i = 0; i < c.bytesWritten; ++i) EXPECT_EQ(expected[i], record[i]) << "offset " << i;
  for (std::size_t i = c.bytesWritten; i < sizeof record; ++i) EXPECT_EQ(kUntouched, record[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, FilterInfoTest,
                         ::testing::Values(InfoCase{0, 0}, InfoCase{1, 0}, InfoCase{2, 0}, InfoCase{3, 0},
                                           InfoCase{4, 4}, InfoCase{5, 5}, InfoCase{6, 6}, InfoCase{7, 7},
                                           InfoCase{8, 8}, InfoCase{9, 9}, InfoCase{22, 22}, InfoCase{23, 23},
                                           InfoCase{24, 24}, InfoCase{55, 55}, InfoCase{56, 56},
                                           InfoCase{57, 56}, InfoCase{100, 56}, InfoCase{0xFFFFFFFF, 56}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return "size_" + std::to_string(info.param.callerSize); });

TEST(FilterInfo, LayoutAndUnusablePointers) {
  static_assert(sizeof(FilterInfo) == 56, "FilterInfo is the host's 56-byte record");
  static_assert(offsetof(FilterInfo, value22) == 22, "the value 47 sits at offset 22");
  GetFilterInfo(nullptr);
  ReadOnlyPage page;  // readable but not writable: left untouched, no crash
  GetFilterInfo(static_cast<FilterInfo*>(page.address()));
  FilterInfo info{};
  info.size = sizeof info;
  GetFilterInfo(&info);
  EXPECT_EQ(56u, info.size);
  EXPECT_EQ(900u, info.lowestVersion);
  EXPECT_EQ(1500u, info.highestVersion);
  EXPECT_EQ(1u, info.value12);
  EXPECT_EQ(47u, info.value22);
}

// Runs QM_Export in memory mode on `bytes`; the text result and the length
// keep their sentinels unless the call succeeds.
struct MemoryExport {
  std::int16_t status = -1;
  HGLOBAL text = reinterpret_cast<HGLOBAL>(static_cast<std::intptr_t>(0x5EED));
  std::uint32_t length = 0xDEADBEEF;
  ByteVector blockAfter;

  explicit MemoryExport(const ByteVector& bytes) {
    HGLOBAL block = toGlobal(bytes);
    status = QM_Export(block, memoryMode(), &text, nullptr, &length);
    blockAfter = fromGlobal(block);
    GlobalFree(block);
  }
  ~MemoryExport() {
    if (status == 0) GlobalFree(text);
  }
  bool untouched() const {
    return text == reinterpret_cast<HGLOBAL>(static_cast<std::intptr_t>(0x5EED)) && length == 0xDEADBEEF;
  }
};

struct HeaderCase {
  const char* what;
  std::uint16_t version;
  std::uint16_t namedSections;
  std::uint32_t firstOffset;
  std::int16_t status;
};

class ExportHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ExportHeaderTest, StatusFromTheHeaderChecks) {
  const HeaderCase c = GetParam();
  MemoryExport run(DocumentBuilder()
                       .version(c.version)
                       .namedSectionCountField(c.namedSections)
                       .firstSectionOffsetField(c.firstOffset)
                       .bytes());
  EXPECT_EQ(c.status, run.status) << c.what;
  if (c.status != 0) {
    EXPECT_TRUE(run.untouched()) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ExportHeaderTest,
    ::testing::Values(HeaderCase{"lowest version", 900, 1, 14, 0}, HeaderCase{"highest version", 1500, 1, 14, 0},
                      HeaderCase{"version too old", 899, 1, 14, 1}, HeaderCase{"version too new", 1501, 1, 14, 10},
                      HeaderCase{"no named sections", 1500, 0, 14, 1},
                      HeaderCase{"first section inside the header", 1000, 1, 13, 1},
                      HeaderCase{"too new decides over the other checks", 2000, 0, 3, 10},
                      HeaderCase{"too old and no sections", 100, 0, 14, 1}),
    testing_names::ByWhat());

TEST(ExportInput, UnusableBlocksAreBadInput) {
  std::uint32_t length = 7;
  HGLOBAL text = nullptr;
  EXPECT_EQ(1, QM_Export(nullptr, memoryMode(), &text, nullptr, &length));

  ByteVector header = DocumentBuilder().bytes();
  header.resize(14);  // 14 bytes or less is too small to hold a header and data
  HGLOBAL small = toGlobal(header);
  EXPECT_EQ(1, QM_Export(small, memoryMode(), &text, nullptr, &length));
  GlobalFree(small);
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ(7u, length);
}

// The header's size and version checks at their edges: a block of 14 bytes
// or less is too small whatever version it names, one byte more is read and
// judged by its version.
TEST(ExportInput, BlockSizeAndVersionAtTheirLimits) {
  struct Case {
    std::size_t size;
    std::uint16_t version;
    std::int16_t status;
  };
  const Case cases[] = {
      {13, 1501, 1}, {14, 1501, 1}, {15, 1501, 10}, {14, 65535, 1}, {15, 65535, 10},
      {15, 1500, 1}, {15, 900, 1},  {15, 899, 1},   {14, 1000, 1},
  };
  for (const Case& c : cases) {
    ByteVector bytes = DocumentBuilder().version(c.version).bytes();
    bytes.resize(c.size);
    MemoryExport run(bytes);
    EXPECT_EQ(c.status, run.status) << c.size << " bytes, version " << c.version;
    EXPECT_TRUE(run.untouched()) << c.size << " bytes, version " << c.version;
  }
}

TEST(ExportInput, EmptyStyleTablesGiveAnEmptyText) {
  const std::vector<std::pair<const char*, ByteVector>> blocks = {
      {"no records", DocumentBuilder().bytes()},
      {"section check word 48", DocumentBuilder().sectionCheck(48).add(RecordBuilder(u"P")).bytes()},
      {"record count 0", DocumentBuilder().recordCountField(0).add(RecordBuilder(u"P")).bytes()},
      {"three named sections", DocumentBuilder().namedSections(3).bytes()},
      {"fixed-form entries", DocumentBuilder().fixedEntries(2, 10).bytes()},
      {"records that are not exported", DocumentBuilder()
                                            .add(RecordBuilder(u"", 1))
                                            .add(RecordBuilder(u"Kind zero", 0))
                                            .add(RecordBuilder(u"Kind three", 3))
                                            .bytes()},
  };
  for (const auto& [what, bytes] : blocks) {
    MemoryExport run(bytes);
    ASSERT_EQ(0, run.status) << what;
    EXPECT_EQ(0u, run.length) << what;
    EXPECT_EQ(1u, GlobalSize(run.text)) << what;
    EXPECT_EQ("", textOfGlobal(run.text)) << what;
    EXPECT_EQ(bytes, run.blockAfter) << what << ": the host's block must not change";
  }
}

TEST(ExportInput, MalformedSectionsAndRecordsAreRejected) {
  const RecordBuilder kind0(u"Skipped", 0);
  ByteVector cutInRecord = DocumentBuilder().add(kind0).bytes();
  cutInRecord.resize(cutInRecord.size() - 8 - 20);  // the record runs past the block's end
  ByteVector cutInSection = DocumentBuilder().bytes();
  cutInSection.resize(14 + 4 + 16 + 4 + 6 + 20);  // ends inside the StyleSection header
  ByteVector longName = DocumentBuilder().bytes();
  putU32(longName, 14, (2u << 16) | 0xFFFFu);  // a section name of 65535 characters
  ByteVector hugeEntry = DocumentBuilder().fixedEntries(1, 10).bytes();
  putU32(hugeEntry, 14 + 22, 0x7FFFFFFF);  // the entry's byte count reaches far past the block

  const std::vector<std::pair<const char*, ByteVector>> blocks = {
      {"named section of type 3", DocumentBuilder().sectionTag(0, (3u << 16) | 7u).bytes()},
      {"second section of type 0", DocumentBuilder().namedSections(2).sectionTag(1, 7u).bytes()},
      {"section name past the block", longName},
      {"first section offset past the block", DocumentBuilder().firstSectionOffsetField(100000).bytes()},
      {"fixed-form entry past the block", hugeEntry},
      {"record past the block", cutInRecord},
      {"style section cut short", cutInSection},
      {"record shorter than its fixed part and name", DocumentBuilder()
                                                          .add(RecordBuilder(u"Short", 0).lengthOverride(274))
                                                          .bytes()},
      {"record of length 0", DocumentBuilder().add(RecordBuilder(u"Zero", 0).lengthOverride(0)).bytes()},
      {"more records counted than present", DocumentBuilder().add(kind0).recordCountField(400).bytes()},
  };
  for (const auto& [what, bytes] : blocks) {
    MemoryExport run(bytes);
    EXPECT_EQ(1, run.status) << what;
    EXPECT_TRUE(run.untouched()) << what;
    EXPECT_EQ(bytes, run.blockAfter) << what;
  }
}

TEST(ExportOutput, FileModeCutsTheFileAtItsPosition) {
  HostFile file;
  file.write("keep this|and drop this");
  file.seek(9);
  HGLOBAL block = toGlobal(DocumentBuilder().bytes());
  HGLOBAL text = nullptr;
  std::uint32_t length = 99;
  EXPECT_EQ(0, QM_Export(block, file.handle(), &text, nullptr, &length));
  GlobalFree(block);
  EXPECT_EQ("keep this", file.contents());
  EXPECT_EQ(0u, length);
  EXPECT_EQ(nullptr, text) << "file mode never delivers a memory block";
}

TEST(ExportOutput, UnusableOutputArguments) {
  HGLOBAL block = toGlobal(DocumentBuilder().bytes());
  std::uint32_t length = 5;
  // Memory mode needs somewhere to put the handle.
  EXPECT_EQ(5, QM_Export(block, memoryMode(), nullptr, nullptr, &length));
  ReadOnlyPage page;
  EXPECT_EQ(5, QM_Export(block, memoryMode(), static_cast<HGLOBAL*>(page.address()), nullptr, &length));
  EXPECT_EQ(5u, length);
  // A file that cannot be cut.
  void* notAFile = reinterpret_cast<void*>(static_cast<std::intptr_t>(0x7FFF0));
  EXPECT_EQ(5, QM_Export(block, notAFile, nullptr, nullptr, &length));
  // An unwritable length pointer and an unreadable reserved pointer are ignored.
  HGLOBAL text = nullptr;
  EXPECT_EQ(0, QM_Export(block, memoryMode(), &text, page.address(), static_cast<std::uint32_t*>(page.address())));
  ASSERT_NE(nullptr, text);
  GlobalFree(text);
  text = nullptr;
  EXPECT_EQ(0, QM_Export(block, memoryMode(), &text, reinterpret_cast<void*>(16), nullptr));
  GlobalFree(text);
  GlobalFree(block);
}

TEST(Frame, TheCursorIsRestoredOnEveryPath) {
  void* before = GetCursor();
  HGLOBAL text = nullptr;
  std::uint32_t length = 0;
  EXPECT_EQ(1, QM_Export(nullptr, memoryMode(), &text, nullptr, &length));
  EXPECT_EQ(before, GetCursor());
  HGLOBAL block = toGlobal(DocumentBuilder().bytes());
  EXPECT_EQ(0, QM_Export(block, memoryMode(), &text, nullptr, &length));
  EXPECT_EQ(before, GetCursor());
  GlobalFree(text);
  GlobalFree(block);
  HGLOBAL result = nullptr;
  EXPECT_EQ(1, QM_Import(nullptr, nullptr, "", &result, nullptr, nullptr));
  EXPECT_EQ(before, GetCursor());
  EXPECT_EQ(nullptr, result);
}

}  // namespace
}  // namespace cssfilter::testing
