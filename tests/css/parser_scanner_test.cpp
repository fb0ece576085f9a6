// The scanner and driver: how CSS text is cut into rules, and how stray
// text, comments, comment markers and at-rules are recovered from.
#include <gtest/gtest.h>

#include <string>

#include "css/import_sheet.h"
#include "css/scanner.h"
#include "css/support/reference_sheet.h"

namespace cssfilter {
namespace {

using testing::parseToDump;

struct Case {
  const char* css;
  const char* dump;
};

TEST(ParserScanner, CutsTextIntoRulesAndRecoversFromStrayText) {
  const Case cases[] = {
      {"", "-1"},
      {" \n\t \r\n", ""},
      {"h1{color:red}", "h1{color:red}"},
      {"h1{color:red}h1{margin-top:1px}", "h1{color:red}h1{margin-top:1px}"},
      // A stray prelude ending in ";" is thrown away.
      {"stray; h1{color:red}", "h1{color:red}"},
      {"a;b;h1{color:red}", "h1{color:red}"},
      // Without "@", a "}" after the ";" starts the next prelude.
      {"x;}h1{color:red}", "}h1{color:red}"},
      {"h1{color:red}}p{color:blue}", "h1{color:red}}p{color:blue}"},
      // At-rule statements are skipped, with a "}" right after their ";".
      {"@import url(x.css);h1{color:red}", "h1{color:red}"},
      {"@charset \"x\";}h1{color:red}", "h1{color:red}"},
      {"x@y;h1{color:red}", "h1{color:red}"},
      // At-rule blocks are skipped whole, up to their matching "}": none of
      // their nested rules is kept and no "}" reaches the next prelude.
      {"@font-face{font-family:x}h1{color:red}", "h1{color:red}"},
      {"@media screen{h1{color:red}}p{color:blue}", "p{color:blue}"},
      {"@media screen{h1{color:red}\n}\np{color:blue}", "p{color:blue}"},
      {"@media screen { h1 {color:red} h2 {color:blue} } h2 {color:green}", "h2{color:green}"},
      {"@supports (x){@media y{a{color:red}}b{color:red}}p{color:blue}", "p{color:blue}"},
      // Braces inside comments do not count; an open block runs to the end.
      {"@media x{/*}*/a{color:red}}p{color:blue}", "p{color:blue}"},
      {"@media x{a{color:red}p{color:blue}", ""},
      {"@media x{a{color:red}}}p{color:blue}", "}p{color:blue}"},
      // The end of the text completes a block but loses a prelude.
      {"h1{color:red", "h1{color:red}"},
      {"h1{color:red;margin-top:1px", "h1{color:red;margin-top:1px}"},
      {"h1{color:red}p", "h1{color:red}"},
      {"h1{", ""},
      {"h1", ""},
      // A block without a prelude, or with an empty body, adds no rule.
      {"{color:red}p{color:blue}", "p{color:blue}"},
      {"h1{}", ""},
      {"h1{ }", ""},  // the scanner skips the space before reading the body
      {"h1{/* only */}", ""},
      {"h1{/**/ }", "h1{}"},  // a body of one space: a rule, no declarations
      {"h1{nothing valid}", "h1{}"},
      // Control characters are dropped, not replaced.
      {"div,\np{color:red}", "div,p{color:red}"},
      {"div\np{color:red}", "divp{color:red}"},
      {"p{font-family:Times\nNew}", "p{font-family:TimesNew}"},
      {"p\x01\x7f{color:\x1fred}", "p{color:red}"},
      // A block ends at a "}" outside strings, comments and escapes, and a
      // string keeps its bytes, comment markers included.
      {"p{font-family:\"a;b\"}", "p{font-family:a;b}"},
      {"p{font-family:\"a}b\"}q{color:red}", "p{font-family:a}b}q{color:red}"},
      {"p{font-family:'a/*}*/b'}", "p{font-family:a/*}*/b}"},
      {"p{/*}*/color:red}q{color:blue}", "p{color:red}q{color:blue}"},
      {"p{font-family:a\\}b}q{color:red}", "p{font-family:a\\}b}q{color:red}"},
      {"p{font-family:\"a\\\"}\"}", "p{font-family:a\\\"}}"},
      // A string left open ends at its line: its declaration is dropped and
      // the block goes on; one left open at the end of the text ends there.
      {"p{font-family:\"a}\n;color:red}q{color:blue}", "p{color:red}q{color:blue}"},
      {"p{font-family:'a\r\n}q{color:blue}", "p{}q{color:blue}"},
      {"p{font-family:\"a\\\nb\"}", "p{font-family:ab}"},
      // A backslash before a line break escapes nothing outside a string.
      {"p{font-family:a\\\n\"b;c\";color:red}", "p{font-family:a\\ \"b;c\";color:red}"},
      {"p{color:red;font-family:\"a b", "p{color:red;font-family:a b}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToDump(c.css), c.dump) << "css: " << c.css;
  }
}

// Print media and cascade layers hold the sheet's own rules: they are read as
// if they stood at the top level, nested blocks judged the same way.
TEST(ParserScanner, ReadsTheRulesOfPrintAndLayerBlocks) {
  const Case cases[] = {
      {"@media print{h1{color:red}}p{color:blue}", "h1{color:red}p{color:blue}"},
      {"@media all { h1 {color:red} } @media screen { h2 {color:red} } p{color:blue}",
       "h1{color:red}p{color:blue}"},
      {"@layer base{@media print{a{color:red}}@media screen{b{color:red}}c{color:red}}d{color:red}",
       "a{color:red}c{color:red}d{color:red}"},
      {"@layer{@layer x{a{color:red}}}b{color:red}", "a{color:red}b{color:red}"},
      {"@media print{@supports (x){a{color:red}}b{color:red}}c{color:red}",
       "b{color:red}c{color:red}"},
      // Inside, a statement's "}" closes the block; stray text before a "}"
      // is thrown away; an open block runs to the end.
      {"@media print{@import x;}a{color:red}}b{color:red}", "a{color:red}}b{color:red}"},
      {"@media print{a{color:red}stray}b{color:red}", "a{color:red}b{color:red}"},
      {"@media print{a{color:red}", "a{color:red}"},
      // Outside every block a "}" is still part of the next prelude.
      {"@media print{a{color:red}}}b{color:red}", "a{color:red}}b{color:red}"},
      {"@layer a, b;p{color:red}", "p{color:red}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToDump(c.css), c.dump) << "css: " << c.css;
  }
}

// A skipped block is skipped whole: the braces of its strings and escapes
// do not count.
TEST(ParserScanner, SkipsAtRuleBlocksPastStringsAndEscapes) {
  const Case cases[] = {
      {"@media x { a { content: \"}\" } } b { color: red }", "b{color:red}"},
      {"@media x{a{content:'{{'}}b{color:red}", "b{color:red}"},
      {"@media x{a{content:\"\\\"}\"}}b{color:red}", "b{color:red}"},
      {"@media x{a{x:\\}}}b{color:red}", "b{color:red}"},
      // An unclosed string ends at the line break, as in CSS; it does not
      // swallow the rest of the sheet.
      {"@media x{a{content:\"open\n}}b{color:red}", "b{color:red}"},
      {"@media x{a{content:'open}}\r\n}}b{color:red}", "b{color:red}"},
      // A comment inside a string is the string's text.
      {"@media x{a{content:\"/*\"}}b{color:red}/**/", "b{color:red}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToDump(c.css), c.dump) << "css: " << c.css;
  }
}

TEST(ParserScanner, WhichAtRuleBlocksHoldTheSheetsOwnRules) {
  const std::pair<const char*, bool> cases[] = {
      {"@media print", true},
      {"@MEDIA Print", true},
      {"@media all", true},
      {"@media only print", true},
      {"@media screen, print", true},
      {"@media (min-width: 1px), all", true},
      {"@media /* x */ print /* y */", true},
      {"@media print /* never closed", true},
      {"@media print,screen", true},
      {"@media screen,only print", true},
      {"@media pr/**/int", false},
      {"@media print(x)", false},
      {"@media all and", false},
      {"@layer", true},
      {"@layer base", true},
      {"@layer framework.base", true},
      {"@media print and (orientation: landscape)", false},
      {"@media not print", false},
      {"@media only screen", false},
      {"@media screen", false},
      {"@media (min-width: 1px)", false},
      {"@media only", false},
      {"@media", false},
      {"@supports (display: grid)", false},
      {"@font-face", false},
      {"x @media print", false},
      {"@mediaprint", false},
  };
  for (const auto& [prelude, read] : cases) EXPECT_EQ(rulesAreRead(prelude), read) << prelude;
}

TEST(ParserScanner, SkipsCommentsAndCommentMarkers) {
  const Case cases[] = {
      {"/* a */h1/* b */{/* c */color:red;/* d */margin-top:1px/* e */}/* f */",
       "h1{color:red;margin-top:1px}"},
      {"h1{color:/* x */red}", "h1{color:red}"},
      {"/**//**/h1{color:red}", "h1{color:red}"},
      // An unterminated comment swallows the rest; the block it interrupts is
      // completed with what was read before it.
      {"h1{color:red /* never closed p{color:blue}", "h1{color:red}"},
      {"h1{color:red}/* p{color:blue}", "h1{color:red}"},
      {"h1/*{color:red}", ""},
      // "/*/" does not close the comment it opens.
      {"/*/ h1{color:red} */p{color:blue}", "p{color:blue}"},
      {"/* x **/p{color:blue}", "p{color:blue}"},
      {"/* x *", ""},
      // HTML comment markers around a style sheet change nothing.
      {"<!--h1{color:red}-->p{color:blue}", "h1{color:red}p{color:blue}"},
      {"<!-- h1{color:red} -->", "h1{color:red}"},
      {"<!--\nh1{color:red}\n-->\n", "h1{color:red}"},
      // With fewer than five bytes left a marker is not skipped; it is lost
      // as an unfinished prelude.
      {"<!--", ""},
      {"h1{color:red}-->", "h1{color:red}"},
      {"h1{color:red}-->p", "h1{color:red}"},
      // Markers are recognised inside preludes and blocks too.
      {"h1<!--{color:red}", "h1{color:red}"},
      {"h1{color:red-->;margin-top:1px}", "h1{color:red;margin-top:1px}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseToDump(c.css), c.dump) << "css: " << c.css;
  }
}

TEST(ParserScanner, StepsThroughPreludesAndBlocks) {
  Scanner scanner;
  ASSERT_TRUE(scanner.setInput("  h1 /*x*/ { color : red } @page{x}"));
  scanner.scanNext();
  EXPECT_EQ(scanner.state(), SelectorRead);
  EXPECT_EQ(scanner.tokenText(), "h1  ");
  scanner.scanNext();
  EXPECT_EQ(scanner.state(), BlockRead);
  EXPECT_EQ(scanner.tokenText(), "color : red ");
  scanner.setState(ExpectRule);
  scanner.scanNext();
  EXPECT_EQ(scanner.state(), InAtRule);
  EXPECT_EQ(scanner.tokenText(), "@page");
  // An at-rule's block is skipped, not collected.
  scanner.scanNext();
  EXPECT_EQ(scanner.state(), BlockRead);
  EXPECT_EQ(scanner.tokenText(), "");
  EXPECT_TRUE(scanner.atEnd());

  // New input replaces the old one.
  EXPECT_FALSE(scanner.setInput(""));
  EXPECT_TRUE(scanner.atEnd());
  EXPECT_FALSE(scanner.setInput(nullptr));
}

TEST(ParserScanner, EmptyTextLeavesTheSheetUntouched) {
  ImportSheet sheet;
  ASSERT_EQ(sheet.parse("h1{color:red}"), 0);
  EXPECT_EQ(sheet.parse(""), -1);
  EXPECT_EQ(sheet.ruleCount(), 1u);
  EXPECT_EQ(sheet.parse(nullptr), -1);
}

TEST(ParserScanner, AnyBytesParseWithoutHarm) {
  // Every byte value in preludes, bodies and comments; bytes 0x80-0xFF are
  // letters of the ANSI code page and stay in selectors and values.
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string css = all + "{" + all + "}" + all + "/*" + all;
  ImportSheet sheet;
  EXPECT_EQ(sheet.parse(css.c_str()), 0);

  EXPECT_EQ(parseToDump("h\xe9{font-family:r\xff" "ed}"), "h\xe9{font-family:r\xff" "ed}");
  EXPECT_EQ(parseToDump("\xa0h1{color:red}"), "\xa0h1{color:red}");
}

// Each of these would take minutes if a step were quadratic in the input.
TEST(ParserScanner, LargeInputsParseInLinearTime) {
  const std::size_t big = 1u << 20;
  std::string rules;
  while (rules.size() < big) rules += "p.x > a , h1 + h2{color:red;margin:1px 2px}\n";
  ImportSheet many;
  ASSERT_EQ(many.parse(rules.c_str()), 0);
  EXPECT_GT(many.ruleCount(), 20000u);

  std::string oneLongSelector;
  std::size_t parts = 0;
  for (; oneLongSelector.size() < big; ++parts) oneLongSelector += "a  >  b + ";
  EXPECT_EQ(parseToDump(oneLongSelector + "{color:red}").size(), 4 * parts + 11);

  std::string longValues = "p{font:";
  while (longValues.size() < big) longValues += "'a \"b ";
  longValues += ";margin:";
  while (longValues.size() < 2 * big) longValues += "1px ";
  longValues += ";font-family:";
  longValues.append(big, ' ');
  longValues += "}";
  ImportSheet values;
  ASSERT_EQ(values.parse(longValues.c_str()), 0);
  ASSERT_EQ(values.ruleCount(), 1u);

  std::string noBrace(big, 'x');
  EXPECT_EQ(parseToDump(noBrace), "");
  std::string comments;
  while (comments.size() < big) comments += "/**/";
  EXPECT_EQ(parseToDump(comments + "/*" + noBrace + "*/h1{color:red}"), "h1{color:red}");
}

}  // namespace
}  // namespace cssfilter
