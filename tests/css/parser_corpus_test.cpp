// Real-world style sheets from the shared corpus must parse without harm and
// yield rules.
#include <gtest/gtest.h>

#include "css/import_sheet.h"
#include "support/corpus.h"

namespace cssfilter {
namespace {

TEST(ParserCorpus, RealStyleSheetsParseIntoRules) {
  const auto sheets = testing::corpusSheets();
  if (sheets.empty()) GTEST_SKIP() << "no corpus at " << testing::corpusDirectory();
  for (const testing::CorpusSheet& sheet : sheets) {
    SCOPED_TRACE(sheet.path);
    ImportSheet parsed;
    ASSERT_EQ(parsed.parse(sheet.text.c_str()), 0);
    EXPECT_GT(parsed.ruleCount(), 0u);
  }
}

}  // namespace
}  // namespace cssfilter
