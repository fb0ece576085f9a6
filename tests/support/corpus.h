// The shared corpus of real style sheets, read in place from ../shared/corpus
// beside the repository (never copied into it).
#pragma once

#include <string>
#include <vector>

namespace cssfilter::testing {

struct CorpusSheet {
  std::string path;
  std::string text;
};

// Where the corpus is looked for: $CSSFILTER_CORPUS, else ../shared/corpus.
std::string corpusDirectory();

// Every .css file of the corpus with its bytes; empty when there is no
// corpus (callers skip then).
std::vector<CorpusSheet> corpusSheets();

}  // namespace cssfilter::testing
