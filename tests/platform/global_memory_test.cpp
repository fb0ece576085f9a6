#include <algorithm>
#include <cstdint>
#include <string>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/test_controls.h"
#include "platform/posix/global_memory.h"
#include "platform/win32.h"

namespace {

constexpr unsigned kMoveableZero = GMEM_MOVEABLE | GMEM_ZEROINIT;

class Win32GlobalMemory : public ::testing::Test {
 protected:
  void SetUp() override { liveBefore_ = cssfilter::platform::liveGlobalBlockCount(); }
  void TearDown() override {
    cssfilter_fail_global_memory_after(-1);
    EXPECT_EQ(cssfilter::platform::liveGlobalBlockCount(), liveBefore_) << "a block leaked";
  }

  // A movable block holding `text` (without its terminator).
  static HGLOBAL blockWith(const char *text) {
    std::size_t n = std::strlen(text);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (h == nullptr) return nullptr;
    std::memcpy(GlobalLock(h), text, n);
    GlobalUnlock(h);
    return h;
  }
  static std::string contentOf(HGLOBAL h) {
    auto *p = static_cast<const char *>(GlobalLock(h));
    std::string s(p, GlobalSize(h));
    GlobalUnlock(h);
    return s;
  }

 private:
  std::size_t liveBefore_ = 0;
};

TEST_F(Win32GlobalMemory, MovableHandleIsNotAnAddressAndLocksNest) {
  HGLOBAL h = GlobalAlloc(kMoveableZero, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsBadReadPtr(h, 1));
  EXPECT_EQ(GlobalSize(h), 16u);

  auto *p = static_cast<unsigned char *>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void *>(p), h);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalLock(h), p);

  EXPECT_NE(GlobalUnlock(h), 0);  // still locked once
  EXPECT_EQ(GlobalUnlock(h), 0);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(GlobalUnlock(h), 0);  // not locked: fails, count stays 0
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(Win32GlobalMemory, ReAllocKeepsContentAndZeroesGrowth) {
  HGLOBAL h = blockWith("abcd");
  ASSERT_NE(h, nullptr);
  // Sizes no allocator can meet fail cleanly.
  EXPECT_EQ(GlobalAlloc(kMoveableZero, SIZE_MAX), nullptr);
  EXPECT_EQ(GlobalReAlloc(h, SIZE_MAX, kMoveableZero), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(contentOf(h), "abcd");
  ASSERT_EQ(GlobalReAlloc(h, 5000, kMoveableZero), h);
  EXPECT_EQ(GlobalSize(h), 5000u);
  std::string s = contentOf(h);
  EXPECT_EQ(s.substr(0, 4), "abcd");
  EXPECT_EQ(s.find_first_not_of('\0', 4), std::string::npos);

  // Shrinking and growing a locked block in place: the regrown bytes are
  // zeroed again and the address holds.
  auto *p = static_cast<char *>(GlobalLock(h));
  std::memset(p, 'x', 5000);
  ASSERT_EQ(GlobalReAlloc(h, 2, GMEM_ZEROINIT), h);
  ASSERT_EQ(GlobalReAlloc(h, 6, GMEM_ZEROINIT), h);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(std::string(p, 6), std::string("xx\0\0\0\0", 6));
  // Growing past its storage needs GMEM_MOVEABLE while it is locked.
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, GMEM_ZEROINIT), nullptr);
  EXPECT_EQ(GlobalSize(h), 6u);
  ASSERT_EQ(GlobalReAlloc(h, 1 << 20, kMoveableZero), h);
  p = static_cast<char *>(GlobalLock(h));  // a third lock: the count survived the move
  EXPECT_EQ(std::string(p, 3), std::string("xx\0", 3));
  EXPECT_NE(GlobalUnlock(h), 0);
  EXPECT_NE(GlobalUnlock(h), 0);
  EXPECT_EQ(GlobalUnlock(h), 0);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

