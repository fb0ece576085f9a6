// Conversions running at the same time on several threads, as a host with
// several documents open may call them: every thread gets exactly the result
// that the same call gives on its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/host_file.h"

namespace cssfilter::testing {
namespace {

// Converts a different style sheet and host document for each thread, first one after another on
// the main thread to get the expected results, then repeatedly on all threads at once. Inputs
// depend only on the variant number, so output that leaks from one thread's conversion into
// another's shows up as a mismatch.
std::string sheet(int variant) {
  std::string css;
  for (int i = 0; i < 200; ++i) {
    css += 'h';
    // For variant 3 and i = 7 the rule starts "h2.v3-7 { font: bold 15pt" and has "margin: 2pt
    // 2pt".
    css += std::to_string(i % 6 + 1) + ".v" + std::to_string(variant) + "-" + std::to_string(i) +
           " { font: bold " + std::to_string(8 + i % 10) + "pt 'Times New Roman', serif; margin: " +
           std::to_string(i % 5) + "pt 2pt; border-left: 1pt solid red; color: rgb(10%, 20%, " +
           std::to_string(i % 100) + "%) }\n";
  }
  return css;
}

ByteVector importOnce(const std::string& css) {
  HGLOBAL block = nullptr;
  // A failed import gives an empty vector, which the test refuses as an expected result, so a
  // later failure counts as a mismatch.
  if (QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr) != 0) return {};
  ByteVector bytes = fromGlobal(block);
  GlobalFree(block);
  return bytes;
}

ByteVector document(int variant) {
  DocumentBuilder builder;
  for (int i = 0; i < 300; ++i) {
    const std::string name = "Style " + std::to_string(variant) + "." + std::to_string(i);
    builder.add(RecordBuilder(std::u16string(name.begin(), name.end()), i % 3 == 0 ? 2 : 1)
                    .charFlags(0x17)
                    .face("Arial")
                    .i16(10, static_cast<std::int16_t>(-200 - i))
                    .basedOn(static_cast<std::uint16_t>(i % 4)));
  }
  return builder.bytes();
}

std::string exportOnce(const ByteVector& bytes) {
  HGLOBAL block = toGlobal(bytes);
  HGLOBAL text = nullptr;
  std::uint32_t length = 0;
  // Stays the result when the export reports an error; only a successful export has a text block
  // to free.
  std::string out = "failed";
  if (QM_Export(block, memoryMode(), &text, nullptr, &length) == 0) {
    out = textOfGlobal(text);
    GlobalFree(text);
  }
  GlobalFree(block);
  return out;
}

TEST(Concurrency, ImportsAndExportsOnSeveralThreadsMatchSingleCalls) {
  constexpr int kThreads = 8;
  std::vector<std::string> sheets;
  std::vector<ByteVector> expectedBlocks;
  std::vector<ByteVector> documents;
  std::vector<std::string> expectedTexts;
  for (int t = 0; t < kThreads; ++t) {
    sheets.push_back(sheet(t));
    expectedBlocks.push_back(importOnce(sheets.back()));
    ASSERT_FALSE(expectedBlocks.back().empty());
    documents.push_back(document(t));
    expectedTexts.push_back(exportOnce(documents.back()));
    ASSERT_NE("failed", expectedTexts.back());
  }

  // Each thread writes only its own element, so the counters need no lock.
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is copied because the loop goes on changing it; the vectors are shared by
    // reference and are not resized while threads run.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        if (importOnce(sheets[t]) != expectedBlocks[t]) ++mismatches[t];
        if (exportOnce(documents[t]) != expectedTexts[t]) ++mismatches[t];
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, mismatches[t]) << "thread " << t;
}

}  // namespace
}  // namespace cssfilter::testing
