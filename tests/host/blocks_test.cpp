// Damaged HostDocumentBlocks: what the block reader says is wrong, and
// where, as the tool's messages print it (the fault's kind, the item it
// counts from 1, the offset, the value found, the width and the size of the
// structure the offsets count in).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/blocks.h"
#include "support/document_builder.h"

namespace cssfilter::host {
namespace {

using testing::ByteVector;
using testing::DocumentBuilder;
using testing::RecordBuilder;

std::string describe(const BlockFault& f) {
  std::string out = std::to_string(static_cast<int>(f.kind)) + " item=" + std::to_string(f.item) +
                    " offset=" + std::to_string(f.offset) + " value=" + std::to_string(f.value) +
                    " width=" + std::to_string(f.width) + " size=" + std::to_string(f.size);
  if (f.field != nullptr) out += std::string(" field=") + f.field;
  return out;
}

// The first fault of the whole block, or "ok".
std::string firstFault(const ByteVector& bytes) {
  const Bytes block(bytes.data(), bytes.size());
  const DocumentHeader header = readDocumentHeader(block);
  BlockFault fault;
  if (!checkDocumentHeader(header, fault)) return describe(fault);
  StyleTable table;
  if (!locateStyleTable(block, header, table, fault)) return describe(fault);
  std::size_t pos = table.firstRecord;
  for (std::uint32_t i = 1; i <= table.recordCount; ++i) {
    RecordSpan span;
    if (!recordAt(block, pos, i, span, fault)) return describe(fault);
    pos += span.length;
  }
  return "ok";
}

struct Case {
  const char* what;
  std::function<ByteVector()> block;
  const char* fault;
};

// The builder's records start at offset 86.
const Case kCases[] = {
    {"sound", [] { return DocumentBuilder().add(RecordBuilder(u"A")).add(RecordBuilder(u"B")).bytes(); }, "ok"},
    {"no named sections", [] { return DocumentBuilder().namedSectionCountField(0).bytes(); },
     "1 item=0 offset=0 value=0 width=0 size=0"},
    {"first section inside the header", [] { return DocumentBuilder().firstSectionOffsetField(13).bytes(); },
     "2 item=0 offset=13 value=0 width=0 size=0"},
    {"second record's length past the end",
     [] { return DocumentBuilder().add(RecordBuilder(u"A")).add(RecordBuilder(u"B").lengthOverride(9000)).bytes(); },
     "11 item=2 offset=364 value=9000 width=0 size=650"},
    {"record shorter than its fixed part",
     [] { return DocumentBuilder().add(RecordBuilder(u"A").lengthOverride(273)).bytes(); },
     "12 item=1 offset=86 value=273 width=0 size=372"},
    {"name past the record's length",
     [] { return DocumentBuilder().add(RecordBuilder(u"A").nameLength(1000)).bytes(); },
     "13 item=1 offset=86 value=278 width=1000 size=372"},
    // The count names a second record where only the block's last bytes
    // are: its length reads as 0.
    {"record count past the records",
     [] { return DocumentBuilder().recordCountField(2).add(RecordBuilder(u"A")).bytes(); },
     "12 item=2 offset=364 value=0 width=0 size=372"},
    {"named section of another type", [] { return DocumentBuilder().sectionTag(0, (3u << 16) | 6u).bytes(); },
     "5 item=1 offset=14 value=3 width=0 size=92"},
};

class DamagedBlocks : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedBlocks, SayWhatIsWrongAndWhere) {
  const Case& c = GetParam();
  EXPECT_EQ(firstFault(c.block()), c.fault) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedBlocks, ::testing::ValuesIn(kCases));

// The header's 14 bytes must be there before anything is read.
TEST(DocumentHeader, FourteenBytesAreNeeded) {
  ByteVector bytes = DocumentBuilder().version(1234).bytes();
  EXPECT_EQ(readDocumentHeader(Bytes(bytes.data(), 14)).version, 1234);
  EXPECT_THROW(readDocumentHeader(Bytes(bytes.data(), 13)), int);
}

}  // namespace
}  // namespace cssfilter::host
