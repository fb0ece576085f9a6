// The cost of the pointer checks that guard every caller-supplied pointer,
// and what they add up to: the fixed cost of a small import and export
// (one rule, one style), where those checks used to dominate.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "platform/win32.h"

namespace {

void BM_IsBadReadPtr(benchmark::State& state) {
  std::vector<char> bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(IsBadReadPtr(bytes.data(), bytes.size()));
}
BENCHMARK(BM_IsBadReadPtr)->Arg(8)->Arg(64 << 10)->Arg(4 << 20);

void BM_IsBadWritePtr(benchmark::State& state) {
  std::vector<char> bytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(IsBadWritePtr(bytes.data(), bytes.size()));
}
BENCHMARK(BM_IsBadWritePtr)->Arg(8)->Arg(64 << 10)->Arg(4 << 20);

// The usual result pointer: a local variable of the caller.
void BM_IsBadWritePtrOnStack(benchmark::State& state) {
  void* local = nullptr;
  benchmark::DoNotOptimize(&local);
  for (auto _ : state) benchmark::DoNotOptimize(IsBadWritePtr(&local, sizeof local));
}
BENCHMARK(BM_IsBadWritePtrOnStack);

void BM_IsBadStringPtrA(benchmark::State& state) {
  const std::string text(static_cast<std::size_t>(state.range(0)), 'a');
  for (auto _ : state) benchmark::DoNotOptimize(IsBadStringPtrA(text.c_str(), static_cast<UINT_PTR>(-1)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IsBadStringPtrA)->Arg(16)->Arg(64 << 10);

void BM_SmallImport(benchmark::State& state) {
  const char* css = "p { color: red }";
  for (auto _ : state) {
    HGLOBAL block = nullptr;
    if (QM_Import(nullptr, nullptr, css, &block, nullptr, nullptr) != 0) {
      state.SkipWithError("QM_Import failed");
      return;
    }
    GlobalFree(block);
  }
}
BENCHMARK(BM_SmallImport);

void BM_SmallImportUtf16(benchmark::State& state) {
  const std::u16string css = u"\uFEFFp { color: red }";
  for (auto _ : state) {
    HGLOBAL block = nullptr;
    if (QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr) != 0) {
      state.SkipWithError("QM_Import failed");
      return;
    }
    GlobalFree(block);
  }
}
BENCHMARK(BM_SmallImportUtf16);

}  // namespace

BENCHMARK_MAIN();
