// Throughput and cost of the two conversions through the exported functions:
//  - QM_Import on each sheet of the shared corpus and on all of it (bytes
//    per second);
//  - the fixed cost of one call on a small sheet;
//  - the cost per selector at 2,000 to 200,000 distinct selectors, and per
//    rule when 2,000 to 200,000 rules share 1,000 selectors (both must stay
//    flat);
//  - the whole corpus imported by one and by three threads at once;
//  - QM_Export in memory mode at 1,000 to 65,535 styles (bytes of CSS
//    written per second, and the cost per style).
// Each import includes freeing the result block, as a host would.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_sheets.h"
#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

namespace cssfilter::bench {
namespace {

void* const kMemoryMode = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));

bool importOnce(benchmark::State& state, const std::string& css) {
  HGLOBAL block = nullptr;
  if (QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr) != 0) {
    state.SkipWithError("QM_Import failed");
    return false;
  }
  benchmark::DoNotOptimize(GlobalSize(block));
  GlobalFree(block);
  return true;
}

void perItem(benchmark::State& state, std::size_t items, const char* name) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items));
  state.counters[name] = benchmark::Counter(static_cast<double>(items) * 1e-6,
                                            benchmark::Counter::kIsIterationInvariantRate |
                                                benchmark::Counter::kInvert);
}

void BM_ImportCorpusFile(benchmark::State& state, const std::string& css) {
  for (auto _ : state)
    if (!importOnce(state, css)) break;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * css.size()));
}

// Every sheet of the corpus once per iteration: the overall rate.
void BM_ImportCorpusAll(benchmark::State& state, const std::vector<std::string>& sheets) {
  std::size_t bytes = 0;
  for (const std::string& css : sheets) bytes += css.size();
  for (auto _ : state)
    for (const std::string& css : sheets)
      if (!importOnce(state, css)) return;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The whole corpus imported by each of several threads at once: the rate
// of all of them together (bytes per second of wall time), for the
// scaling from one thread to three.
void BM_ImportCorpusThreads(benchmark::State& state, const std::vector<std::string>& sheets) {
  BM_ImportCorpusAll(state, sheets);
}

// The cost of a call that has almost nothing to convert.
void BM_ImportFixedCost(benchmark::State& state) {
  const std::string css = "p { color: red }\n";
  for (auto _ : state)
    if (!importOnce(state, css)) break;
}
BENCHMARK(BM_ImportFixedCost)->Unit(benchmark::kMicrosecond);

// A generated sheet of `rules` rules over `selectors` distinct selector
// texts: with as many selectors as rules, the cost per selector; with 1,000
// selectors, the cost per rule as the rules of one selector pile up.
void BM_ImportGenerated(benchmark::State& state) {
  const auto rules = static_cast<std::size_t>(state.range(0));
  const std::string css = generatedSheet(rules, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state)
    if (!importOnce(state, css)) break;
  perItem(state, rules, "us_per_rule");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * css.size()));
}
BENCHMARK(BM_ImportGenerated)
    ->ArgNames({"rules", "selectors"})
    ->Args({2000, 2000})
    ->Args({20000, 20000})
    ->Args({200000, 200000})
    ->Args({2000, 1000})
    ->Args({20000, 1000})
    ->Args({200000, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_ExportMemory(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  HGLOBAL block = documentOfStyles(count);
  std::uint32_t length = 0;
  for (auto _ : state) {
    HGLOBAL text = nullptr;
    if (QM_Export(block, kMemoryMode, &text, nullptr, &length) != 0) {
      state.SkipWithError("QM_Export failed");
      break;
    }
    GlobalFree(text);
  }
  GlobalFree(block);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
  perItem(state, count, "us_per_style");
  state.counters["css_bytes"] = length;
}
BENCHMARK(BM_ExportMemory)->Arg(1000)->Arg(4096)->Arg(16384)->Arg(65535)->Unit(benchmark::kMillisecond);

// One benchmark per sheet of the corpus and one over all of it, when the
// corpus is there.  The texts are read once, before any measurement.
const bool corpusRegistered = [] {
  static std::vector<std::string> sheets;
  const auto files = corpusFiles();
  sheets.reserve(files.size());
  for (const auto& path : files) {
    sheets.push_back(readFile(path));
    benchmark::RegisterBenchmark(("BM_ImportCorpusFile/" + path.filename().string()).c_str(),
                                 BM_ImportCorpusFile, sheets.back())
        ->Unit(benchmark::kMillisecond);
  }
  if (!sheets.empty()) {
    benchmark::RegisterBenchmark("BM_ImportCorpusAll", BM_ImportCorpusAll, sheets)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ImportCorpusThreads", BM_ImportCorpusThreads, sheets)
        ->Threads(1)
        ->Threads(3)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace cssfilter::bench

BENCHMARK_MAIN();
