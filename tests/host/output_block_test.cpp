// The result blocks under global-memory failures: whichever call fails (an
// allocation, a reallocation or a lock that follows a successful
// allocation), the conversion reports it and no block is left behind, and a
// block the host handed in is left unlocked.  Checked by the live block
// count of the platform layer, not only by the status.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "host/output_block.h"
#include "host/status.h"
#include "platform/posix/global_memory.h"
#include "platform/test_controls.h"
#include "support/document_builder.h"
#include "support/host_file.h"

namespace cssfilter {
namespace {

using platform::liveGlobalBlockCount;

// Runs `step` with global-memory calls failing after n successful ones, for
// n = 0, 1, ... until a run meets no failure; returns how many runs failed.
// After each run the live blocks must be those before it plus what the run
// handed over (`kept`, which the caller frees).
template <class Step>
int failEveryCall(Step step) {
  int failures = 0;
  for (int n = 0; n < 64; ++n) {
    const std::size_t before = liveGlobalBlockCount();
    cssfilter_fail_global_memory_after(n);
    HGLOBAL kept = nullptr;
    const bool ok = step(&kept);
    cssfilter_fail_global_memory_after(-1);
    EXPECT_EQ(liveGlobalBlockCount(), before + (kept != nullptr ? 1 : 0)) << "a block leaked at n = " << n;
    if (kept != nullptr) GlobalFree(kept);
    if (ok) return failures;
    ++failures;
  }
  ADD_FAILURE() << "the step never succeeded";
  return failures;
}

template <class Body>
bool outOfMemory(Body body) {
  try {
    body();
    return false;
  } catch (int code) {
    EXPECT_EQ(code, OutOfMemory);
    return true;
  }
}

TEST(OutputBlockFailures, EveryCallOfAnExportTextCanFail) {
  const int failures = failEveryCall([](HGLOBAL* kept) {
    return !outOfMemory([&] {
      OutputBlock block;
      block.reserve(1);
      block.write(0, "x", 1);
      block.reserve(64 << 10);  // grows
      block.write(1, "yz", 2);
      block.trim(3);
      *kept = block.release();
    });
  });
  // alloc, lock, realloc, lock, realloc.
  EXPECT_EQ(failures, 5);
}

TEST(OutputBlockFailures, ChunkedBlockFreesWhatItAllocatedWhenTheLockFails) {
  const std::string bytes(200 << 10, 'b');  // several private chunks
  const int failures = failEveryCall([&](HGLOBAL* kept) {
    return !outOfMemory([&] {
      ChunkedBlock block;
      block.append(bytes.data(), bytes.size());
      *kept = block.release("head", 4);
    });
  });
  EXPECT_EQ(failures, 2);  // the allocation, then its lock
}

// One byte and the bytes around a block's end land where they are written.
TEST(OutputBlock, SmallWritesLandInPlace) {
  OutputBlock block;
  block.reserve(3);
  block.write(0, "a", 1);
  block.write(2, "c", 1);
  block.write(1, "b", 1);
  block.write(3, "", 0);  // nothing, at the very end
  EXPECT_THROW(block.write(3, "d", 1), int);
  EXPECT_THROW(block.write(4, "", 0), int);
  HGLOBAL handle = block.release();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(testing::fromGlobal(handle), (testing::ByteVector{'a', 'b', 'c'}));
  GlobalFree(handle);

  ChunkedBlock chunked;
  chunked.append("x", 1);
  HGLOBAL one = chunked.release(nullptr, 0);
  EXPECT_EQ(GlobalSize(one), 1u);
  EXPECT_EQ(testing::fromGlobal(one), testing::ByteVector{'x'});
  GlobalFree(one);
}

TEST(ConversionFailures, ImportLeavesNoBlockBehind) {
  std::string css;
  for (int i = 0; i < 300; ++i) css += ".c" + std::to_string(i) + " { margin-top: 1pt; color: red }\n";
  const int failures = failEveryCall([&](HGLOBAL* kept) {
    HGLOBAL result = nullptr;
    const int status = QM_Import(nullptr, nullptr, css.c_str(), &result, nullptr, nullptr);
    if (status != 0) {
      EXPECT_EQ(status, 3);
      EXPECT_EQ(result, nullptr);
      return false;
    }
    *kept = result;
    return true;
  });
  EXPECT_EQ(failures, 2);
}

TEST(ConversionFailures, ExportLeavesNoBlockBehindAndTheHostBlockUnlocked) {
  testing::DocumentBuilder document;
  for (int i = 0; i < 200; ++i) {
    document.add(testing::RecordBuilder(u"Style " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))).face("Arial"));
  }
  HGLOBAL host = testing::toGlobal(document.bytes());
  const int failures = failEveryCall([&](HGLOBAL* kept) {
    HGLOBAL text = nullptr;
    std::uint32_t length = 0;
    const int status = QM_Export(host, testing::memoryMode(), &text, nullptr, &length);
    if (status != 0) {
      // The host block's own lock failing is bad input; any later call,
      // out of memory.
      EXPECT_TRUE(status == 1 || status == 3) << status;
      EXPECT_EQ(text, nullptr);
      return false;
    }
    *kept = text;
    return true;
  });
  EXPECT_GE(failures, 3);  // the host block's lock, the text's allocation and lock
  // Unlocked: a lock and an unlock bring the count back to zero.
  ASSERT_NE(GlobalLock(host), nullptr);
  EXPECT_EQ(GlobalUnlock(host), 0);
  GlobalFree(host);
}

}  // namespace
}  // namespace cssfilter
