// Real-world style sheets from the shared corpus (read in place, next to the
// repository) must parse without harm and yield rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "css/parser.h"
#include "css/stylesheet.h"

namespace cssfilter {
namespace {

namespace fs = std::filesystem;

fs::path corpusDir() {
  // This file is tests/css/ of the repository; the corpus sits in
  // ../shared/corpus beside the repository.
  return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "shared" / "corpus";
}

TEST(ParserCorpus, RealStyleSheetsParseIntoRules) {
  const fs::path dir = corpusDir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".css") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    Stylesheet sheet;
    ASSERT_EQ(parseStylesheet(text.str().c_str(), sheet), 0);
    EXPECT_GT(sheet.rules().size(), 0u);
    ++files;
  }
  if (files == 0) GTEST_SKIP() << "no .css files in " << dir;
}

}  // namespace
}  // namespace cssfilter
