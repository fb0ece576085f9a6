// QM_Export on host blocks whose length, offset and count fields are
// damaged, one field at a time, with the values that break bounds
// arithmetic: 0, 1, 0x7FFF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, the end of the
// block and one past it.  Whatever a field says, nothing is read outside the
// block: the export either succeeds (a count or offset that still describes
// a block that holds together) or reports bad input (1); a field that points
// past the end is always 1.  A failure hands nothing over, and the host's
// block is never changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/host_file.h"

namespace cssfilter::testing {
namespace {

struct Field {
  const char* what;
  std::size_t offset;
  unsigned width;        // 2 or 4
  bool unused = false;   // not walked in this form: the header check may
                         // refuse a value, otherwise it changes nothing
};

// A well-formed block and where its fields are.
struct Layout {
  ByteVector bytes;
  std::vector<Field> fields;
};

Layout namedSectionBlock() {
  Layout layout;
  layout.bytes = DocumentBuilder()
                     .add(RecordBuilder(u"[Normal]").face("Arial").charFlags(0x1))
                     .add(RecordBuilder(u"Heading").u16(18, 700).charFlags(0x4))
                     .add(RecordBuilder(u"Quote").basedOn(2).u8(20, 1).charFlags(0x8))
                     .bytes();
  // Header, one named section "Section" (7 units and a terminator) with 6
  // bytes of data, then the StyleSection and its records.
  const std::size_t tag = 14;
  const std::size_t sectionBytes = tag + 4 + 16;
  const std::size_t section = sectionBytes + 4 + 6;
  const std::size_t first = section + 42;
  const std::size_t second = first + getU32(layout.bytes, first);
  layout.fields = {
      {"named-section count", 2, 2},
      {"first-section offset", 4, 4},
      {"fixed-form entry count", 8, 2},
      {"fixed-form entry offset", 10, 4, true},
      {"section name length", tag, 2},
      {"section tag", tag, 4},
      {"section byte count", sectionBytes, 4},
      {"style section size", section + 4, 4},
      {"length A", section + 8, 2},
      {"length B", section + 36, 2},
      {"length C", section + 38, 2},
      {"record count", section + 40, 2},
      {"record 1 length", first, 4},
      {"record 1 name length", first + 246, 2},
      {"record 2 length", second, 4},
      {"record 2 name length", second + 246, 2},
  };
  return layout;
}

Layout fixedFormBlock() {
  Layout layout;
  layout.bytes = DocumentBuilder()
                     .fixedEntries(2, 10)
                     .add(RecordBuilder(u"Body Text").u16(10, static_cast<std::uint16_t>(-240)).charFlags(0x2))
                     .add(RecordBuilder(u"Emphasis", 2).u8(20, 1).charFlags(0x8))
                     .bytes();
  layout.fields = {
      {"fixed-form entry count", 8, 2},
      {"fixed-form entry offset", 10, 4},
      {"named-section count", 2, 2, true},
      {"first-section offset", 4, 4, true},
      {"entry 1 byte count", 14 + 22, 4},
      {"entry 2 byte count", 14 + 46 + 22, 4},
  };
  return layout;
}

struct Outcome {
  int status;
  std::string text;
};

Outcome exportBlock(const ByteVector& bytes) {
  const HGLOBAL block = toGlobal(bytes);
  HGLOBAL text = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A));
  std::uint32_t length = 0xA5A5A5A5;
  Outcome outcome{QM_Export(block, memoryMode(), &text, nullptr, &length), {}};
  if (outcome.status == 0) {
    outcome.text = textOfGlobal(text);
    EXPECT_EQ(length, outcome.text.size());
    GlobalFree(text);
  } else {
    EXPECT_EQ(text, reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A)));
    EXPECT_EQ(length, 0xA5A5A5A5u);
  }
  EXPECT_EQ(fromGlobal(block), bytes);
  GlobalFree(block);
  return outcome;
}

void runMatrix(const Layout& layout) {
  const Outcome intact = exportBlock(layout.bytes);
  ASSERT_EQ(intact.status, 0);
  ASSERT_FALSE(intact.text.empty());
  const std::uint64_t end = layout.bytes.size();
  for (const Field& field : layout.fields) {
    struct Value {
      const char* name;
      std::uint64_t value;
      bool pastEnd;  // certainly leaves the block
    };
    const Value values[] = {
        {"0", 0, false},
        {"1", 1, false},
        {"0x7FFF", 0x7FFF, true},
        {"0xFFFF", 0xFFFF, true},
        {"0x7FFFFFFF", 0x7FFFFFFF, true},
        {"0xFFFFFFFF", 0xFFFFFFFF, true},
        {"end", end, false},
        {"end + 1", end + 1, true},
    };
    for (const Value& v : values) {
      if (field.width == 2 && v.value > 0xFFFF) continue;
      SCOPED_TRACE(std::string(field.what) + " = " + v.name);
      ByteVector damaged = layout.bytes;
      if (field.width == 2) {
        putU16(damaged, field.offset, static_cast<std::uint16_t>(v.value));
      } else {
        putU32(damaged, field.offset, static_cast<std::uint32_t>(v.value));
      }
      const Outcome outcome = exportBlock(damaged);
      if (field.unused) {
        EXPECT_TRUE(outcome.status == 1 || (outcome.status == 0 && outcome.text == intact.text));
        continue;
      }
      EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
      // The style section's size word only says whether there are styles.
      const bool threshold = std::string(field.what) == "style section size";
      if (v.pastEnd && !threshold) {
        EXPECT_EQ(outcome.status, 1);
      }
    }
  }
}

TEST(ExportDamagedBlock, NamedSectionFormFieldByField) { runMatrix(namedSectionBlock()); }

TEST(ExportDamagedBlock, FixedFormFieldByField) { runMatrix(fixedFormBlock()); }

// A record count whose records times their minimum size overflows 32 bits,
// and a fixed-form entry count whose entries do.
TEST(ExportDamagedBlock, CountTimesSizeOverflows) {
  Layout named = namedSectionBlock();
  ByteVector bytes = named.bytes;
  putU16(bytes, named.fields[11].offset, 0xFFFF);  // 65535 records of 274 bytes or more
  putU32(bytes, named.fields[12].offset, 0xFFFFFFFF);
  EXPECT_EQ(exportBlock(bytes).status, 1);
  Layout fixed = fixedFormBlock();
  bytes = fixed.bytes;
  putU16(bytes, 8, 0xFFFF);
  putU32(bytes, 14 + 22, 0xFFFFFFDC);  // 36 + count wraps a 32-bit sum to 0
  EXPECT_EQ(exportBlock(bytes).status, 1);
}

}  // namespace
}  // namespace cssfilter::testing
