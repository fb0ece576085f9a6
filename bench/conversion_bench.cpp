// Throughput of the two conversions through the exported functions:
// QM_Import on real-world style sheets (bytes per second) and on sheets of
// 1,000 to 100,000 distinct selectors (selectors per second, which must stay
// flat), and QM_Export on documents of 1,000 to 50,000 styles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void importOnce(benchmark::State& state, const std::string& css) {
  HGLOBAL block = nullptr;
  const std::int16_t status = QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr);
  if (status != 0) {
    state.SkipWithError("QM_Import failed");
    return;
  }
  benchmark::DoNotOptimize(GlobalSize(block));
  GlobalFree(block);
}

void BM_ImportCorpusFile(benchmark::State& state, std::filesystem::path path) {
  const std::string css = readFile(path);
  for (auto _ : state) importOnce(state, css);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * css.size()));
}

std::string distinctSelectors(std::size_t count) {
  std::string css;
  for (std::size_t i = 0; i < count; ++i)
    css += "p.c" + std::to_string(i) + " { font: bold 12pt Arial; margin: 1pt 2pt; color: #123456 }\n";
  return css;
}

void BM_ImportDistinctSelectors(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string css = distinctSelectors(count);
  for (auto _ : state) importOnce(state, css);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ImportDistinctSelectors)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ExportStyles(benchmark::State& state) {
  using namespace cssfilter::testing;
  const auto count = static_cast<std::size_t>(state.range(0));
  DocumentBuilder document;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string name = u"Style ";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    document.add(RecordBuilder(name, i % 2 == 0 ? 1 : 2)
                     .basedOn(static_cast<std::uint16_t>(i % 7))
                     .i16(10, -240)
                     .i16(18, 700)
                     .face("Times New Roman")
                     .charFlags(0x7F));
  }
  HGLOBAL block = toGlobal(document.bytes());
  std::uint32_t length = 0;
  for (auto _ : state) {
    HGLOBAL text = nullptr;
    if (QM_Export(block, reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)), &text, nullptr, &length) != 0) {
      state.SkipWithError("QM_Export failed");
      break;
    }
    GlobalFree(text);
  }
  GlobalFree(block);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["css_bytes"] = length;
}
BENCHMARK(BM_ExportStyles)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One benchmark per style sheet of the shared corpus, when it is there.
const bool corpusRegistered = [] {
  const std::filesystem::path corpus =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "shared" / "corpus";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(corpus, error)) {
    if (entry.path().extension() != ".css") continue;
    benchmark::RegisterBenchmark(("BM_ImportCorpusFile/" + entry.path().filename().string()).c_str(),
                                 BM_ImportCorpusFile, entry.path())
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
