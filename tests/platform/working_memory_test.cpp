// Working memory kept between calls: what is given back is handed out again
// for a request of the same power of two, within the store's bounds, from
// any thread.
#include "platform/working_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace cssfilter::platform {
namespace {

class WorkingMemory : public ::testing::Test {
 protected:
  void SetUp() override { releaseKeptWorkingMemory(); }
  void TearDown() override { releaseKeptWorkingMemory(); }
};

TEST_F(WorkingMemory, GivenBackIsTakenAgainForTheSamePowerOfTwo) {
  struct Case {
    std::size_t given;
    std::size_t taken;
    bool same;          // the buffer given back comes back
    std::size_t kept;   // bytes kept once the second buffer is taken
  };
  const Case cases[] = {
      {kSmallest, kSmallest, true, 0},
      {kSmallest + 1, 2 * kSmallest, true, 0},          // both are 128 KiB
      {3 * kSmallest, 4 * kSmallest - 1, true, 0},       // both are 256 KiB
      {kSmallest, 2 * kSmallest, false, kSmallest},      // another power of two
      {kSmallest - 1, kSmallest - 1, false, 0},          // small: operator new and delete
      {kLargestKept, kLargestKept, true, 0},
      {kLargestKept + 1, kLargestKept + 1, false, 0},    // too large to keep
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.given) + " then " + std::to_string(c.taken));
    void* given = takeWorkingMemory(c.given);
    std::memset(given, 0x5A, c.given);  // all of it is usable
    giveBackWorkingMemory(given, c.given);
    void* taken = takeWorkingMemory(c.taken);
    if (c.same) {
      EXPECT_EQ(taken, given);
    }
    EXPECT_EQ(keptWorkingMemory(), c.kept);
    std::memset(taken, 0xA5, c.taken);
    giveBackWorkingMemory(taken, c.taken);
    releaseKeptWorkingMemory();
  }
  EXPECT_EQ(workingMemoryCapacity(kSmallest - 1), kSmallest - 1);
  EXPECT_EQ(workingMemoryCapacity(5 * kSmallest), 8 * kSmallest);
}

TEST_F(WorkingMemory, TheStoreKeepsNoMoreThanItsBound) {
  // More buffers of the largest kept size than the bound allows, and more
  // small ones than one size keeps: the rest is freed.
  std::vector<void*> buffers;
  for (std::size_t i = 0; i < kKeptBytes / kLargestKept + 2; ++i) buffers.push_back(takeWorkingMemory(kLargestKept));
  for (std::size_t i = 0; i < 20; ++i) buffers.push_back(takeWorkingMemory(kSmallest));
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    giveBackWorkingMemory(buffers[i], i < buffers.size() - 20 ? kLargestKept : kSmallest);
    EXPECT_LE(keptWorkingMemory(), kKeptBytes);
  }
  EXPECT_GT(keptWorkingMemory(), kKeptBytes - kLargestKept);
  // A buffer too large to keep (a large input's) frees what is kept first.
  void* large = takeWorkingMemory(kLargestKept + 1);
  EXPECT_EQ(keptWorkingMemory(), 0u);
  giveBackWorkingMemory(large, kLargestKept + 1);
  EXPECT_EQ(keptWorkingMemory(), 0u);
}

TEST_F(WorkingMemory, ThreadsShareTheStore) {
  // Each thread fills its buffers with its own byte and checks them before
  // giving them back: no buffer is ever handed to two holders at once.
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> damaged(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &damaged] {
      for (int round = 0; round < 200; ++round) {
        const std::size_t sizes[] = {kSmallest, 3 * kSmallest, kSmallest << (round % 5)};
        std::vector<unsigned char*> held;
        for (const std::size_t size : sizes) {
          auto* p = static_cast<unsigned char*>(takeWorkingMemory(size));
          std::memset(p, t + 1, size);
          held.push_back(p);
        }
        for (std::size_t i = 0; i < held.size(); ++i) {
          for (std::size_t b = 0; b < sizes[i]; b += 4093) damaged[t] += held[i][b] != t + 1;
          giveBackWorkingMemory(held[i], sizes[i]);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(damaged[t], 0) << "thread " << t;
  EXPECT_LE(keptWorkingMemory(), kKeptBytes);
}

#if defined(__SANITIZE_ADDRESS__)
#define CSSFILTER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CSSFILTER_TEST_ASAN 1
#endif
#endif
#if defined(CSSFILTER_TEST_ASAN)
// The power of two hides no overrun and no use after giving back.
TEST_F(WorkingMemory, SanitizerSeesPastTheSizeAskedForAndAfterGivingBack) {
  auto* p = static_cast<volatile unsigned char*>(takeWorkingMemory(kSmallest + 10));
  p[kSmallest + 9] = 1;
  EXPECT_DEATH(p[kSmallest + 10] = 1, "use-after-poison");
  giveBackWorkingMemory(const_cast<unsigned char*>(p), kSmallest + 10);
  EXPECT_DEATH(p[0] = 1, "use-after-poison");
}
#endif

}  // namespace
}  // namespace cssfilter::platform
