/*
 * Loads the style sheets the tests run on from a directory on disk into one CorpusSheet per file,
 * and treats a missing directory as an empty list.
 */
#include "support/corpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cssfilter::testing {

namespace fs = std::filesystem;

std::string corpusDirectory() {
  if (const char* fromEnvironment = std::getenv("CSSFILTER_CORPUS"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  // This file is tests/support/ of the repository.
  return (fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path() / "shared" /
          "corpus")
      .string();
}

std::vector<CorpusSheet> corpusSheets() {
  std::vector<CorpusSheet> sheets;
  const fs::path dir = corpusDirectory();
  std::error_code error;
  if (!fs::is_directory(dir, error)) return sheets;
  // Entries come in whatever order the file system yields, and subdirectories are not entered.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.path().extension() != ".css") continue;
    // Binary mode keeps line ends exactly as they are on disk.
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    sheets.push_back({entry.path().string(), text.str()});
  }
  return sheets;
}

}  // namespace cssfilter::testing
