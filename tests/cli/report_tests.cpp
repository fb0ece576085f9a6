// The import report against the blocks it describes.
//
// Accounting: for every sheet of examples/ and of the shared corpus, every
// flag bit and sub-record of every record of the returned block is named by
// a field of the report, every field the report names is in the block, and
// the "stored" entries of the declarations and the sources of the fields
// are the same links seen from either side.  The block the report's import
// returns is byte for byte the block of the plain import, and the report
// written as it is made is the whole report's text.
//
// Reasons: small sheets, each with one declaration whose fate is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "block_decoder.h"
#include "block_format.h"
#include "host_io.h"
#include "import_report.h"
#include "text_sink.h"

using namespace cssfilter_cli;
namespace fs = std::filesystem;

namespace {

Bytes readBytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> sheetsIn(const fs::path &directory) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto &entry : fs::directory_iterator(directory, error))
    if (entry.path().extension() == ".css") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

fs::path corpusDirectory() {
  if (const char *fromEnvironment = std::getenv("CSSFILTER_CORPUS"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  return CSSFILTER_CORPUS_DIR;
}

void checkAccounting(const std::string &name, const Bytes &fileBytes) {
  SCOPED_TRACE(name);
  const Bytes text = importText(fileBytes);
  const ImportReport report = reportImport(name, text);
  ASSERT_EQ(report.block, runImport(text)) << "the observed import returned another block";

  const DecodedBlock block = decodeStyleBlock(report.block);
  ASSERT_EQ(block.records.size(), report.records.size());
  for (std::size_t i = 0; i < block.records.size(); ++i) {
    const DecodedRecord &decoded = block.records[i];
    const RecordReport &record = report.records[i];
    SCOPED_TRACE("record " + std::to_string(decoded.number) + " " + decoded.name);
    ASSERT_EQ(record.number, decoded.number);
    EXPECT_EQ(record.name, decoded.name);

    // Flag bits, both ways.
    ByteReader raw(decoded.raw, "record");
    std::uint32_t charBits = 0, paraBits = 0;
    std::set<std::uint32_t> subRecordsNamed;
    std::set<host::RecordFieldId> named;
    for (const ReportField &f : record.fields) {
      named.insert(f.where.field);
      switch (f.where.kind) {
        case cssfilter::RecordField::CharFlags: charBits |= f.where.bits; break;
        case cssfilter::RecordField::ParaFlags: paraBits |= f.where.bits; break;
        case cssfilter::RecordField::SubRecord:
          ASSERT_LT(f.where.index, decoded.subRecords.size()) << f.label << " names no sub-record";
          EXPECT_EQ(f.where.bits, decoded.subRecords[f.where.index].type) << f.label;
          subRecordsNamed.insert(f.where.index);
          break;
      }
    }
    EXPECT_EQ(charBits, raw.u32(host::record::CharFlags)) << "character flags";
    EXPECT_EQ(paraBits, raw.u32(host::record::ParaFlagsB)) << "paragraph flags";
    EXPECT_EQ(subRecordsNamed.size(), decoded.subRecords.size()) << "sub-records named";

    // Every field dump shows is one the report names (or a part of one).
    for (const Field &f : decoded.fields) {
      ASSERT_TRUE(f.id.has_value()) << f.key;
      EXPECT_TRUE(named.count(*f.id) != 0 || named.count(host::fieldRow(*f.id).group) != 0)
          << "dump shows " << f.key << ", the report names no such field";
    }

    // Each source of a field has a "stored" entry for it (but a declaration
    // whose only effect was to make the record a table cell, which is said
    // so instead).
    for (std::size_t k = 0; k < record.fields.size(); ++k)
      for (const FieldSource &src : record.fields[k].from) {
        const DeclarationReport &d = report.rules.at(src.rule).declarations.at(src.declaration);
        if (d.reason == DropReason::OnlyClassified) {
          EXPECT_EQ(record.fields[k].label, "display") << "line " << d.line << " " << d.property;
          continue;
        }
        const bool listed = std::any_of(d.stored.begin(), d.stored.end(), [&](const StoredEntry &e) {
          return e.record == record.number && e.note == k;
        });
        EXPECT_TRUE(listed) << "line " << d.line << " " << d.property << " feeds " << record.fields[k].label
                            << " but does not say so";
        EXPECT_NE(d.fate, Fate::Dropped) << "line " << d.line << " " << d.property;
      }
  }

  // Each "stored" entry names a field that has its declaration as a source.
  std::size_t declarations = 0;
  for (std::size_t r = 0; r < report.rules.size(); ++r)
    for (std::size_t k = 0; k < report.rules[r].declarations.size(); ++k) {
      const DeclarationReport &d = report.rules[r].declarations[k];
      ++declarations;
      EXPECT_EQ(d.fate == Fate::Dropped, d.stored.empty()) << "line " << d.line << " " << d.property;
      EXPECT_EQ(d.fate == Fate::Dropped, d.reason != DropReason::None) << "line " << d.line;
      for (const StoredEntry &e : d.stored) {
        ASSERT_GE(e.record, 1u);
        ASSERT_LE(e.record, report.records.size());
        const RecordReport &record = report.records[e.record - 1];
        ASSERT_LT(e.note, record.fields.size());
        const ReportField &f = record.fields[e.note];
        EXPECT_EQ(f.label, e.field);
        const bool source = std::any_of(f.from.begin(), f.from.end(), [&](const FieldSource &s) {
          return s.rule == r && s.declaration == k;
        });
        EXPECT_TRUE(source) << "line " << d.line << " says it stored " << e.field << " in record " << e.record;
      }
    }
  const ReportSummary &s = report.summary;
  EXPECT_EQ(s.declarations, declarations);
  EXPECT_EQ(s.stored + s.changed + s.dropped, s.declarations);
  const auto droppedFor = [&](DropReason reason) {
    const auto at = s.droppedBy.find(reason);
    return at == s.droppedBy.end() ? std::size_t{0} : at->second;
  };
  EXPECT_EQ(s.inVocabulary, s.declarations - droppedFor(DropReason::UnknownProperty) -
                                droppedFor(DropReason::CustomProperty));
  EXPECT_EQ(s.landed, s.stored + s.changed);
  std::size_t byReason = 0;
  for (const auto &[reason, n] : s.droppedBy) byReason += n;
  EXPECT_EQ(byReason, s.dropped);

  // Written as it is made, a piece and a record at a time, the report says
  // byte for byte what the whole report says.
  const ReportSession session(name, Bytes(text));
  for (const bool onlyDropped : {false, true}) {
    const ReportFilter filter{onlyDropped};
    Bytes table, json;
    TextSink tableOut(table), jsonOut(json);
    writeReportTable(session, filter, tableOut);
    writeReportJson(session, filter, jsonOut);
    EXPECT_EQ(std::string(table.begin(), table.end()), reportToTable(report, filter));
    EXPECT_EQ(std::string(json.begin(), json.end()), reportToJson(report, filter).dump(2) + "\n");
  }
}

TEST(ReportAccounting, EveryExampleField) {
  const auto sheets = sheetsIn(CSSFILTER_EXAMPLES_DIR);
  ASSERT_FALSE(sheets.empty());
  for (const fs::path &sheet : sheets) checkAccounting("examples/" + sheet.filename().string(), readBytes(sheet));
}

TEST(ReportAccounting, EveryCorpusField) {
  const auto sheets = sheetsIn(corpusDirectory());
  if (sheets.empty()) GTEST_SKIP() << "no style sheets in " << corpusDirectory();
  for (const fs::path &sheet : sheets) checkAccounting("corpus/" + sheet.filename().string(), readBytes(sheet));
}

// Sheets of other shapes in today's CSS: minified, custom properties,
// print and layer blocks.
TEST(ReportAccounting, TodaySheets) {
  const auto sheets = sheetsIn(fs::path(CSSFILTER_TEST_DATA_DIR) / "today");
  ASSERT_FALSE(sheets.empty());
  for (const fs::path &sheet : sheets) checkAccounting("today/" + sheet.filename().string(), readBytes(sheet));
}

TEST(ReportAccounting, FieldsLeftOut) {
  const std::string css = "q { widows: 1; orphans: 1 } span { display: inline; widows: 0; orphans: 1 }";
  checkAccounting("left-out.css", Bytes(css.begin(), css.end()));
}

TEST(ReportAccounting, ReasonsSheet) {
  const fs::path sheet = fs::path(CSSFILTER_TEST_DATA_DIR) / "report_reasons.css";
  checkAccounting("report_reasons.css", readBytes(sheet));
}

// ---- one declaration's fate ---------------------------------------------------

const DeclarationReport *find(const ImportReport &report, std::size_t line) {
  for (const RuleReport &rule : report.rules)
    for (const DeclarationReport &d : rule.declarations)
      if (d.line == line) return &d;
  return nullptr;
}

ImportReport reportOf(const std::string &css) {
  return reportImport("sheet.css", importText(Bytes(css.begin(), css.end())));
}

struct FateCase {
  const char *what;
  const char *css;
  std::size_t line;  // of the declaration looked at
  Fate fate;
  DropReason reason;
  const char *detail;  // a part of the detail, of the stored text or of a change
};

class DeclarationFate : public testing::TestWithParam<FateCase> {};

TEST_P(DeclarationFate, IsReported) {
  const FateCase &c = GetParam();
  const ImportReport report = reportOf(c.css);
  const DeclarationReport *d = find(report, c.line);
  ASSERT_NE(d, nullptr) << "no declaration on line " << c.line;
  EXPECT_EQ(d->fate, c.fate) << d->property << ": " << reasonKey(d->reason) << " " << d->detail;
  EXPECT_EQ(d->reason, c.reason) << d->detail;
  std::string words = d->detail;
  for (const std::string &r : d->resolved) words += " " + r;
  for (const std::string &n : d->notes) words += " " + n;
  for (const std::string &change : d->changes) words += " " + change;
  for (const StoredEntry &e : d->stored) words += " " + e.field + "=" + e.value + " " + e.change;
  EXPECT_NE(words.find(c.detail), std::string::npos) << "[" << words << "] lacks [" << c.detail << "]";
}

const FateCase kFates[] = {
    {"a stored length in points", "p {\nfont-size: 12pt }", 2, Fate::Stored, DropReason::None, "fontSize=12pt"},
    {"pixels rounded to twips", "p {\nmargin-left: 0.7px }", 2, Fate::Changed, DropReason::None, "rounded"},
    {"a size past the field clamped", "p {\nfont-size: 5000pt }", 2, Fate::Changed, DropReason::None, "clamped"},
    {"a weight rounded to bold", "p {\nfont-weight: bolder }", 2, Fate::Changed, DropReason::None, "rounded"},
    {"a generic family mapped", "p {\nfont-family: serif }", 2, Fate::Changed, DropReason::None,
     "generic-family-mapped"},
    {"a list of families cut", "p {\nfont-family: A, B }", 2, Fate::Changed, DropReason::None, "first-family-kept"},
    // The face field holds 32 bytes: a face of 32 is stored whole, one of 33
    // is cut.
    {"a face of 32 bytes stored", "p {\nfont-family: Abcdefghijabcdefghijabcdefghijab }", 2, Fate::Stored,
     DropReason::None, "face='Abcdefghijabcdefghijabcdefghijab'"},
    {"a face of 33 bytes truncated", "p {\nfont-family: Abcdefghijabcdefghijabcdefghijabc }", 2, Fate::Changed,
     DropReason::None, "truncated"},
    {"a long face truncated", "p {\nfont-family: Abcdefghijabcdefghijabcdefghijabcdefghij }", 2, Fate::Changed,
     DropReason::None, "truncated"},
    {"an unknown property", "p {\nzoom: 1 }", 2, Fate::Dropped, DropReason::UnknownProperty, ""},
    {"a bare zero stored as a length", "p {\nmargin-top: 0 }", 2, Fate::Stored, DropReason::None,
     "0 -> 0pt"},
    {"a bare number refused", "p {\nmargin-top: 2 }", 2, Fate::Dropped, DropReason::ValueRefused,
     "a length with a unit"},
    {"removed characters, then refused", "p {\nmargin-top: 1_0 }", 2, Fate::Dropped,
     DropReason::CharactersRemoved, "a length with a unit"},
    {"removed characters, then stored", "p {\nwidth: 1+2px }", 2, Fate::Changed, DropReason::None,
     "characters-removed"},
    {"no shorthand part taken", "p {\nbackground: url(x.png) sideways }", 2, Fate::Dropped,
     DropReason::ShorthandPartRefused, "sideways"},
    {"a background without a colour clears one", "p {\nbackground: url(x.png) no-repeat }", 2, Fate::Stored,
     DropReason::None, "background=none"},
    {"accepted, read by no mapping", "p {\nletter-spacing: 2pt }", 2, Fate::Dropped, DropReason::NotMapped, ""},
    {"overridden within the rule", "p {\ncolor: red;\ncolor: blue }", 2, Fate::Dropped, DropReason::Overridden,
     "by line 3"},
    {"overridden by a later rule", "p {\ncolor: red }\np {\ncolor: blue }", 2, Fate::Dropped,
     DropReason::Overridden, "by line 4"},
    {"the winner of an override", "p {\ncolor: red;\ncolor: blue }", 3, Fate::Stored, DropReason::None,
     "color=#0000ff"},
    {"an indent the list keeps", "ul {\ntext-indent: 30pt;\nlist-style-type: disc }", 2, Fate::Stored,
     DropReason::None, "firstIndent=30pt"},
    {"a border colour only makes a table cell", "p {\nborder-top-color: red }", 2, Fate::Dropped,
     DropReason::OnlyClassified, "table cell"},
    {"a padding stored in the cell", "p {\npadding-left: 2pt }", 2, Fate::Stored, DropReason::None,
     "cell.leftPadding=2pt"},
    // Widows and orphans of 1 leave the flow field out: no widow control,
    // not the two-line default of a rule that says nothing.
    {"widows of 1 leave widow control out", "p { orphans: 1;\nwidows: 1 }", 2, Fate::Stored, DropReason::None,
     "widowControl=none"},
    {"orphans of 1 alone keep widow control", "p { widows: 2;\norphans: 1 }", 2, Fate::Stored, DropReason::None,
     "flow=widowControl 2"},
    {"no value", "p {\ncolor: ;\nmargin-top: 6pt }", 2, Fate::Dropped, DropReason::EmptyValue, ""},
    {"a string left open at its line", "p {\nfont-family: \"Open\n; color: red }", 2, Fate::Dropped,
     DropReason::UnclosedString, ""},
    {"a custom property", ":root {\n--c: red }", 2, Fate::Dropped, DropReason::CustomProperty, ""},
    {"a variable from the root", ":root { --c: #212529 }\np {\ncolor: var(--c) }", 3, Fate::Stored,
     DropReason::None, "var(--c) -> #212529, from :root at line 1"},
    {"a variable's fallback", "p {\ncolor: var(--c, navy) }", 2, Fate::Stored, DropReason::None,
     "var(--c) -> navy, its fallback"},
    {"an undefined variable", "p {\ncolor: var(--c) }", 2, Fate::Dropped, DropReason::Unresolved,
     "--c has no value"},
    {"a cycle of variables", ":root { --a: var(--b); --b: var(--a) }\np {\ncolor: var(--a) }", 3,
     Fate::Dropped, DropReason::Unresolved, "--a refers back to itself"},
    {"rem in points", "p {\nfont-size: 1.25rem }", 2, Fate::Stored, DropReason::None, "1.25rem -> 15pt"},
    {"a shorthand's longhands resolved", "p {\nmargin: 1rem 0 }", 2, Fate::Stored, DropReason::None,
     "margin-top: 1rem -> 12pt"},
    {"a percentage in calc()", "p {\nwidth: calc(100% - 1rem) }", 2, Fate::Dropped, DropReason::Unresolved,
     "a percentage"},
    {"a deferred declaration of no record", ", {\nmargin-top: 1rem }", 2, Fate::Dropped, DropReason::NoRecord,
     "no selector"},
    {"currentColor", "p {\ncolor: currentColor }", 2, Fate::Dropped, DropReason::Unresolved, "currentColor"},
    {"a part not resolved", "p {\nborder-top: 1pt solid transparent }", 2, Fate::Stored, DropReason::None,
     "not resolved: border-top-color"},
    {"a clamped colour", "p {\ncolor: rgb(300, 0, 0) }", 2, Fate::Changed, DropReason::None, "clamped"},
    {"a rule of no selector", ", {\ncolor: red }", 2, Fate::Dropped, DropReason::NoRecord, "no selector"},
    {"a face with a character the code page lacks", "p {\nfont-family: \"A\xe5\xbe\xae\" }", 2, Fate::Changed,
     DropReason::None, "characters-replaced"},
};
INSTANTIATE_TEST_SUITE_P(Report, DeclarationFate, testing::ValuesIn(kFates),
                         [](const testing::TestParamInfo<FateCase> &info) {
                           std::string name = info.param.what;
                           for (char &c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// A declaration that goes into two records has a fate in each: line 2 is
// overridden in h1's record and stored in h2's, and only that is stored.
TEST(ReportRules, ADeclarationInTwoRecords) {
  const ImportReport report = reportOf("h1 { color: red }\nh1, h2 { color: blue }\nh1 { color: green }");
  const DeclarationReport *d = find(report, 2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fate, Fate::Stored);
  ASSERT_EQ(d->stored.size(), 1u);
  EXPECT_EQ(d->stored[0].record, 2u);
  EXPECT_EQ(d->stored[0].value, "#0000ff");
}

// A var() is resolved for each record of its group, each time a longhand
// of its own: a group past 65,535 selectors is reported whole, with each
// record once (.s5's is the earlier rule's).
TEST(ReportRules, AVarInAGroupOfManySelectors) {
  constexpr std::size_t kSelectors = 70000;
  std::string css = ":root { --c: red }\n.s5 { margin-left: 1pt }\n";
  for (std::size_t i = 0; i < kSelectors; ++i) css += (i ? ", .s" : ".s") + std::to_string(i);
  css += " { color: var(--c) }\n";
  const ImportReport report = reportOf(css);
  const DeclarationReport *d = find(report, 3);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->fate, Fate::Stored);
  ASSERT_EQ(d->stored.size(), kSelectors);
  std::set<std::size_t> records;
  for (const StoredEntry &e : d->stored) {
    records.insert(e.record);
    EXPECT_EQ(e.value, "#ff0000");
  }
  EXPECT_EQ(records.size(), kSelectors);
  EXPECT_EQ(*records.begin(), 2u);
  EXPECT_EQ(*records.rbegin(), kSelectors + 1);
}

TEST(ReportRules, SelectorsAndPassedOverText) {
  const ImportReport report = reportOf(
      "@media screen {\n  p { color: red }\n}\n"
      "h1, h2 { color: red }\n"
      "h2 { font-size: 9pt }\n"
      "stray text;\n"
      "empty {}\n");
  ASSERT_GE(report.rules.size(), 5u);
  EXPECT_EQ(report.rules[0].kind, PieceKind::AtRule);
  EXPECT_EQ(report.rules[0].line, 1u);
  EXPECT_EQ(report.rules[0].endLine, 3u);

  const RuleReport &group = report.rules[1];
  ASSERT_EQ(group.selectors.size(), 2u);
  EXPECT_EQ(group.selectors[0].status, "new");
  EXPECT_EQ(group.selectors[1].record, std::optional<std::size_t>(2));

  const RuleReport &again = report.rules[2];
  ASSERT_EQ(again.selectors.size(), 1u);
  EXPECT_EQ(again.selectors[0].status, "earlier");
  EXPECT_EQ(again.selectors[0].earlierLine, 4u);
  EXPECT_EQ(again.selectors[0].record, std::optional<std::size_t>(2));

  EXPECT_EQ(report.rules[3].kind, PieceKind::StrayText);
  EXPECT_EQ(report.rules[4].noRecord, "empty body");
  ASSERT_EQ(report.rules[4].selectors.size(), 1u);
  EXPECT_EQ(report.rules[4].selectors[0].status, "no-record");
  EXPECT_EQ(report.summary.records, 2u);
  EXPECT_EQ(report.summary.selectorsOfEarlierRecords, 1u);
}

// A text that a group names twice makes one record, named before; a print
// block's rules are read, and the block says from where to where.
TEST(ReportRules, RepeatedSelectorsAndBlocksRead) {
  const ImportReport report = reportOf("a, a { color: red }\n@media print {\n  p { color: red }\n}\n");
  ASSERT_EQ(report.rules.size(), 3u);
  ASSERT_EQ(report.rules[0].selectors.size(), 2u);
  EXPECT_EQ(report.rules[0].selectors[0].status, "new");
  EXPECT_EQ(report.rules[0].selectors[1].status, "repeated");
  EXPECT_EQ(report.rules[0].selectors[1].record, std::optional<std::size_t>(1));
  EXPECT_EQ(report.rules[1].kind, PieceKind::AtRuleRead);
  EXPECT_EQ(report.rules[1].line, 2u);
  EXPECT_EQ(report.rules[1].endLine, 4u);
  EXPECT_EQ(report.rules[2].selectors[0].record, std::optional<std::size_t>(2));
  EXPECT_EQ(report.summary.atRulesRead, 1u);
}

// A record is named with what the escapes of its selector stand for.
TEST(ReportRules, EscapedSelectorsNameTheirRecords) {
  const ImportReport report = reportOf("#main { color: red }\n.a\\/b { color: red }\n.c\\2c d { color: red }\n");
  ASSERT_EQ(report.records.size(), 3u);
  EXPECT_EQ(report.records[0].name, "#main");
  EXPECT_EQ(report.records[1].name, ".a/b");
  EXPECT_EQ(report.records[2].name, ".c,d");
}

TEST(ReportRules, DeclarationsAsCssCutsThem) {
  const std::pair<const char *, std::vector<std::string>> cases[] = {
      {"p { content: \"a;color:blue;\"; font-family: \"x;font-size:30pt\" }",
       {"content: \"a;color:blue;\"", "font-family: \"x;font-size:30pt\""}},
      {"p { x: url(data:image/png;base64,AA==) red; y: f(a;b) [c;d] }",
       {"x: url(data:image/png;base64,AA==) red", "y: f(a;b) [c;d]"}},
      {"p { a: b\\;c; d\\:e: f }", {"a: b\\;c", "de: f"}},
      {"p { a: 1 /* ; } */; b: \"}\" }", {"a: 1 /* ; } */", "b: \"}\""}},
      {"p { a: \"open\n; b: c }", {"a: \"open", "b: c"}},
  };
  for (const auto &[css, want] : cases) {
    const ImportReport report = reportOf(css);
    ASSERT_EQ(report.rules.size(), 1u) << css;
    std::vector<std::string> listed;
    for (const DeclarationReport &d : report.rules[0].declarations) listed.push_back(d.property + ": " + d.value);
    EXPECT_EQ(listed, want) << css;
  }
}

TEST(ReportRules, DeclarationPlaces) {
  // Comments before a declaration do not move its place.
  const ImportReport report = reportOf("p {\n  /* note */ color: red;\n\tfont-size:12pt }");
  const DeclarationReport *color = find(report, 2);
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->column, 14u);
  EXPECT_EQ(color->value, "red");
  // The value as written keeps its spaces.
  const ImportReport spaced = reportOf("p {\n  font-family: a  b }");
  ASSERT_NE(find(spaced, 2), nullptr);
  EXPECT_EQ(find(spaced, 2)->value, "a  b");
  const DeclarationReport *size = find(report, 3);
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->column, 2u);
  EXPECT_EQ(size->property, "font-size");
}

}  // namespace
