// The import's compact sheet against the reference merge: for any text, the
// records that QM_Import produces from its interned selectors, longhand
// arena and merged-style table are the records that the record writer gives
// when each selector of each rule of the reference sheet is converted in
// turn from the rules merged into a map per selector text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "css/support/reference_sheet.h"
#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "host/status.h"
#include "import/import_context.h"
#include "import/rule_conversion.h"
#include "support/corpus.h"

namespace cssfilter {
namespace {

struct Outcome {
  int status = 0;
  std::uint32_t count = 0;
  std::string records;  // the block after its header
};

Outcome throughImport(const std::string& css) {
  Outcome out;
  HGLOBAL handle = nullptr;
  out.status = QM_Import(nullptr, nullptr, css.c_str(), &handle, nullptr, nullptr);
  if (out.status != 0) return out;
  const std::size_t size = GlobalSize(handle);
  const auto* bytes = static_cast<const char*>(GlobalLock(handle));
  std::memcpy(&out.count, bytes + 12, sizeof out.count);
  out.records.assign(bytes + 16, size - 16);
  GlobalUnlock(handle);
  GlobalFree(handle);
  return out;
}

// Every selector occurrence of every rule of the reference sheet, in order,
// each name checked against the names produced so far, its record written
// from the merge of every rule that names it.
Outcome throughReference(const std::string& css) {
  Outcome out;
  HGLOBAL handle = nullptr;
  ImportContext context(nullptr, nullptr, css.c_str(), &handle, nullptr, nullptr);
  RecordWriter& records = context.records;
  try {
    context.decodeInput();
    testing::ReferenceSheet sheet;
    if (sheet.parse(static_cast<const char*>(context.cssText)) != 0 || sheet.rules().empty()) {
      return {ConversionFailed, 0, {}};
    }
    const auto merged = sheet.merged();
    for (const testing::ReferenceRule& rule : sheet.rules()) {
      for (const std::string& name : rule.selectors) {
        if (!records.setName(name) || records.isDuplicateName()) continue;
        records.keepName();
        records.merged.clear();
        for (const auto& [id, value] : merged.at(name)) records.merged.assign(id, value);
        writeRecord(records);
      }
    }
    if (records.recordCount > 0) records.flushRecords(true);
  } catch (int code) {
    return {code, 0, {}};
  }
  out.count = records.recordCount;
  if (records.output.size() == 0) return out;
  HGLOBAL block = records.output.release(nullptr, 0);
  const std::size_t size = GlobalSize(block);
  out.records.assign(static_cast<const char*>(GlobalLock(block)), size);
  GlobalUnlock(block);
  GlobalFree(block);
  return out;
}

void expectSameRecords(const std::string& css, const std::string& label) {
  const Outcome fast = throughImport(css);
  const Outcome reference = throughReference(css);
  ASSERT_EQ(reference.status, fast.status) << label;
  EXPECT_EQ(reference.count, fast.count) << label;
  EXPECT_TRUE(reference.records == fast.records) << label << ": the record bytes differ";
}

// Sheets built from fragments that stress what the two representations do
// differently: repeated and regrouped selectors (merging across rules, the
// same text twice in a group), texts that differ only in case, spacing or
// bytes 0x80-0xFF, shorthands overriding longhands and back, empty and
// quoted values, and the scanner's recovery from comments, markers, at-rules
// and stray braces.
std::string randomSheet(std::mt19937& random) {
  static const char* const kSelectors[] = {
      "p", "P", "h1", "h1 ", " h1", "p.note", "p . note", "div#main", "*", "a > b", "a>b",
      "a  +  b", "td", "table.grid", "x\xe9", "X\xc9", "\xa0", "li.item", "ul li", "a,a",
      ",", "h1,h2", "h2 ,h1", ":root", "html", "HTML", ":root,p", ":root:not(.d)", "*", ".a",
      ".a b", ".a>b", "b::after", ".a b.c:hover", "p.note:hover",
  };
  static const char* const kDeclarations[] = {
      "color:red", "color: #123456", "background: blue url(x.png)", "margin: 1pt 2pt",
      "margin-left: 3mm", "margin-top: 1em", "padding: 2px", "padding-left: 1cm",
      "border: 1px solid red", "border-left: thick double", "border-top-width: 2pt",
      "border-style: dotted", "font: bold 12pt Arial", "font-family: 'Times New Roman', serif",
      "font-family: \"a\\\"b\"", "font-size: 10pt", "font-weight: 700", "display: inline",
      "display: table-cell", "display: none", "display: block", "vertical-align: middle",
      "text-align: center", "text-indent: 1in", "line-height: 1.5", "list-style: square inside",
      "text-decoration: underline", "float: left", "width: 10em", "height: 20px",
      "position: absolute", "top: 1pt", "white-space: pre", "page-break-before: always",
      "widows: 2", "orphans: 3", "color: red !important", "color:", ":red", "margin: ''",
      "font-family: '", "unknown: x", "COLOR: Blue", "text-transform: uppercase",
      // Custom properties, var() (with cycles and fallbacks), rem, em, math.
      "--x: 2pt", "--y: var(--x) solid", "--c: var(--c2, navy)", "--c2: #abc", "--a: var(--b)",
      "--b: var(--a, 1pt)", "--e:", "--f: var(--e) 3pt", "margin-left: var(--x)",
      "border-top: var(--y)", "color: var(--c)", "color: var(--none, red)", "margin: var(--f)",
      "text-indent: var(--a, 3pt)", "font-size: 1.5rem", "font-size: 62.5%", "font-size: var(--x)",
      "padding: 1em 2rem", "width: calc(1rem + 2px)", "height: calc(100% - 1em)", "line-height: 1.4",
      "margin: 0", "font: 2em/1.2 x", "background: rgba(0,0,0,0)", "--x: initial", "--c: initial",
  };
  static const char* const kNoise[] = {
      "/* c */", "<!--", "-->", "@media print { p { color: blue } }", "@import url(x.css);",
      "}", ";", "\n", "\t", "@font-face{font-family:x}", "/*", "{}",
      "@layer l { :root { --x: 3pt; font-size: 20px } }", "@media print { p { margin: 1rem } }",
  };
  auto pick = [&](const auto& list) {
    return std::string(list[random() % (sizeof list / sizeof list[0])]);
  };
  std::string css;
  const int rules = 1 + static_cast<int>(random() % 12);
  for (int r = 0; r < rules; ++r) {
    if (random() % 5 == 0) css += pick(kNoise);
    const int selectors = 1 + static_cast<int>(random() % 3);
    for (int s = 0; s < selectors; ++s) css += (s ? "," : "") + pick(kSelectors);
    css += random() % 2 ? "{" : " { ";
    const int declarations = static_cast<int>(random() % 5);
    for (int d = 0; d < declarations; ++d) {
      css += pick(kDeclarations);
      if (random() % 7 == 0) css += pick(kNoise);
      css += random() % 3 ? "; " : ";";
    }
    if (random() % 9 != 0) css += "}\n";
  }
  return css;
}

TEST(ImportContext, GivesTheRecordsOfTheReferenceMerge) {
  std::mt19937 random(14);
  for (int i = 0; i < 3000; ++i) {
    const std::string css = randomSheet(random);
    expectSameRecords(css, "sheet " + std::to_string(i) + ": " + css);
    if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure()) return;
  }
  for (const auto& sheet : testing::corpusSheets()) expectSameRecords(sheet.text, sheet.path);
}

}  // namespace
}  // namespace cssfilter
