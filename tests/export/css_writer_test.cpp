// The CSS text writer: the exact bytes of rules, font names as escaped CSS strings,
// and delivery through the 8000-byte buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "export/css_writer.h"
#include "export_harness.h"

namespace cssfilter::exporttest {
namespace {

// An export context in memory mode with its 1-byte output block, as
// validateHostBlock leaves it.
class WriterTest : public ::testing::Test {
 protected:
  WriterTest() : context(nullptr, testing::memoryMode(), &result, nullptr, nullptr) {
    context.output.reserve(1);
  }

  void addRule(std::string_view selector, const std::vector<std::pair<PropertyId, std::string>>& declarations) {
    writeRule(writer, selector, declarations);
  }
  // Flushes the rest and returns everything delivered.
  std::string write() {
    context.flushOutput();
    return delivered();
  }
  std::string delivered() const {
    const char* text = static_cast<const char*>(GlobalLock(context.output.handle()));
    std::string out(text, context.total);
    EXPECT_EQ('\0', text[context.total]);
    GlobalUnlock(context.output.handle());
    return out;
  }

  HGLOBAL result = nullptr;
  ExportContext context;
  RuleWriter writer{context};
};

TEST_F(WriterTest, RulesWithoutDeclarationsWriteNothing) {
  writer.begin("Empty");
  EXPECT_FALSE(writer.end());
  addRule("Nothing", {});
  EXPECT_EQ("", write());
  EXPECT_EQ(0u, context.total);
}

TEST_F(WriterTest, WritesRulesWithCrLfAndTabs) {
  addRule("Strong", {{prop::FontWeight, "bold"}});
  addRule("Em", {{prop::FontStyle, "italic"}, {prop::TextDecoration, "underline "}});
  addRule("Em", {{prop::FontFamily, "Times New Roman"}});
  const std::string strong = "Strong {\r\n\tfont-weight: bold;\r\n}\r\n";
  EXPECT_EQ(34u, strong.size());
  EXPECT_EQ(strong +
                "Em {\r\n\tfont-style: italic;\r\n\ttext-decoration: underline ;\r\n}\r\n"
                "Em {\r\n\tfont-family: 'Times New Roman';\r\n}\r\n",
            write());
}

// A face is written so that no CSS reader sees structure in it: only
// letters, digits, inner spaces, "-", "." and the code page's bytes 0x80-0xFF
// stay.
TEST(EscapedFace, EveryOtherByteIsAHexEscape) {
  const std::pair<std::string, std::string> cases[] = {
      {"Arial", "Arial"},
      {"Times New Roman", "Times New Roman"},
      {"MS-Mincho 2.0", "MS-Mincho 2.0"},
      {"Bob's Font", "Bob\\27 s Font"},
      {"Back\\slash", "Back\\5c slash"},
      {"A;B,C_D", "A\\3b B\\2c C\\5f D"},
      {"A}p{font-weight:bold}", "A\\7d p\\7b font-weight\\3a bold\\7d "},
      {"/**/<!---->", "\\2f \\2a \\2a \\2f \\3c \\21 ----\\3e "},
      {"\"Quoted\"", "\\22 Quoted\\22 "},
      {"Line\nBreak", "Line\\a Break"},
      {std::string("\x01\x1f\x7f", 3), "\\1 \\1f \\7f "},
      {"Caf\xE9 \xFF\x80", "Caf\xE9 \xFF\x80"},
      // A reader trims spaces at the ends of a family name.
      {" Lead and trail  ", "\\20 Lead and trail \\20 "},
      {" ", "\\20 "},
  };
  for (const auto& [face, body] : cases) EXPECT_EQ(body, escapedFace(face)) << face;
}

TEST_F(WriterTest, FontFamilyIsAnEscapedCssString) {
  addRule("F", {{prop::FontFamily, "O'Neil\\\tSans"}});
  EXPECT_EQ("F {\r\n\tfont-family: 'O\\27 Neil\\5c \\9 Sans';\r\n}\r\n", write());
}

// Rules of exactly 100 bytes: the buffer is delivered after each rule that
// brings the pending count to 6000, and the rest stays pending.
TEST_F(WriterTest, FlushesAfterTheRuleThatReachesTheThreshold) {
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    char selector[8];
    std::snprintf(selector, sizeof selector, "s%03d", i);
    const std::string value(78, static_cast<char>('a' + i % 26));
    addRule(selector, {{prop::Color, value}});
    expected += std::string(selector) + " {\r\n\tcolor: " + value + ";\r\n}\r\n";
  }
  ASSERT_EQ(20000u, expected.size());
  EXPECT_EQ(18000u, context.total);
  EXPECT_EQ(2000u, context.pending);
  context.flushOutput();
  EXPECT_EQ(expected, delivered());
}

// Pieces longer than the free space or than the whole buffer are delivered
// whole, in order.
TEST_F(WriterTest, LongSelectorsAreWrittenWhole) {
  std::string expected;
  for (std::size_t length : {5000u, 3990u, 20000u, 7999u, 8000u, 8001u}) {
    const std::string selector(length, 'x');
    addRule(selector, {{prop::TextAlign, "left"}});
    expected += selector + " {\r\n\ttext-align: left;\r\n}\r\n";
  }
  EXPECT_EQ(expected, write());
}

TEST(WriterFileMode, DeliveriesConcatenateToTheText) {
  testing::HostFile file;
  ExportContext context(nullptr, file.handle(), nullptr, nullptr, nullptr);
  RuleWriter writer(context);
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    const std::string selector = "rule" + std::to_string(i);
    writeRule(writer, selector, {{prop::FontFamily, "Arial"}, {prop::FontSize, std::to_string(i) + "pt"}});
    expected += selector + " {\r\n\tfont-family: 'Arial';\r\n\tfont-size: " + std::to_string(i) + "pt;\r\n}\r\n";
  }
  EXPECT_GE(context.total, 6000u);
  EXPECT_LT(context.pending, 6000u);
  context.flushOutput();
  EXPECT_EQ(expected, file.contents());
}

}  // namespace
}  // namespace cssfilter::exporttest
