// The preview page, read as text: what each half of a specimen is given,
// which records are marked as losing something, what the page may refer
// to, and that the export of each record alone is its rule in the export of
// the whole sheet.  (tests/browser renders the pages in a browser.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "block_builder.h"
#include "block_decoder.h"
#include "host_io.h"
#include "import_report.h"
#include "preview_page.h"
#include "text_codec.h"
#include "text_sink.h"

using namespace cssfilter_cli;
namespace fs = std::filesystem;

namespace {

ImportReport reportOf(const fs::path &sheet) {
  return reportImport(sheet.filename().string(), importText(readFile(sheet.string())));
}

std::string unescaped(std::string text) {
  const std::pair<const char *, const char *> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto &[entity, c] : entities)
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, std::string(entity).size(), c);
  return text;
}

// The article of record `number`.
std::string articleOf(const std::string &page, std::size_t number) {
  const std::string id = "id=\"record-" + std::to_string(number) + "\"";
  const std::size_t at = page.find(id);
  if (at == std::string::npos) return {};
  const std::size_t begin = page.rfind("<article", at);
  return page.substr(begin, page.find("</article>", at) - begin);
}

// The style attributes of the specimens in `article`, left half first.
std::vector<std::string> specimenStyles(const std::string &article) {
  std::vector<std::string> styles;
  for (std::size_t at = article.find("class=\"specimen\""); at != std::string::npos;
       at = article.find("class=\"specimen\"", at + 1)) {
    const std::size_t end = article.find('>', at);
    const std::string tag = article.substr(at, end - at);
    const std::size_t style = tag.find("style=\"");
    styles.push_back(style == std::string::npos ? "" : unescaped(tag.substr(style + 7, tag.find('"', style + 7) - style - 7)));
  }
  return styles;
}

std::size_t occurrences(const std::string &text, const std::string &what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

const RecordReport &recordNamed(const ImportReport &report, const std::string &name) {
  for (const RecordReport &r : report.records)
    if (r.name == name) return r;
  throw std::runtime_error("no record " + name);
}

class PreviewPage : public ::testing::Test {
 protected:
  void SetUp() override {
    report = reportOf(fs::path(CSSFILTER_TEST_DATA_DIR) / "preview.css");
    exported = exportRecords(report);
    Bytes bytes;
    TextSink sink(bytes);
    writePreviewPage(report, exported, sink);
    sink.flush();
    page.assign(bytes.begin(), bytes.end());
  }
  ImportReport report;
  std::vector<ExportedRecord> exported;
  std::string page;
};

TEST_F(PreviewPage, EveryRecordHasItsAnchorAndEachWithFormattingASpecimen) {
  std::size_t withFormatting = 0;
  for (const RecordReport &r : report.records) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(occurrences(page, "id=\"record-" + std::to_string(r.number) + "\""), 1u);
    const std::string article = articleOf(page, r.number);
    EXPECT_EQ(occurrences(article, "class=\"frame source\""), r.formatting ? 1u : 0u);
    EXPECT_EQ(occurrences(article, "class=\"frame result\""), r.formatting ? 1u : 0u);
    withFormatting += r.formatting;
  }
  EXPECT_EQ(occurrences(page, "<article "), report.records.size());
  EXPECT_EQ(occurrences(page, "class=\"frame source\""), withFormatting);
  EXPECT_FALSE(recordNamed(report, ".plain").formatting);
}

// Left: every declaration of every rule of the selector, as written, a
// string's ";" kept in it; right: the export's declarations of the record.
TEST_F(PreviewPage, TheHalvesGetTheSheetsDeclarationsAndTheExports) {
  struct Case {
    const char *record;
    const char *source;
  } cases[] = {
      {".calm", "color: #111111; color: #222222; font-size: 11pt;"},
      {".mark", "display: inline; font-weight: bold; content: \"a;b\";"},
      {"h2", "text-align: center; cursor: pointer;"},
      {".q\"x", "color: red; background-image: url(\"data:image/png;base64,AAAA\");"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    const RecordReport &r = recordNamed(report, c.record);
    const std::vector<std::string> styles = specimenStyles(articleOf(page, r.number));
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0], c.source);
    EXPECT_FALSE(exported[r.number - 1].declarations.empty());
    EXPECT_EQ(styles[1], exported[r.number - 1].declarations);
  }
  // A character style is a run of text inside a paragraph.
  EXPECT_EQ(occurrences(articleOf(page, recordNamed(report, ".mark").number), "<span class=\"specimen\""), 2u);
  EXPECT_EQ(occurrences(articleOf(page, recordNamed(report, ".calm").number), "<div class=\"specimen\""), 2u);
}

