// QM_Import on the CSS that real style sheets are written in: at-rule blocks,
// priority markers, letters beyond ASCII, keywords in capitals, lengths too
// large for their fields, border width keywords, blank selectors, characters
// outside the code page, escaped face names, and declarations cut as CSS
// cuts them.  Each table is {CSS text -> every record of the block}; the
// last test imports the shared corpus.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/corpus.h"
#include "support/document_builder.h"
#include "support/host_file.h"
#include "support/import_run.h"
#include "support/style_block_reader.h"

namespace cssfilter::testing {
namespace {

StyleBlockView importText(const void* text) { return importStyleText(text); }

// Most converted records carry two-line widow control and field 214: the
// dumps end in "pflags=0x20 f214=1 ... B=0x101000".

TEST(ImportMends, AtRuleBlocksAreSkippedWhole) {
  expectRecords({
      // A screen-only rule stays out, and no "}" is glued to the next name.
      {"@media screen { h1 {color:red} h2 {color:blue} } h2 {color:green}",
       "h2 {kind=1 color=0x8000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"@media (min-width: 1px) { @supports (x) { a {color:red} } b {color:red} }\n"
       ".btn {color:red}",
       ".btn {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"@font-face { font-family: X; src: url(x.woff) } @page { margin: 1in } p {color:red}",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // Braces inside comments do not count.
      {"@media x { /* } */ a {color:red} } p {color:red}",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // An open at-rule block runs to the end of the text.
      {"p {color:red} @media screen { q {color:blue}",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // At-rule statements are skipped as before.
      {"@import url(x.css); @charset \"x\"; p {color:red}",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
  });
}

TEST(ImportMends, DeclarationsAreCutOutsideStringsBracketsAndEscapes) {
  expectRecords({
      // A ";" or ":" in a string is the string's: the face keeps it, and no
      // colour or size comes out of it.
      {"p { content: \"a;color:blue;\"; font-family: \"x;font-size:30pt\" }",
       "p {kind=1 face=\"x;font-size:30pt\" wface=\"x;font-size:30pt\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      {"p { font-family: 'a:b !important' }",
       "p {kind=1 face=\"a:b !important\" wface=\"a:b !important\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      // A "}" in a string or a comment ends no block.
      {"a { content: \"}\" ; color: red } b { color: blue }",
       "a {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} "
       "b {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"a { /* } */ color: red } b { /* ; color: blue */ }",
       "a {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} b {-}"},
      // Inside brackets a ";" ends nothing, wherever the closing bracket is
      // (a bracket of another kind closes nothing).
      {"p { color: red; x: f(a;color:blue) }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: red; x: [a;color:blue]; y: (];color:blue) }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: red; x: {a;color:blue }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { background: url(data:image/png;base64,iVBORw0KGgo=) red; margin-top: 6pt }",
       "p {kind=1 back=0xff pflags=0x20 before=120 f214=1 A=0x100 B=0x101010 | 3(5,3,0;120)}"},
      // Escapes: "\;" and "\}" are bytes of the value.
      {"p { color: red; font-family: a\\;color:blue }",
       "p {kind=1 face=\"a;colorblue\" wface=\"a;colorblue\" color=0xff pflags=0x20 f214=1 A=0x81 B=0x101000}"},
      {"p { font-family: a\\}b; color: red } q { color: blue }",
       "p {kind=1 face=\"a}b\" wface=\"a}b\" color=0xff pflags=0x20 f214=1 A=0x81 B=0x101000} "
       "q {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // A string left open at the end of a line drops its declaration and
      // nothing else; one left open at the end of the sheet ends there.
      {"p { font-family: \"Open\n; color: red }\nq { color: blue }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} "
       "q {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: red; font-family: 'Open\n}\nq { color: blue }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} "
       "q {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: red; font-family: \"Open Sans",
       "p {kind=1 face=\"Open Sans\" wface=\"Open Sans\" color=0xff pflags=0x20 f214=1 A=0x81 B=0x101000}"},
  });
}

// The scanner reads a body sixteen bytes a round: a quote, a ";" or a "}"
// in a string on either side of the end of a round changes nothing.
TEST(ImportMends, StringsAcrossTheScannersRounds) {
  for (std::size_t n = 0; n <= 30; ++n) {
    const std::string face = std::string(n, 'x') + ";}";
    for (const char* quote : {"\"", "'"}) {
      const std::string css = "p{font-family:" + std::string(quote) + face + quote + ";color:red}q{color:blue}";
      EXPECT_EQ("p {kind=1 face=\"" + face + "\" wface=\"" + face +
                    "\" color=0xff pflags=0x20 f214=1 A=0x81 B=0x101000} "
                    "q {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}",
                blockDump(importStyleText(css)))
          << css;
    }
  }
}

TEST(ImportMends, PriorityMarkerIsNotPartOfTheValue) {
  expectRecords({
      {"p { color: red !important; font-family: Arial !important }",
       "p {kind=1 face=\"Arial\" wface=\"Arial\" color=0xff pflags=0x20 f214=1 A=0x81 "
       "B=0x101000}"},
      {"p { margin-top: 6pt ! IMPORTANT; text-align: center!Important }",
       "p {kind=1 pflags=0x8020 before=120 f214=1 B=0x101011 | 3(5,3,0;120)}"},
      // Merging is unchanged: the later declaration wins, marker or not.
      {"p { color: blue !important; color: red }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: red } p { color: blue !important }",
       "p {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // Shorthands see the value without the marker.
      {"p { display: block; border: 1pt solid red !important }",
       "p {kind=1 pflags=0x20 border=0x2f bwidth=20 f214=1 B=0x101180 | 1(7,0,0)}"},
  });
}

TEST(ImportMends, LettersBeyondAsciiStayInValues) {
  expectRecords({
      {"p { font-family: Caf\xE9 }",
       "p {kind=1 face=\"Caf\\xe9\" wface=\"Caf\\u00e9\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      {"p { font-family: '\xC6r\xF8sk\xF8" "bing Sans', serif }",
       "p {kind=1 face=\"\\xc6r\\xf8sk\\xf8" "bing Sans\" wface=\"\\u00c6r\\u00f8sk\\u00f8" "bing "
       "Sans\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
  });
}

TEST(ImportMends, KeywordsMatchInAnyLetterCase) {
  expectRecords({
      // Without the mend the value check passed these and the mapping
      // ignored them; "display: BLOCK" with padding became a table cell.
      {"p { font-weight: BOLD; text-align: CENTER; display: BLOCK; padding: 2pt; "
       "text-decoration: UNDERLINE }",
       "p {kind=1 weight=700 underline=1 pflags=0x8020 f214=1 A=0x14 B=0x101001 | 1(7,0,0)}"},
      {"p { display: Block; border-style: SOLID; border-width: 2pt }",
       "p {kind=1 pflags=0x20 border=0x2f bwidth=40 f214=1 B=0x101180 | 1(7,0,0)}"},
      {"span { DISPLAY: Inline; font-style: ITALIC; text-decoration: Line-Through None "
       "UNDERLINE }",
       "span {kind=2 italic=1 underline=1 pflags=0x20 f214=1 A=0x38 B=0x101000 | 1(6,0,0)}"},
      {"li { list-style: SQUARE Inside }",
       "li {kind=1 pflags=0x20 list=2 f214=1 f216=32 bullet=127 f226=-1 B=0x17980a}"},
      {"li { list-style-type: Upper-Roman }",
       "li {kind=1 pflags=0x20 left=360 indent=-360 list=6 f214=1 f216=32 f219=1 f223=32 "
       "B=0x1c980a}"},
      {"td { vertical-align: MIDDLE; white-space: NoWrap; page-break-before: ALWAYS; "
       "float: LEFT; position: Absolute }",
       "td {kind=1 pflags=0x30 f214=1 B=0x101000 | "
       "1(19,0,0){b=0,0,0,0 p=30,0,30,0 bg=0x50000000 va=1 fl=0x300} 13(30,0,0) 19(34,0,0) "
       "8(27,0,0) 21(35,0,0)}"},
      {"p { line-height: NORMAL; font: BOLD 12PT ArIaL }",
       "p {kind=1 size=-240 weight=700 face=\"ArIaL\" wface=\"ArIaL\" pflags=0x20 spacing=100 "
       "f214=1 A=0x7 B=0x101040}"},
      // Generic families in any case; concrete faces keep their case.
      {"p { font-family: SERIF }",
       "p {kind=1 face=\"Times New Roman\" wface=\"Times New Roman\" pflags=0x20 f214=1 A=0x1 "
       "B=0x101000}"},
      {"p { font-family: Monospace, serif }",
       "p {kind=1 face=\"Courier New\" wface=\"Courier New\" pflags=0x20 f214=1 A=0x1 "
       "B=0x101000}"},
  });
}

TEST(ImportMends, LengthsSaturateInsteadOfWrapping) {
  expectRecords({
      // -9999px is -149985 twips; 2000pt is 40000.  The 32-bit margin
      // sub-record keeps the whole value.
      {"p { text-indent: -9999px; margin-top: 2000pt }",
       "p {kind=1 pflags=0x20 indent=-32768 before=32767 f214=1 B=0x101018 | 3(5,3,0;40000)}"},
      {"p { margin-left: 30in; margin-right: 1pt }",
       "p {kind=1 pflags=0x20 left=32767 right=20 f214=1 B=0x101006 | 3(4,3,0;43200) "
       "3(6,3,0;20)}"},
      {"p { font-size: 2000pt }", "p {kind=1 size=-32768 pflags=0x20 f214=1 A=0x2 B=0x101000}"},
      // A negative font size is no size at all.
      {"p { font-size: -12pt }", "p {kind=1 pflags=0x20 f214=1 B=0x101000}"},
      // A line spacing has 15 bits beside the exact-spacing bit.
      {"p { line-height: 2000pt }", "p {kind=1 pflags=0x20 spacing=65535 f214=1 B=0x101040}"},
      {"p { line-height: 99999% }", "p {kind=1 pflags=0x20 spacing=32767 f214=1 B=0x101040}"},
      {"p { line-height: -1em }", "p {kind=1 pflags=0x20 f214=1 B=0x101000}"},
      {"p { display: block; border-top-style: solid; border-top-width: 2000pt }",
       "p {kind=1 pflags=0x20 border=0x24 bwidth=32767 f214=1 B=0x101180 | 1(7,0,0)}"},
      {"td { padding-left: 2000pt; border-left-width: 2000pt; border-left-style: solid }",
       "td {kind=1 pflags=0x20 f214=1 B=0x101000 | "
       "1(19,0,0){b=32767,0,0,0 p=32767,0,30,0 bg=0x50000000 va=0 fl=0x311}}"},
      {"p { width: 2000pt; left: -2000pt }",
       "p {kind=1 pflags=0x20 f214=1 B=0x101000 | 9(4,3,0;40000)}"},
  });
}

TEST(ImportMends, BorderWidthKeywordsMeanTheSameEverywhere) {
  // 2px, 4px and 6px are 30, 60 and 90 twips.
  const char* const expected[] = {
      "p {kind=1 pflags=0x20 border=0x2f bwidth=30 f214=1 B=0x101180 | 1(7,0,0)}",
      "p {kind=1 pflags=0x20 border=0x2f bwidth=60 f214=1 B=0x101180 | 1(7,0,0)}",
      "p {kind=1 pflags=0x20 border=0x2f bwidth=90 f214=1 B=0x101180 | 1(7,0,0)}",
  };
  const char* const keywords[] = {"thin", "MEDIUM", "Thick"};
  for (int i = 0; i < 3; ++i) {
    const std::string k = keywords[i];
    const std::string forms[] = {
        "p { display: block; border-style: solid; border-width: " + k + " }",
        "p { display: block; border: " + k + " solid }",
        "p { display: block; border-style: solid; border-top-width: " + k +
            "; border-right-width: " + k + "; border-bottom-width: " + k +
            "; border-left-width: " + k + " }",
        "p { display: block; border-top: solid " + k + "; border-right: solid " + k +
            "; border-bottom: " + k + " solid; border-left: " + k + " solid }",
    };
    for (const std::string& css : forms) {
      EXPECT_EQ(expected[i], blockDump(importText(css.c_str()))) << css;
    }
  }
  expectRecords({
      {"td { border-top: thin solid; border-left-width: medium; border-left-style: double }",
       "td {kind=1 pflags=0x20 f214=1 B=0x101000 | "
       "1(19,0,0){b=60,30,0,0 p=30,0,30,0 bg=0x50000000 va=0 fl=0x303}}"},
  });
}

TEST(ImportMends, BlankSelectorsAddNoRecord) {
  expectRecords({
      {"a, { color: red }", "a {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"a , , b { color: red }",
       "a {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} "
       "b {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"/**/ , {color:red} p {color:blue}",
       "p {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
  });
}

// UTF-16 text with the byte-order mark FF FE.
std::vector<std::uint8_t> utf16(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  for (const char16_t unit : u"\uFEFF" + text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

TEST(ImportMends, CharactersOutsideTheCodePageBecomeQuestionMarks) {
  // U+0100 has a best fit ("A"), the fullwidth number sign (U+FF03) and
  // braces too ("#", "{", "}"): none of them may be used.  A "?" is no
  // value byte, so the face loses it.
  const std::vector<std::uint8_t> text =
      utf16(u"p\uFF03x { font-family: \u0100b\uFF5Bc } q\uFF5B\uFF5D { color: red }");
  EXPECT_EQ(
      "p?x {kind=1 face=\"bc\" wface=\"bc\" pflags=0x20 f214=1 A=0x1 B=0x101000} "
      "q?? {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}",
      blockDump(importText(text.data())));
}

TEST(ImportMends, ExportWritesANameOutsideTheCodePageWithQuestionMarks) {
  // A fullwidth "#" used to become "#" and fail the export with 11.
  const ByteVector document =
      DocumentBuilder().add(RecordBuilder(u"A\uFF03B", 2).charFlags(0x4).i16(18, 700)).bytes();
  HGLOBAL block = toGlobal(document);
  HGLOBAL text = nullptr;
  std::uint32_t length = 0;
  ASSERT_EQ(0, QM_Export(block, memoryMode(), &text, nullptr, &length));
  ASSERT_NE(nullptr, text);
  const std::string css = textOfGlobal(text);
  GlobalFree(text);
  GlobalFree(block);
  EXPECT_EQ(0u, css.find("A\\3f B {")) << css;
}

TEST(ImportMends, FaceEscapesAreDecodedLast) {
  expectRecords({
      // Hexadecimal escapes with their one optional whitespace byte.
      {"p { font-family: 'A\\3b B\\7d \\27 \\5c  C' }",
       "p {kind=1 face=\"A;B}'\\x5c C\" wface=\"A;B}'\\u005c C\" pflags=0x20 f214=1 A=0x1 "
       "B=0x101000}"},
      // An escaped comma is part of the name, not the end of the family.
      {"p { font-family: A\\2c B, serif }",
       "p {kind=1 face=\"A,B\" wface=\"A,B\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      {"p { font-family: A\\,B, serif }",
       "p {kind=1 face=\"A,B\" wface=\"A,B\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      {"p { font: bold 'X\\27 Y\\', Z' 12pt }",
       "p {kind=1 size=-240 weight=700 face=\"X'Y'\" wface=\"X'Y'\" pflags=0x20 f214=1 "
       "A=0x7 B=0x101000}"},
      // Single-character escapes, even of bytes values drop otherwise.
      {"p { font-family: a\\_b\\!c\\:d }",
       "p {kind=1 face=\"a_b!c:d\" wface=\"a_b!c:d\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      // At most six digits; the code page's bytes; "?" for what it lacks.
      {"p { font-family: \\0000411\\e9\\20AC\\ff }",
       "p {kind=1 face=\"A1\\xe9\\x80\\xff\" wface=\"A1\\u00e9\\u20ac\\u00ff\" pflags=0x20 "
       "f214=1 A=0x1 B=0x101000}"},
      {"p { font-family: x\\100 \\1F600 \\0 \\D800 \\110000 y }",
       "p {kind=1 face=\"x?????y\" wface=\"x?????y\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      // Two spaces after an escape: the second is part of the name.
      {"p { font-family: '\\41  B' }",
       "p {kind=1 face=\"A B\" wface=\"A B\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      // An escape does not make a generic family.
      {"p { font-family: \\73 erif }",
       "p {kind=1 face=\"serif\" wface=\"serif\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
  });
}

// A face as the export writes it: every byte other than ASCII letters and
// digits, space, "-", "." and 0x80-0xFF as a hexadecimal escape.
std::string escapedFace(const std::string& face) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char ch : face) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
        c == '-' || c == '.' || c >= 0x80) {
      out.push_back(ch);
      continue;
    }
    out += '\\';
    if (c >= 0x10) out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
    out += ' ';
  }
  return out;
}

TEST(ImportMends, HostileFacesWrittenAsEscapesComeBackByteForByte) {
  const std::string faces[] = {
      "A}p{font-weight:bold}", "A';font-weight:bold;x:'", "A/*", "B*/", "x<!--y-->",
      "a\"b'c", "back\\slash", "semi;colon", "com,ma", "under_score", "A; B",
      std::string("ctl\x01\x1f\x7f", 6), "y\xff\xe9", "#top", "@media",
  };
  for (const std::string& face : faces) {
    const std::string css =
        "p { font-family: '" + escapedFace(face) + "', serif } q { font-weight: bold }";
    const StyleBlockView view = importText(css.c_str());
    ASSERT_EQ(2u, view.count) << css;
    std::string stored;
    for (std::size_t i = 28; i < 60 && view.records[0].u8(i) != 0; ++i) {
      stored.push_back(static_cast<char>(view.records[0].u8(i)));
    }
    EXPECT_EQ(face, stored) << css;
    EXPECT_EQ("q", view.records[1].asciiName());
    EXPECT_EQ("kind=1 weight=700 pflags=0x20 f214=1 A=0x4 B=0x101000",
              dumpRecord(view.records[1]));
  }
}

// A face name holds at most 32 bytes, so a marker that reached it may be cut:
// the word "important", or a cut face ending in the start of " important".
bool holdsPriorityWord(std::string face) {
  for (char& c : face) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (face.find("important") != std::string::npos) return true;
  if (face.size() < 32) return false;
  const std::string marker = " important";
  for (std::size_t k = 4; k < marker.size(); ++k) {
    if (face.compare(face.size() - k, k, marker, 0, k) == 0) return true;
  }
  return false;
}

TEST(ImportMends, CorpusNamesAndFacesAreClean) {
  const std::vector<CorpusSheet> sheets = corpusSheets();
  if (sheets.empty()) GTEST_SKIP() << "no corpus at " << corpusDirectory();
  for (const CorpusSheet& sheet : sheets) {
    SCOPED_TRACE(sheet.path);
    const StyleBlockView view = importText(sheet.text.c_str());
    EXPECT_GT(view.count, 0u);
    for (const StyleRecordView& record : view.records) {
      const std::u16string name = record.name();
      EXPECT_FALSE(!name.empty() && name.front() == u'}') << record.asciiName();
      EXPECT_FALSE(name.find_first_not_of(u' ') == std::u16string::npos) << "blank name";
      std::string face;
      for (std::size_t i = 28; i < 60 && record.u8(i) != 0; ++i) {
        face.push_back(static_cast<char>(record.u8(i)));
      }
      EXPECT_FALSE(holdsPriorityWord(face)) << record.asciiName() << ": " << face;
    }
  }
}

}  // namespace
}  // namespace cssfilter::testing
