// Every heap allocation of a conversion can fail, one at a time: this
// program replaces operator new (and, natively without a sanitizer, malloc
// and its relatives) so that the n-th allocation after arming fails, and
// runs an import and an export of a small sheet for n = 1, 2, ... until the
// call no longer meets a failure.  Each failing call must report 9 (a failed
// C++ allocation) or, for the result's own storage or a failed malloc inside
// the global-memory layer, 3;
// leave the caller's result untouched; free everything it allocated (the
// live-allocation counts and, on Linux, the live global blocks return to
// where they were); and the next call must give the normal result.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/document_builder.h"
#include "support/host_file.h"

#if !defined(_WIN32)
#include "platform/posix/global_memory.h"
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CSSFILTER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define CSSFILTER_SANITIZED 1
#endif
#endif
// The sanitizers own malloc; only operator new is replaced under them.
#if defined(__GLIBC__) && !defined(CSSFILTER_SANITIZED)
#define CSSFILTER_REPLACE_MALLOC 1
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
extern "C" void __libc_free(void*);
#endif

namespace {

enum class Source { None, New, Malloc };

// Armed: the allocation that makes `countdown` reach 0 fails.
std::atomic<long> countdown{-1};
std::atomic<int> failedSource{static_cast<int>(Source::None)};
// Live allocations made through each door, whoever made them.
std::atomic<long> liveNew{0};
std::atomic<long> liveMalloc{0};

bool failHere(Source source) {
  long left = countdown.load(std::memory_order_relaxed);
  while (left > 0) {
    if (countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
      if (left - 1 != 0) return false;
      failedSource.store(static_cast<int>(source), std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

void* rawMalloc(std::size_t n) {
#if defined(CSSFILTER_REPLACE_MALLOC)
  return __libc_malloc(n);
#else
  return std::malloc(n);
#endif
}
void rawFree(void* p) {
#if defined(CSSFILTER_REPLACE_MALLOC)
  __libc_free(p);
#else
  std::free(p);
#endif
}

void* newBytes(std::size_t n, bool nothrow) {
  if (failHere(Source::New)) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  void* p = rawMalloc(n == 0 ? 1 : n);
  if (p == nullptr) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  liveNew.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void* newAligned(std::size_t n, std::size_t alignment, bool nothrow) {
  if (failHere(Source::New)) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  const std::size_t rounded = ((n == 0 ? 1 : n) + alignment - 1) / alignment * alignment;
#if defined(_WIN32)
  void* p = _aligned_malloc(rounded, alignment);
#elif defined(CSSFILTER_REPLACE_MALLOC)
  void* p = __libc_memalign(alignment, rounded);
#else
  void* p = std::aligned_alloc(alignment, rounded);
#endif
  if (p == nullptr) {
    if (nothrow) return nullptr;
    throw std::bad_alloc();
  }
  liveNew.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void deleteBytes(void* p) {
  if (p == nullptr) return;
  liveNew.fetch_sub(1, std::memory_order_relaxed);
  rawFree(p);
}

void deleteAligned(void* p) {
  if (p == nullptr) return;
  liveNew.fetch_sub(1, std::memory_order_relaxed);
#if defined(_WIN32)
  _aligned_free(p);
#else
  rawFree(p);
#endif
}

}  // namespace

// ---- The replaced allocation functions ------------------------------------------

void* operator new(std::size_t n) { return newBytes(n, false); }
void* operator new[](std::size_t n) { return newBytes(n, false); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return newBytes(n, true); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return newBytes(n, true); }
void operator delete(void* p) noexcept { deleteBytes(p); }
void operator delete[](void* p) noexcept { deleteBytes(p); }
void operator delete(void* p, std::size_t) noexcept { deleteBytes(p); }
void operator delete[](void* p, std::size_t) noexcept { deleteBytes(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { deleteBytes(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { deleteBytes(p); }
void* operator new(std::size_t n, std::align_val_t a) { return newAligned(n, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t n, std::align_val_t a) { return newAligned(n, static_cast<std::size_t>(a), false); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return newAligned(n, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return newAligned(n, static_cast<std::size_t>(a), true);
}
void operator delete(void* p, std::align_val_t) noexcept { deleteAligned(p); }
void operator delete[](void* p, std::align_val_t) noexcept { deleteAligned(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { deleteAligned(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { deleteAligned(p); }

#if defined(CSSFILTER_REPLACE_MALLOC)
// Every block of the malloc family gets a 16-byte header with its size, so
// that realloc can count and free(null) stays free.
extern "C" {
void* malloc(std::size_t n) {
  if (failHere(Source::Malloc)) return nullptr;
  void* p = __libc_malloc(n);
  if (p != nullptr) liveMalloc.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void* calloc(std::size_t count, std::size_t size) {
  if (failHere(Source::Malloc)) return nullptr;
  void* p = __libc_calloc(count, size);
  if (p != nullptr) liveMalloc.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void* realloc(void* old, std::size_t n) {
  if (old == nullptr) return malloc(n);
  if (n == 0) {
    free(old);
    return nullptr;
  }
  if (failHere(Source::Malloc)) return nullptr;
  return __libc_realloc(old, n);
}
void free(void* p) {
  if (p == nullptr) return;
  liveMalloc.fetch_sub(1, std::memory_order_relaxed);
  __libc_free(p);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) {
  if (failHere(Source::Malloc)) return nullptr;
  void* p = __libc_memalign(alignment, n);
  if (p != nullptr) liveMalloc.fetch_add(1, std::memory_order_relaxed);
  return p;
}
void* memalign(std::size_t alignment, std::size_t n) { return aligned_alloc(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) {
  void* p = aligned_alloc(alignment, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
}  // extern "C"
#endif

namespace cssfilter::testing {
namespace {

struct Live {
  long newed;
  long malloced;
  std::size_t globalBlocks;
  bool operator==(const Live&) const = default;
};

Live live() {
#if defined(_WIN32)
  const std::size_t blocks = 0;  // the system's global memory: not counted here
#else
  const std::size_t blocks = cssfilter::platform::liveGlobalBlockCount();
#endif
  return {liveNew.load(), liveMalloc.load(), blocks};
}

void arm(long n) {
  failedSource.store(static_cast<int>(Source::None));
  countdown.store(n);
}
Source disarm() {
  countdown.store(-1);
  return static_cast<Source>(failedSource.load());
}

HGLOBAL untouched() { return reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A5A5A)); }

ByteVector blockBytes(HGLOBAL block) {
  ByteVector bytes = fromGlobal(block);
  GlobalFree(block);
  return bytes;
}

// The conversion call itself, with the n-th allocation inside it failing
// (0: none); what the caller does around it allocates normally.
template <class Conversion>
int armed(long n, Source* failed, Conversion conversion) {
  if (n > 0) arm(n);
  const int status = conversion();
  *failed = disarm();
  return status;
}

// Runs `call` with the n-th allocation failing, n = 1, 2, ..., until a run
// meets no failure; `call(n, &failed, &result)` returns the status and its
// result (empty when it failed) and checks by itself that a failure left the
// caller's output alone.
struct FailurePoints {
  std::size_t total = 0;        // allocations of one call
  std::size_t outOfMemory = 0;  // of them, failures reported as 3
};

template <class Call>
void failEachAllocation(Call call, const ByteVector& expected, FailurePoints* points) {
  for (long n = 1;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const Live before = live();
    ByteVector result;
    Source failed = Source::None;
    const int status = call(n, &failed, &result);
    if (failed == Source::None) {
      ASSERT_EQ(status, 0);
      EXPECT_EQ(result, expected);
      points->total = static_cast<std::size_t>(n - 1);
      return;
    }
    if (failed == Source::New) {
      // A failed C++ allocation is 9, except for the storage of the result
      // itself, gathered in chunks before the hand-over: that is 3, as when
      // the result block cannot be had.
      EXPECT_TRUE(status == 9 || status == 3) << status;
      if (status == 3) ++points->outOfMemory;
    } else if (status == 0) {
      // A failed malloc that the runtime gets round (an exception in flight
      // takes emergency memory): the result must be the normal one.
      EXPECT_EQ(result, expected);
    } else {
      EXPECT_TRUE(status == 3 || status == 9) << status;
      if (status == 3) ++points->outOfMemory;
    }
    if (status != 0) {
      EXPECT_TRUE(result.empty());
    }
    EXPECT_EQ(live(), before) << "allocations left behind";
    // The next call is normal.
    ByteVector again;
    ASSERT_EQ(call(0, &failed, &again), 0);
    ASSERT_EQ(again, expected);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

const char kSheet[] =
    "h1, h2 { font: bold 14pt 'Times New Roman'; color: #336699; margin: 6pt 0 }\n"
    "p.note { border: thin solid red; padding: 2pt; text-indent: 1em; list-style: square }\n"
    "td { display: table-cell; vertical-align: middle; background: #eee }\n"
    "@media print { p { color: black } }\n";

int importSheet(long n, Source* failed, ByteVector* out) {
  HGLOBAL handle = untouched();
  const int status =
      armed(n, failed, [&] { return QM_Import(nullptr, nullptr, kSheet, &handle, nullptr, nullptr); });
  if (status == 0) {
    *out = blockBytes(handle);
  } else {
    EXPECT_EQ(handle, untouched());
  }
  return status;
}

TEST(AllocationFailure, EveryAllocationOfAnImport) {
  ByteVector expected;
  Source none;
  ASSERT_EQ(importSheet(0, &none, &expected), 0);  // also makes what lives for the whole run
  FailurePoints points;
  failEachAllocation(importSheet, expected, &points);
  EXPECT_GT(points.total, 10u);
  std::printf("an import of the small sheet allocates %zu times (%zu failures reported as 3)\n", points.total,
              points.outOfMemory);
}

ByteVector smallDocument() {
  return DocumentBuilder()
      .add(RecordBuilder(u"[Normal]").face("Arial").u16(10, static_cast<std::uint16_t>(-220)).charFlags(0x3))
      .add(RecordBuilder(u"Heading 1").face("Cambria").u16(18, 700).charFlags(0x85).u32(142, 0x00336699))
      .add(RecordBuilder(u"Quote").basedOn(2).u8(20, 1).charFlags(0x8).u16(152, 720).u32(252, 0x2))
      .add(RecordBuilder(u"Strong", 2).u16(18, 700).charFlags(0x4))
      .bytes();
}

TEST(AllocationFailure, EveryAllocationOfAnExport) {
  const ByteVector document = smallDocument();
  const HGLOBAL block = toGlobal(document);
  auto exportDocument = [&](long n, Source* failed, ByteVector* out) {
    HGLOBAL text = untouched();
    std::uint32_t length = 0xA5A5A5A5;
    const int status = armed(n, failed, [&] { return QM_Export(block, memoryMode(), &text, nullptr, &length); });
    if (status == 0) {
      const std::string css = textOfGlobal(text);
      GlobalFree(text);
      EXPECT_EQ(length, css.size());
      out->assign(css.begin(), css.end());
    } else {
      EXPECT_EQ(text, untouched());
      EXPECT_EQ(length, 0xA5A5A5A5u);
    }
    EXPECT_EQ(fromGlobal(block), document);  // the host's block is only read
    return status;
  };
  ByteVector expected;
  Source none;
  ASSERT_EQ(exportDocument(0, &none, &expected), 0);
  ASSERT_FALSE(expected.empty());
  FailurePoints points;
  failEachAllocation(exportDocument, expected, &points);
  EXPECT_GT(points.total, 4u);  // the context and its buffers
  std::printf("an export of the small document allocates %zu times (%zu failures reported as 3)\n",
              points.total, points.outOfMemory);
  GlobalFree(block);
}

}  // namespace
}  // namespace cssfilter::testing