// Dropped for a later declaration of the same property is what a browser
// does too; a dropped declaration or a refused part is a loss.
TEST_F(PreviewPage, RecordsWithLossesAreMarked) {
  const std::pair<const char *, bool> cases[] = {
      {".calm", false}, {".mark", true}, {"h1", true}, {"p.lead", true}, {".plain", true}};
  for (const auto &[name, losses] : cases) {
    SCOPED_TRACE(name);
    const std::string article = articleOf(page, recordNamed(report, name).number);
    EXPECT_EQ(article.starts_with("<article class=\"record losses\""), losses);
  }
  EXPECT_NE(page.find("id=\"only-losses\""), std::string::npos);
  EXPECT_NE(page.find("body:has(#only-losses:checked) .record:not(.losses)"), std::string::npos)
      << "the filter must work without the script";
}

// Nothing outside the page: no file is named in a style attribute, no
// element loads anything, every link stays on the page.
TEST_F(PreviewPage, RefersToNothingOutsideItself) {
  const std::string lead = articleOf(page, recordNamed(report, "p.lead").number);
  const std::vector<std::string> styles = specimenStyles(lead);
  ASSERT_EQ(styles.size(), 2u);
  EXPECT_EQ(styles[0], "margin: 6pt 0;");
  EXPECT_NE(lead.find("as it would load a file: <code>background: #fafafa url(paper.png)</code>"), std::string::npos);

  for (const char *loading : {" src=", "<link", "@import", "<iframe", "<img", "<object"})
    EXPECT_EQ(page.find(loading), std::string::npos) << loading;
  for (std::size_t at = page.find("href=\""); at != std::string::npos; at = page.find("href=\"", at + 1))
    EXPECT_EQ(page[at + 6], '#') << page.substr(at, 60);
  for (std::size_t at = page.find("style=\""); at != std::string::npos; at = page.find("style=\"", at + 1)) {
    const std::string style = unescaped(page.substr(at + 7, page.find('"', at + 7) - at - 7));
    EXPECT_TRUE(loadsNothing(style)) << style;
  }
  EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';"), std::string::npos);
}

// What the root carries into every element: custom properties and the
// font size; names are escaped where the page shows them.
TEST_F(PreviewPage, RootDeclarationsAndEscapedNames) {
  EXPECT_NE(page.find("<html lang=\"en\" style=\"--accent: #123456; font-size: 20px;\">"), std::string::npos);
  EXPECT_NE(page.find(">.q&quot;x</a>"), std::string::npos);
  EXPECT_EQ(page.find(".q\"x"), std::string::npos);
}

TEST_F(PreviewPage, OneBarPerDropReason) {
  EXPECT_EQ(occurrences(page, "<g data-reason="), report.summary.droppedBy.size());
  for (const auto &[reason, n] : report.summary.droppedBy) {
    SCOPED_TRACE(reasonKey(reason));
    const std::size_t bar = page.find("<g data-reason=\"" + std::string(reasonKey(reason)) + "\">");
    ASSERT_NE(bar, std::string::npos);
    const std::string group = page.substr(bar, page.find("</g>", bar) - bar);
    EXPECT_NE(group.find(">" + std::string(reasonWords(reason)) + "</text>"), std::string::npos);
    EXPECT_NE(group.find(">" + std::to_string(n) + "</text>"), std::string::npos);
  }
}

// Each record of a selector group shows what the group's declarations did
// in it alone, and a long group's prelude is cut: a record's article does
// not grow with the size of its group.
TEST_F(PreviewPage, ARecordOfAGroupShowsItsOwnPart) {
  const std::string h2 = articleOf(page, recordNamed(report, "h2").number);
  EXPECT_NE(h2.find("<span class=\"fate\">stored: align center</span>"), std::string::npos);
  EXPECT_EQ(h2.find("record " + std::to_string(recordNamed(report, "h1").number) + " "), std::string::npos);

  std::string sheet;
  for (int i = 0; i < 400; ++i) sheet += (i ? ", .member-" : ".member-") + std::to_string(i);
  sheet += " { text-align: right; cursor: pointer }\n.member-7 { text-align: center }\n";
  const ImportReport group = reportImport("group.css", importText(Bytes(sheet.begin(), sheet.end())));
  Bytes bytes;
  TextSink sink(bytes);
  writePreviewPage(group, exportRecords(group), sink);
  const std::string groupPage(bytes.begin(), bytes.end());
  const std::string seventh = articleOf(groupPage, recordNamed(group, ".member-7").number);
  EXPECT_NE(seventh.find("(400 selectors)</code>"), std::string::npos);
  EXPECT_LT(seventh.size(), 6000u);
  EXPECT_NE(seventh.find("stores nothing in this record (stored in 399 other records)"), std::string::npos)
      << "its own rule's text-align wins in .member-7";
  EXPECT_LT(articleOf(groupPage, recordNamed(group, ".member-300").number).size(), 6000u);
}

