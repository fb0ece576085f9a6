// Real-world style sheets from the shared corpus must parse without harm and
// yield rules.
#include <gtest/gtest.h>

#include "css/parser.h"
#include "css/stylesheet.h"
#include "support/corpus.h"

namespace cssfilter {
namespace {

TEST(ParserCorpus, RealStyleSheetsParseIntoRules) {
  const auto sheets = testing::corpusSheets();
  if (sheets.empty()) GTEST_SKIP() << "no corpus at " << testing::corpusDirectory();
  for (const testing::CorpusSheet& sheet : sheets) {
    SCOPED_TRACE(sheet.path);
    Stylesheet parsed;
    ASSERT_EQ(parseStylesheet(sheet.text.c_str(), parsed), 0);
    EXPECT_GT(parsed.rules().size(), 0u);
  }
}

}  // namespace
}  // namespace cssfilter
