// The exact output of both conversions on real style sheets, pinned by
// digests: every sheet of the shared corpus and of examples/ is imported,
// and its records, handed back as a host document (names given their
// terminator, the records otherwise as the import wrote them), are exported
// in memory mode, every one of them (the export refuses no name).  The
// sizes and FNV-1a digests of the record block and of the CSS text must
// match tests/e2e/corpus_digests.txt.
//
// After a deliberate change of output, rewrite the file from the current
// output with
//   CSSFILTER_UPDATE_DIGESTS=1 build/linux/tests/cssfilter_e2e_tests --gtest_filter='CorpusDigest*'
// and review the diff.  Without the corpus (CSSFILTER_CORPUS, or the
// directory the build was configured with) the test is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/host_file.h"
#include "support/import_run.h"
#include "support/style_block_reader.h"

namespace cssfilter::testing {
namespace {

namespace fs = std::filesystem;

// What one sheet gives: the import's status, block size and digest, then the
// export's status, text length and digest.
struct Outcome {
  int importStatus = -1;
  std::size_t blockSize = 0;
  std::uint64_t blockDigest = 0;
  int exportStatus = -1;
  std::size_t textSize = 0;
  std::uint64_t textDigest = 0;

  bool operator==(const Outcome&) const = default;
};

std::string formatOutcome(const Outcome& o) {
  char line[160];
  std::snprintf(line, sizeof line, "%d %zu %016llx %d %zu %016llx", o.importStatus, o.blockSize,
                static_cast<unsigned long long>(o.blockDigest), o.exportStatus, o.textSize,
                static_cast<unsigned long long>(o.textDigest));
  return line;
}

bool parseOutcome(const std::string& text, Outcome& o) {
  std::istringstream in(text);
  in >> o.importStatus >> o.blockSize >> std::hex >> o.blockDigest >> std::dec >> o.exportStatus >> o.textSize >>
      std::hex >> o.textDigest;
  return !in.fail();
}

// The import record as the host stores it: the same fields and
// sub-records, the name followed by its zero code unit.
RecordBuilder hostRecord(const StyleRecordView& record) {
  RecordBuilder host(record.name(), record.kind());
  for (std::size_t offset = 4; offset < RecordBuilder::kFixedSize; ++offset)
    if (offset < 246 || offset >= 248) host.u8(offset, record.u8(offset));
  ByteVector tail;
  for (const SubRecordView& sub : record.subRecords) tail.insert(tail.end(), sub.bytes.begin(), sub.bytes.end());
  return host.tail(tail);
}

Outcome convert(const std::string& css) {
  Outcome out;
  HGLOBAL block = nullptr;
  out.importStatus = QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr);
  if (out.importStatus != 0) return out;
  const StyleBlockView view = readStyleBlock(block);
  GlobalFree(block);
  out.blockSize = view.bytes.size();
  out.blockDigest = fnv1a(view.bytes.data(), view.bytes.size());

  DocumentBuilder document;
  std::size_t handedBack = 0;
  for (const StyleRecordView& record : view.records) {
    document.add(hostRecord(record));
    ++handedBack;
  }
  // The document's record count is a 16-bit field.
  if (handedBack > 0xFFFF) ADD_FAILURE() << handedBack << " records do not fit one host document";
  HGLOBAL host = toGlobal(document.bytes());
  HGLOBAL text = nullptr;
  std::uint32_t length = 0;
  out.exportStatus = QM_Export(host, memoryMode(), &text, nullptr, &length);
  GlobalFree(host);
  if (text != nullptr) {
    const std::string written = textOfGlobal(text);
    GlobalFree(text);
    out.textSize = written.size();
    out.textDigest = fnv1a(written.data(), written.size());
  }
  return out;
}

fs::path corpusDirectory() {
  if (const char* fromEnvironment = std::getenv("CSSFILTER_CORPUS"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  return CSSFILTER_CORPUS_DIR;
}

const fs::path kDigestFile = fs::path(CSSFILTER_SOURCE_DIR) / "tests" / "e2e" / "corpus_digests.txt";

// Sheet key ("corpus/NAME" or "examples/NAME") -> its file.
std::map<std::string, fs::path> sheets() {
  std::map<std::string, fs::path> found;
  const std::pair<std::string, fs::path> directories[] = {
      {"corpus", corpusDirectory()}, {"examples", fs::path(CSSFILTER_SOURCE_DIR) / "examples"}};
  for (const auto& [prefix, directory] : directories) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(directory, error))
      if (entry.path().extension() == ".css") found[prefix + "/" + entry.path().filename().string()] = entry.path();
  }
  return found;
}

std::map<std::string, std::string> committedDigests() {
  std::map<std::string, std::string> digests;
  std::ifstream in(kDigestFile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab != std::string::npos) digests[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return digests;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CorpusDigest, ImportAndExportOfEverySheetAreUnchanged) {
  const auto files = sheets();
  const bool haveCorpus = std::any_of(files.begin(), files.end(),
                                      [](const auto& entry) { return entry.first.starts_with("corpus/"); });
  if (!haveCorpus) GTEST_SKIP() << "no style sheets in " << corpusDirectory();

  std::map<std::string, Outcome> current;
  for (const auto& [key, path] : files) current[key] = convert(readFile(path));

  if (const char* update = std::getenv("CSSFILTER_UPDATE_DIGESTS"); update && *update) {
    std::ofstream out(kDigestFile, std::ios::binary | std::ios::trunc);
    out << "# sheet\timport status, block size, block FNV-1a 64; export status, text size, text FNV-1a 64\n"
           "# Written by CSSFILTER_UPDATE_DIGESTS=1 cssfilter_e2e_tests --gtest_filter='CorpusDigest*'\n";
    for (const auto& [key, outcome] : current) out << key << '\t' << formatOutcome(outcome) << '\n';
    ASSERT_TRUE(out.good()) << "cannot write " << kDigestFile;
    return;
  }

  const auto committed = committedDigests();
  ASSERT_FALSE(committed.empty()) << "no digests in " << kDigestFile;
  for (const auto& [key, outcome] : current) {
    const auto expected = committed.find(key);
    if (expected == committed.end()) {
      ADD_FAILURE() << key << ": no committed digest (got " << formatOutcome(outcome) << ")";
      continue;
    }
    Outcome want;
    ASSERT_TRUE(parseOutcome(expected->second, want)) << kDigestFile << ": malformed line for " << key;
    EXPECT_EQ(formatOutcome(want), formatOutcome(outcome)) << key;
  }
  // A sheet with a digest must still be there: a lost file is not a pass.
  for (const auto& [key, line] : committed)
    EXPECT_TRUE(current.count(key)) << key << " has a digest but was not found";
}

}  // namespace
}  // namespace cssfilter::testing