TEST(PreviewBodyDeclarations, CutAsABrowserCutsThem) {
  const std::pair<const char *, std::vector<std::string>> cases[] = {
      {"color: red; margin: 0", {"color: red", "margin: 0"}},
      {"  a: 1 ;; ;b:2;", {"a: 1", "b:2"}},
      {"content: \"x;y\"; c: 'it''s;'", {"content: \"x;y\"", "c: 'it''s;'"}},
      {"b: url(a;b.png) no-repeat; c: d", {"b: url(a;b.png) no-repeat", "c: d"}},
      {"a: [x;y]; b: 1", {"a: [x;y]", "b: 1"}},
      {"a: 1 /* ; not here */; b: 2", {"a: 1", "b: 2"}},
      {"a: \\;x; b: \"q\\\";r\"", {"a: \\;x", "b: \"q\\\";r\""}},
      {"color: red; &:hover { color: blue; } margin: 0", {"color: red", "margin: 0"}},
      {"junk; x: y", {"x: y"}},
      {"a: \"open\n; b: c", {"b: c"}},
      {"a: \"x/*\" /* \"; */ ; b: 'y\\'; z'", {"a: \"x/*\"", "b: 'y\\'; z'"}},
      {"u: url(data:image/png;base64,AA==); v: f((1;2)[3;4])", {"u: url(data:image/png;base64,AA==)", "v: f((1;2)[3;4])"}},
      {"a: (]; b: c); d: e", {"a: (]; b: c)", "d: e"}},
      {"a\\:b: c; \"p:q\" r; /* x: y */ s", {"a\\:b: c"}},
      {"", {}},
  };
  for (const auto &[body, want] : cases) EXPECT_EQ(bodyDeclarations(body), want) << body;
}

TEST(PreviewLoadsNothing, OnlyWhatThePageHolds) {
  const std::pair<const char *, bool> cases[] = {
      {"color: red", true},
      {"background: url(paper.png)", false},
      {"background: URL( 'paper.png' )", false},
      {"background-image: url(\"data:image/png;base64,AAAA\")", true},
      {"background-image: url(  'data:image/gif,x')", true},
      {"background-image: url( data:image/gif,x) , url(b.gif)", false},
      {"filter: url(#blur)", true},
      {"--icon: url(//host/x.svg)", false},
      {"background-image: image-set(\"a.png\" 1x)", false},
      {"background-image: src(\"a.png\")", false},
      {"--notsrc(: 1", true},
  };
  for (const auto &[value, want] : cases) EXPECT_EQ(loadsNothing(value), want) << value;
}

// The export of a record on its own is its rule in the export of the whole
// sheet (the examples hold no "[Normal]" style).
TEST(PreviewExport, EachRecordAloneIsItsRuleInTheWholeExport) {
  for (const char *sheet : {"report.css", "letter.css", "tables.css"}) {
    SCOPED_TRACE(sheet);
    const ImportReport report = reportOf(fs::path(CSSFILTER_EXAMPLES_DIR) / sheet);
    const std::vector<ExportedRecord> alone = exportRecords(report);
    const DecodedBlock block = decodeStyleBlock(report.block);
    std::vector<Bytes> records;
    for (const DecodedRecord &r : block.records) records.push_back(hostRecordFromImport(r, true));
    const Bytes css = runExportToMemory(documentBlock(written::kDefaultVersion, records));
    std::string whole = ansiToUtf8(std::string_view(reinterpret_cast<const char *>(css.data()), css.size()));
    std::erase(whole, '\r');
    ASSERT_EQ(alone.size(), block.records.size());
    std::string joined;
    for (std::size_t i = 0; i < alone.size(); ++i) {
      const ExportedRecord &e = alone[i];
      SCOPED_TRACE(block.records[i].name);
      // The export writes no rule for a record of kind none.
      EXPECT_EQ(e.css.empty(), block.records[i].kind == 0);
      EXPECT_EQ(e.declarations.empty(), e.css.empty());
      EXPECT_EQ(e.declarations.find('\n'), std::string::npos);
      if (!e.declarations.empty()) {
        EXPECT_EQ(e.declarations.back(), ';');
      }
      joined += e.css;
    }
    EXPECT_EQ(joined, whole);
  }
}

}  // namespace