// Large blocks, resized within their storage's size and beyond it, locked
// or not: the content up to the smaller size stays, growth with
// GMEM_ZEROINIT is zero, and a locked block moves only when allowed.
TEST_F(Win32GlobalMemory, LargeBlocksKeepContentWhereverTheyResize) {
  struct Case {
    std::size_t from;
    std::size_t to;
    bool locked;
    unsigned flags;
  };
  const Case cases[] = {
      {200000, 150000, false, 0},                  // shrinks within its storage
      {150000, 250000, false, kMoveableZero},      // grows within it, zeroed
      {150000, 250000, true, GMEM_ZEROINIT},       // the same while locked
      {100000, 300000, false, kMoveableZero},      // grows past it
      {300000, 100000, false, GMEM_MOVEABLE},      // shrinks below it
      {300000, 70000, true, 0},                    // shrinks in place while locked
      {70000, 1000, false, 0},                     // from large storage to small
      {1000, 70000, false, kMoveableZero},         // and back
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + (c.locked ? ", locked" : ""));
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, c.from);
    ASSERT_NE(h, nullptr);
    auto *p = static_cast<unsigned char *>(GlobalLock(h));
    for (std::size_t i = 0; i < c.from; ++i) p[i] = static_cast<unsigned char>(i % 251 + 1);
    if (!c.locked) GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, c.to, c.flags), h);
    EXPECT_EQ(GlobalSize(h), c.to);
    auto *q = static_cast<unsigned char *>(GlobalLock(h));
    if (c.locked) {
      EXPECT_EQ(q, p);
    }
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < std::min(c.from, c.to); ++i) wrong += q[i] != i % 251 + 1;
    if ((c.flags & GMEM_ZEROINIT) != 0) {
      for (std::size_t i = c.from; i < c.to; ++i) wrong += q[i] != 0;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(GlobalFree(h), nullptr);
  }
}

TEST_F(Win32GlobalMemory, ZeroSizeBlocks) {
  // A movable block of 0 bytes is discarded: it cannot be locked until it
  // gets storage again.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
  ASSERT_EQ(GlobalReAlloc(h, 3, kMoveableZero), h);
  EXPECT_EQ(contentOf(h), std::string(3, '\0'));
  ASSERT_EQ(GlobalReAlloc(h, 0, GMEM_MOVEABLE), h);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), nullptr);

  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalSize(fixed), 0u);
  EXPECT_NE(GlobalLock(fixed), nullptr);
  EXPECT_EQ(GlobalFree(fixed), nullptr);  // freeing a locked block is allowed
}

TEST_F(Win32GlobalMemory, InvalidHandlesFailWithoutHarm) {
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(GlobalFree(freed), nullptr);
  HGLOBAL reused = GlobalAlloc(GMEM_MOVEABLE, 8);  // may take the freed slot
  int local = 0;
  const HGLOBAL invalid[] = {
      freed,
      &local,
      reinterpret_cast<HGLOBAL>(std::uintptr_t{1}),
      reinterpret_cast<HGLOBAL>(reinterpret_cast<std::uintptr_t>(reused) ^ 0x10),
      reinterpret_cast<HGLOBAL>(~std::uintptr_t{0}),
  };
  for (HGLOBAL h : invalid) {
    SCOPED_TRACE(reinterpret_cast<std::uintptr_t>(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GlobalReAlloc(h, 16, kMoveableZero), nullptr);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  EXPECT_EQ(GlobalSize(nullptr), 0u);
  EXPECT_EQ(GlobalLock(nullptr), nullptr);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  EXPECT_EQ(GlobalSize(reused), 8u);
  EXPECT_EQ(GlobalFree(reused), nullptr);
}

TEST_F(Win32GlobalMemory, InjectedFailuresChangeNothing) {
  HGLOBAL h = blockWith("keep");
  ASSERT_NE(h, nullptr);
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    cssfilter_fail_global_memory_after(n);
    std::vector<HGLOBAL> extra;
    for (int i = 0; i < n; ++i) extra.push_back(GlobalAlloc(GMEM_MOVEABLE, 4));
    for (HGLOBAL e : extra) EXPECT_NE(e, nullptr);
    // Failures now, and they count nothing.
    EXPECT_EQ(GlobalAlloc(kMoveableZero, 4), nullptr);
    EXPECT_EQ(GlobalReAlloc(h, 100, kMoveableZero), nullptr);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalSize(h), 4u);
    EXPECT_EQ(GlobalUnlock(h), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    for (HGLOBAL e : extra) EXPECT_EQ(GlobalFree(e), nullptr);  // freeing still works
    cssfilter_fail_global_memory_after(-1);
    EXPECT_EQ(contentOf(h), "keep");
  }
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST_F(Win32GlobalMemory, ConcurrentUse) {
  std::vector<std::thread> threads;
  std::vector<int> errors(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &errors] {
      for (int i = 0; i < 2000; ++i) {
        HGLOBAL h = GlobalAlloc(kMoveableZero, 1 + i % 64);
        auto *p = static_cast<unsigned char *>(GlobalLock(h));
        if (p == nullptr) {
          ++errors[t];
          continue;
        }
        p[0] = static_cast<unsigned char>(t);
        GlobalUnlock(h);
        if (GlobalReAlloc(h, 200, kMoveableZero) != h) ++errors[t];
        p = static_cast<unsigned char *>(GlobalLock(h));
        if (p[0] != t || p[199] != 0) ++errors[t];
        GlobalUnlock(h);
        if (GlobalFree(h) != nullptr) ++errors[t];
      }
    });
  }
  for (auto &thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(errors[t], 0) << t;
}

}  // namespace
