// The import mapping on rules built directly, for values that the parser
// never lets through (it checks every value first), the record writer's
// buffer, and helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "import/number_clamps.h"
#include "import/paragraph_format.h"
#include "import/record_writer.h"
#include "import/rule_conversion.h"
#include "support/style_block_reader.h"

namespace cssfilter {
namespace {

using Declarations = std::vector<std::pair<PropertyId, std::string>>;

// A record writer ready to convert selectors of hand-built rules.
class Conversion {
 public:
  Conversion() { writer_.open(); }

  void rule(const std::string& selector, const Declarations& declarations) {
    rules_.emplace_back(selector, declarations);
  }

  // Converts `selector` from the rules that name it, in order, and dumps the
  // record it produced.
  std::string dump(const std::string& selector) {
    if (!writer_.setName(selector) || writer_.isDuplicateName()) return "<no record>";
    writer_.keepName();
    writer_.merged.clear();
    for (const auto& [name, declarations] : rules_) {
      if (name != selector) continue;
      for (const auto& [id, value] : declarations) writer_.merged.assign(id, value);
    }
    writeRecord(writer_);
    const Bytes written = writer_.currentRecord();
    testing::ByteVector bytes(written.begin(), written.end());
    std::vector<std::string> problems;
    const testing::StyleRecordView record = testing::parseStyleRecord(bytes, &problems);
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
    return testing::dumpRecord(record);
  }

  RecordWriter& writer() { return writer_; }

