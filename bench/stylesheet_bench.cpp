// Merging cost per selector as the style sheet grows: every rule has its own
// selector text, and styleFor is asked for each one.  The time per selector
// must not grow with the number of rules.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "css/stylesheet.h"

namespace cssfilter {
namespace {

std::vector<std::string> selectorTexts(std::size_t count) {
  std::vector<std::string> texts;
  texts.reserve(count);
  for (std::size_t i = 0; i < count; ++i) texts.push_back("p.c" + std::to_string(i));
  return texts;
}

std::unique_ptr<Stylesheet> buildSheet(const std::vector<std::string>& texts) {
  StyleFactory& factory = StyleFactory::instance();
  auto sheet = std::make_unique<Stylesheet>();
  for (const std::string& text : texts) {
    auto selectors = factory.createSelectorList();
    selectors->push_back(factory.createSimpleSelector(text));
    auto declarations = factory.createDeclarationList();
    declarations->push_back(factory.createDeclaration(prop::Color, "#102030"));
    declarations->push_back(factory.createDeclaration(prop::FontSize, "12pt"));
    declarations->push_back(factory.createDeclaration(prop::MarginTop, "4pt"));
    declarations->push_back(factory.createDeclaration(prop::FontFamily, "'Times New Roman'"));
    sheet->addRule(factory.createRule(selectors, declarations));
  }
  return sheet;
}

void reportPerSelector(benchmark::State& state, std::size_t count) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
  state.counters["s_per_selector"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// styleFor alone: the sheet is built and destroyed outside the timed region.
void BM_StyleForEverySelector(benchmark::State& state) {
  const auto texts = selectorTexts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto sheet = buildSheet(texts);
    state.ResumeTiming();
    for (const std::string& text : texts) benchmark::DoNotOptimize(&sheet->styleFor(text));
    state.PauseTiming();
    sheet.reset();
    state.ResumeTiming();
  }
  reportPerSelector(state, texts.size());
}
BENCHMARK(BM_StyleForEverySelector)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The whole life of a sheet: adding the rules, merging every selector, and
// destroying it.
void BM_BuildMergeDestroy(benchmark::State& state) {
  const auto texts = selectorTexts(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto sheet = buildSheet(texts);
    for (const std::string& text : texts) benchmark::DoNotOptimize(&sheet->styleFor(text));
  }
  reportPerSelector(state, texts.size());
}
BENCHMARK(BM_BuildMergeDestroy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cssfilter

BENCHMARK_MAIN();
