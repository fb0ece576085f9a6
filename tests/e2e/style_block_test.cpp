// The public walk of the block QM_Import returns (cssfilter/style_block.h):
// the records it gives against the test-side reader, names in UTF-8 cut
// only between characters, and damaged blocks read only as far as they hold
// together, never past their bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "support/document_builder.h"
#include "support/guarded_memory.h"
#include "support/import_run.h"

namespace cssfilter::testing {
namespace {

struct Walk {
  std::vector<std::string> records;  // "name kind"
  int end = 0;                       // what the last call returned: 0 or -1
};

std::string nameOf(const CssFilterRecord& record) {
  std::string name(cssfilter_record_name(&record, nullptr, 0), '\0');
  std::vector<char> buffer(name.size() + 1);
  EXPECT_EQ(name.size(), cssfilter_record_name(&record, buffer.data(), buffer.size()));
  return buffer.data();
}

Walk walk(const void* block, std::size_t size) {
  Walk out;
  CssFilterRecord record{};
  while ((out.end = cssfilter_next_record(block, size, &record)) == 1)
    out.records.push_back(nameOf(record) + " " + std::to_string(cssfilter_record_kind(&record)));
  return out;
}

Walk walk(const ByteVector& bytes) { return walk(bytes.data(), bytes.size()); }

ByteVector utf16Text(const std::u16string& css) {
  ByteVector text{0xFF, 0xFE};
  for (char16_t c : css) {
    text.push_back(static_cast<std::uint8_t>(c));
    text.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  text.push_back(0);
  text.push_back(0);
  return text;
}

// The walk gives what the test-side reader finds, record by record: the
// same bytes, kinds and names, in block order.
TEST(StyleBlockWalk, GivesEveryRecordOfTheImport) {
  const std::string sheet =
      "h1 { font-size: 18pt }\np, li { margin: 6pt 0 }\nem { display: inline; font-style: italic }\n"
      "td { padding: 2pt; display: table-cell }\n.caf\xE9 { color: red }\n";
  const StyleBlockView view = importStyleText(sheet);
  ASSERT_EQ(6u, view.records.size());
  EXPECT_EQ(6, cssfilter_block_record_count(view.bytes.data(), view.bytes.size()));
  CssFilterRecord record{};
  for (const StyleRecordView& expected : view.records) {
    ASSERT_EQ(1, cssfilter_next_record(view.bytes.data(), view.bytes.size(), &record));
    EXPECT_EQ(0, std::memcmp(record.bytes, expected.bytes.data(), expected.bytes.size()));
    EXPECT_EQ(expected.bytes.size(), record.length);
    EXPECT_EQ(expected.kind(), cssfilter_record_kind(&record));
  }
  EXPECT_EQ(0, cssfilter_next_record(view.bytes.data(), view.bytes.size(), &record));
  EXPECT_EQ(6u, record.number);
  EXPECT_EQ((std::vector<std::string>{"h1 1", "p 1", "li 1", "em 2", "td 1", ".caf\xC3\xA9 1"}),
            walk(view.bytes).records);

  // The same sheet in UTF-16 gives the same names.
  std::u16string wide;
  for (unsigned char c : sheet) wide.push_back(c == 0xE9 ? u'\u00E9' : static_cast<char16_t>(c));
  const ByteVector text = utf16Text(wide);
  EXPECT_EQ(walk(view.bytes).records, walk(importStyleText(text.data()).bytes).records);
}

// Names are UTF-8 of the UTF-16 the record holds, whatever it holds: pairs
// become one character, a lone surrogate U+FFFD.  A buffer too small gets
// whole characters only, and always its terminating zero.
TEST(StyleBlockWalk, NamesAreUtf8CutBetweenCharacters) {
  const StyleBlockView view = importStyleText(std::string("abcde { color: red }"));
  ASSERT_EQ(1u, view.records.size());
  struct Case {
    std::u16string units;
    const char* utf8;
  };
  const Case cases[] = {
      {u"a\u00FC\u20AC\U0001F600", "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {u"\U0010FFFF\u07FF\u0800", "\xF4\x8F\xBF\xBF\xDF\xBF\xE0\xA0\x80"},  // the last of each length
      {u"\xD800" u"b", "\xEF\xBF\xBD" "b"},            // a high surrogate alone
      {u"b\xDC00", "b\xEF\xBF\xBD"},                   // a low surrogate alone
      {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // a pair the wrong way round
      {std::u16string(u"ab\0", 3), "ab"},              // a host's terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    ByteVector block = view.bytes;
    const std::size_t record = 16;
    putU16(block, record + 246, static_cast<std::uint16_t>(2 * c.units.size()));
    for (std::size_t i = 0; i < 5; ++i)
      putU16(block, record + 274 + 2 * i, i < c.units.size() ? c.units[i] : u' ');
    CssFilterRecord r{};
    ASSERT_EQ(1, cssfilter_next_record(block.data(), block.size(), &r));
    const std::string whole = c.utf8;
    ASSERT_EQ(whole.size(), cssfilter_record_name(&r, nullptr, 0));
    EXPECT_EQ(whole, nameOf(r));
    for (std::size_t capacity = 1; capacity <= whole.size() + 1; ++capacity) {
      std::vector<char> buffer(capacity + 1, 'X');
      EXPECT_EQ(whole.size(), cssfilter_record_name(&r, buffer.data(), capacity));
      const std::string got = buffer.data();
      EXPECT_LT(got.size(), capacity);
      EXPECT_EQ('X', buffer[capacity]) << "wrote past the capacity " << capacity;
      EXPECT_EQ(whole.substr(0, got.size()), got);
      // Cut between characters: what follows the cut starts a character.
      if (got.size() < whole.size()) {
        EXPECT_NE(0x80, static_cast<unsigned char>(whole[got.size()]) & 0xC0);
      }
      // Nothing was left out that would have fitted.
      if (capacity == whole.size() + 1) {
        EXPECT_EQ(whole, got);
      }
    }
  }
}

// A damaged block is read as far as it holds together: the records before
// the damage, then -1; a header that is not a style block's gives -1 at once.
// Every block is placed to end where readable memory ends.
TEST(StyleBlockWalk, DamagedBlocksStopAtTheDamage) {
  const StyleBlockView view = importStyleText(std::string("a { color: red }\nb { color: blue }\nc { color: lime }"));
  ASSERT_EQ(3u, view.records.size());
  const std::size_t first = 16, second = first + view.records[0].bytes.size(),
                    third = second + view.records[1].bytes.size();
  struct Case {
    const char* what;
    std::size_t offset;  // where a word is written; SIZE_MAX: nothing is
    std::uint32_t value;
    int width;           // of the word: 2 or 4 bytes
    std::size_t cutTo;   // the block's bytes kept
    int count;           // cssfilter_block_record_count
    std::size_t walked;  // records the walk gives
    int end;             // what the walk ends with
  };
  const std::uint32_t size = static_cast<std::uint32_t>(view.bytes.size());
  const std::uint32_t secondEnd = static_cast<std::uint32_t>(third);
  const Case cases[] = {
      {"whole", SIZE_MAX, 0, 4, size, 3, 3, 0},
      {"cut inside the header", SIZE_MAX, 0, 4, 15, -1, 0, -1},
      {"cut inside the last record", SIZE_MAX, 0, 4, size - 1, -1, 0, -1},
      {"content size past the bytes", 0, size + 1, 4, size, -1, 0, -1},
      {"content size inside the header", 0, 15, 4, size, -1, 0, -1},
      {"content size one byte short of the second record's end", 0, secondEnd - 1, 4, size, 3, 1, -1},
      {"content size at the second record's end", 0, secondEnd, 4, size, 3, 2, -1},
      {"another header size", 4, 20, 4, size, -1, 0, -1},
      {"another constant", 8, 101, 4, size, -1, 0, -1},
      {"one record more than there are", 12, 4, 4, size, 4, 3, -1},
      {"one record less", 12, 2, 4, size, 2, 2, 0},
      {"no records", 12, 0, 4, size, 0, 0, 0},
      {"a record shorter than its fixed part", second, 273, 4, size, 3, 1, -1},
      {"a record reaching past the block", third, size, 4, size, 3, 2, -1},
      {"a name longer than its record", second + 246, 0xFFFE, 2, size, 3, 1, -1},
  };
  GuardedBytes memory(view.bytes.size());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteVector block = view.bytes;
    if (c.offset != SIZE_MAX && c.width == 4) putU32(block, c.offset, c.value);
    if (c.offset != SIZE_MAX && c.width == 2) putU16(block, c.offset, static_cast<std::uint16_t>(c.value));
    block.resize(c.cutTo);
    const void* placed = memory.place(block.data(), block.size());
    EXPECT_EQ(c.count, cssfilter_block_record_count(placed, block.size()));
    const Walk w = walk(placed, block.size());
    EXPECT_EQ(c.walked, w.records.size());
    EXPECT_EQ(c.end, w.end);
  }
  EXPECT_EQ(-1, cssfilter_block_record_count(nullptr, 0));
  EXPECT_EQ(-1, walk(nullptr, 100).end);
}

// A record that is not one the walk of this block gave is refused, and the
// other functions take null.
TEST(StyleBlockWalk, ForeignRecordsAndNulls) {
  const StyleBlockView view = importStyleText(std::string("a { color: red }\nb { color: blue }"));
  const StyleBlockView other = importStyleText(std::string("a { color: red }\nb { color: blue }"));
  CssFilterRecord record{};
  ASSERT_EQ(1, cssfilter_next_record(other.bytes.data(), other.bytes.size(), &record));
  EXPECT_EQ(-1, cssfilter_next_record(view.bytes.data(), view.bytes.size(), &record)) << "another block's record";
  record = {};
  ASSERT_EQ(1, cssfilter_next_record(view.bytes.data(), view.bytes.size(), &record));
  CssFilterRecord shifted = record;
  shifted.bytes += 2;
  EXPECT_EQ(-1, cssfilter_next_record(view.bytes.data(), view.bytes.size(), &shifted)) << "not at a record";
  CssFilterRecord lengthened = record;
  lengthened.length += 2;
  EXPECT_EQ(-1, cssfilter_next_record(view.bytes.data(), view.bytes.size(), &lengthened)) << "another length";
  CssFilterRecord numberless = record;
  numberless.number = 0;
  EXPECT_EQ(-1, cssfilter_next_record(view.bytes.data(), view.bytes.size(), &numberless));

  EXPECT_EQ(0, cssfilter_next_record(view.bytes.data(), view.bytes.size(), nullptr));
  EXPECT_EQ(-1, cssfilter_record_kind(nullptr));
  const CssFilterRecord empty{};
  EXPECT_EQ(-1, cssfilter_record_kind(&empty));
  char buffer[4] = "xyz";
  EXPECT_EQ(0u, cssfilter_record_name(&empty, buffer, sizeof buffer));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(0u, cssfilter_record_name(nullptr, nullptr, 0));
}

}  // namespace
}  // namespace cssfilter::testing