 private:
  RecordWriter writer_;
  std::vector<std::pair<std::string, Declarations>> rules_;
};

std::string convertOne(const Declarations& declarations) {
  Conversion conversion;
  conversion.rule("p", declarations);
  return conversion.dump("p");
}

struct Case {
  Declarations declarations;
  std::string expected;
};

TEST(ImportConversion, ValuesTheParserWouldRefuse) {
  const Case cases[] = {
      // "display" keywords outside the table stop the conversion without a
      // display sub-record.
      {{{prop::Display, "inherit"}, {prop::Color, "red"}}, "-"},
      {{{prop::Display, "compact"}, {prop::Color, "red"}}, "| 1(9,0,0)"},
      {{{prop::Display, "marker"}}, "| 1(10,0,0)"},
      {{{prop::Display, "auto"}}, "-"},
      // Keywords count in any letter case.
      {{{prop::Display, "Block"}}, "kind=1 pflags=0x20 f214=1 B=0x101000 | 1(7,0,0)"},
      {{{prop::ListStyleType, "hebrew"}},
       "kind=1 pflags=0x20 left=360 indent=-360 list=3 f214=1 f216=32 f219=1 f223=32 B=0x1c980a"},
      {{{prop::ListStyleType, "inherit"}},
       "kind=1 pflags=0x20 left=360 indent=-360 list=3 f214=1 f216=32 f219=1 f223=32 B=0x1c980a"},
      {{{prop::TextDecoration, "overline  underline blink"}},
       "kind=1 underline=1 pflags=0x20 f214=1 A=0x10 B=0x101000"},
      {{{prop::LineHeight, "1.5"}}, "kind=1 pflags=0x20 f214=1 B=0x101000"},
      {{{prop::LineHeight, "NORMAL"}}, "kind=1 pflags=0x20 spacing=100 f214=1 B=0x101040"},
      {{{prop::FontSize, "medium"}}, "kind=1 pflags=0x20 f214=1 B=0x101000"},
      {{{prop::FontWeight, "Bold"}}, "kind=1 weight=700 pflags=0x20 f214=1 A=0x4 B=0x101000"},
      {{{prop::TextAlign, "-x-center"}}, "kind=1 pflags=0x20 f214=1 B=0x101000"},
      // Counts are read like strtol: blanks, a sign, then digits.
      {{{prop::Widows, " +3x"}, {prop::Orphans, "1"}}, "kind=1 pflags=0x40 f214=1 B=0x101000"},
      {{{prop::Widows, "-5"}, {prop::Orphans, "abc"}}, "kind=1 f214=1 B=0x1000"},
      // Huge numbers are clamped before they are narrowed.
      {{{prop::Width, "99999999999999999999999999in"}},
       "kind=1 pflags=0x20 f214=1 B=0x101000 | 9(4,3,0;2147483647)"},
      {{{prop::Width, "99999999999999999999999999%"}},
       "kind=1 pflags=0x20 f214=1 B=0x101000 | 9(5,3,0;2147483647)"},
      // A spacing has 15 bits (bit 15 marks exact twips).
      {{{prop::LineHeight, "99999999999999999999999999em"}},
       "kind=1 pflags=0x20 spacing=32767 f214=1 B=0x101040"},
      // Negative sizes and line heights are none.
      {{{prop::FontSize, "-1pt"}}, "kind=1 pflags=0x20 f214=1 B=0x101000"},
      {{{prop::LineHeight, "-50%"}}, "kind=1 pflags=0x20 f214=1 B=0x101000"},
      // An empty first family still sets the face flag, with empty names.
      {{{prop::FontFamily, ",Arial"}}, "kind=1 pflags=0x20 f214=1 A=0x1 B=0x101000"},
      {{{prop::FontFamily, "Caf\xE9, serif"}},
       "kind=1 face=\"Caf\\xe9\" wface=\"Caf\\u00e9\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
      // Exactly 32 bytes: no terminator in either field.
      {{{prop::FontFamily, "abcdefghijklmnopqrstuvwxyz012345"}},
       "kind=1 face=\"abcdefghijklmnopqrstuvwxyz012345\" "
       "wface=\"abcdefghijklmnopqrstuvwxyz012345\" pflags=0x20 f214=1 A=0x1 B=0x101000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, convertOne(c.declarations)) << c.declarations.front().second;
  }
}

TEST(ImportConversion, FloatIsWrittenOnceAndMarginsFollowSourceOrder) {
  // A table cell writes float from the cell conversion only.
  EXPECT_EQ(
      "kind=1 pflags=0x20 left=40 f214=1 B=0x101002 | "
      "1(19,0,0){b=0,0,0,0 p=30,0,30,0 bg=0x50000000 va=0 fl=0x300} 3(4,3,0;40) 19(33,0,0)",
      convertOne({{prop::VerticalAlign, "top"},
                  {prop::MarginLeft, "1pt"},
                  {prop::Float, "right"},
                  {prop::MarginLeft, "2pt"}}));
  // Margins and borders see every rule of the selector, in order; the
  // merged style sees only the last value.
  Conversion conversion;
  conversion.rule("p", {{prop::MarginLeft, "1pt"}, {prop::Display, "block"}});
  conversion.rule("q", {{prop::MarginLeft, "9pt"}});
  conversion.rule("p", {{prop::MarginRight, "2pt"}, {prop::BorderTopStyle, "double"}});
  conversion.rule("p", {{prop::BorderTopWidth, "1pt"}});
  EXPECT_EQ(
      "kind=1 pflags=0x20 left=20 right=40 border=0x44 bwidth=20 f214=1 B=0x101186 | 1(7,0,0) "
      "3(4,3,0;20) 3(6,3,0;40)",
      conversion.dump("p"));
}

TEST(ImportAssembly, CompleteRecordsMoveOutAndALargeRecordGrowsTheBufferExactly) {
  Conversion conversion;
  const std::string big(32000, 'a');
  conversion.rule("x", {{prop::Color, "red"}});
  conversion.rule(big, {{prop::MarginTop, "6pt"}});
  RecordWriter& writer = conversion.writer();
  conversion.dump("x");
  EXPECT_EQ(0u, writer.output.size());
  EXPECT_EQ(276u, writer.used);

  // Appending the big record's name moves record x into the block; the
  // buffer then grows to exactly the record's size, once for the name and
  // once for its sub-record.
  conversion.dump(big);
  EXPECT_EQ(276u, writer.output.size());
  EXPECT_EQ(16u + 276u, writer.totalSize);
  EXPECT_EQ(0u, writer.recordStart);
  EXPECT_EQ(274u + 64000u + 24u, writer.used);
  EXPECT_EQ(writer.used, writer.recordWritten);
  EXPECT_EQ(writer.used, writer.capacity);
  EXPECT_EQ(2u, writer.recordCount);

  // The same text again is a duplicate; a different case is not.
  EXPECT_EQ("<no record>", conversion.dump("x"));
  EXPECT_EQ("<no record>", conversion.dump(big));
  EXPECT_EQ(2u, writer.recordCount);
  EXPECT_EQ("-", conversion.dump("X"));
  EXPECT_EQ(3u, writer.recordCount);
}

// A record's name is its selector text in UTF-16LE: ASCII as itself, a byte
// 0x80-0xFF as the code page maps it (0x80 is U+20AC), wherever it stands in
// a long name; a name the 16-bit byte count cannot hold makes no record.
TEST(ImportAssembly, NamesAreTheSelectorTextWidened) {
  const std::string tail(40, 'n');
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {".a", u".a"},
      {tail, std::u16string(40, u'n')},
      {"\x80" + tail, u"\u20AC" + std::u16string(40, u'n')},
      {tail.substr(0, 5) + "\x80" + tail, std::u16string(5, u'n') + u"\u20AC" + std::u16string(40, u'n')},
      {tail.substr(0, 17) + "\x80" + tail.substr(0, 3),
       std::u16string(17, u'n') + u"\u20AC" + std::u16string(3, u'n')},
      {tail + "\x80", std::u16string(40, u'n') + u"\u20AC"},
      {std::string(32767, 'a'), std::u16string(32767, u'a')},
  };
  RecordWriter writer;
  writer.open();
  for (const auto& [name, wide] : cases) {
    SCOPED_TRACE(name.size());
    ASSERT_TRUE(writer.setName(name));
    writer.beginRecord();
    const Bytes record = writer.currentRecord();
    ASSERT_EQ(record.size(), host::record::kFixedSize + 2 * wide.size());
    EXPECT_EQ(loadU16(writer.fixedPart(), host::record::NameLength), 2 * wide.size());
    std::u16string written;
    for (std::size_t i = host::record::kFixedSize; i + 1 < record.size(); i += 2) {
      written.push_back(static_cast<char16_t>(record[i] | record[i + 1] << 8));
    }
    EXPECT_TRUE(written == wide);
    writer.endRecord();
  }
  EXPECT_FALSE(writer.setName(std::string(32768, 'a')));
  EXPECT_FALSE(writer.setName(std::string(32767, 'a') + "\x80"));
}

TEST(ImportConversion, LeadingIntegerAndNarrowing) {
  EXPECT_EQ(12, leadingInteger("  12  "));
  EXPECT_EQ(-7, leadingInteger("-7lines"));
  EXPECT_EQ(0, leadingInteger("x1"));
  EXPECT_EQ(0, leadingInteger("+"));
  EXPECT_EQ(std::numeric_limits<std::int64_t>::max(), leadingInteger("123456789012345678901234567890"));
  EXPECT_EQ(-std::numeric_limits<std::int64_t>::max(), leadingInteger("-123456789012345678901234567890"));

  EXPECT_EQ(0, truncateToInt32(std::nan("")));
  EXPECT_EQ(std::numeric_limits<std::int32_t>::max(), truncateToInt32(HUGE_VAL));
  EXPECT_EQ(std::numeric_limits<std::int32_t>::min(), truncateToInt32(-HUGE_VAL));
  EXPECT_EQ(-1, truncateToInt32(-1.9));
  EXPECT_EQ(0xFFFFu, low16(-1));
  EXPECT_EQ(25536u, low16(-40000));
}

}  // namespace
}  // namespace cssfilter
