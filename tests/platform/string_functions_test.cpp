// The DLL's own string functions against the C library's: every size up to
// a few blocks and some larger ones, every alignment of source and
// destination, overlaps in both directions, and the scans right before a
// page that cannot be read.
#include "platform/string_functions.h"

#if defined(__x86_64__)
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace cssfilter::platform {
namespace {

const std::size_t kSizes[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 63, 64, 65, 79, 80, 81, 95, 96, 97, 127, 128, 200, 1000, 4103};

std::vector<unsigned char> pattern(std::size_t n, unsigned seed) {
  std::vector<unsigned char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>((i * 131 + seed * 7) % 251 + 1);
  return bytes;
}

TEST(StringFunctions, MoveBytesAsMemmoveForEveryOverlap) {
  for (const std::size_t n : kSizes) {
    // Source and destination at every offset within one buffer: apart,
    // overlapping with the destination below, and above.
    for (const std::ptrdiff_t shift : {-4200, -17, -16, -3, -1, 1, 2, 15, 16, 33, 4200}) {
      for (std::size_t from = 4300; from < 4300 + 16; ++from) {
        std::vector<unsigned char> ours = pattern(n + 8700, static_cast<unsigned>(n));
        std::vector<unsigned char> theirs = ours;
        const std::size_t to = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(from) + shift);
        EXPECT_EQ(moveBytes(ours.data() + to, ours.data() + from, n), ours.data() + to);
        std::memmove(theirs.data() + to, theirs.data() + from, n);
        ASSERT_EQ(ours, theirs) << "n " << n << ", from " << from << ", to " << to;
      }
    }
  }
}

TEST(StringFunctions, FillBytesAsMemset) {
  for (const std::size_t n : kSizes) {
    for (std::size_t at = 0; at < 16; ++at) {
      std::vector<unsigned char> ours = pattern(n + 40, 3);
      std::vector<unsigned char> theirs = ours;
      fillBytes(ours.data() + at, 0x1A5, n);  // only the low byte counts
      std::memset(theirs.data() + at, 0x1A5, n);
      ASSERT_EQ(ours, theirs) << "n " << n << ", at " << at;
    }
  }
}

TEST(StringFunctions, CompareBytesHasTheSignOfMemcmp) {
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const std::size_t n : kSizes) {
    const std::vector<unsigned char> a = pattern(n + 16, 5);
    for (std::size_t at = 0; at < 16; ++at) {
      std::vector<unsigned char> b(a.begin() + static_cast<std::ptrdiff_t>(at), a.end());
      b.resize(n + 16);
      std::vector<unsigned char> left(a.begin() + static_cast<std::ptrdiff_t>(at), a.end());
      left.resize(n + 16);
      EXPECT_EQ(compareBytes(left.data(), b.data(), n), 0);
      // One byte differs, up and down, at the start, in the middle and at
      // the end; a difference past n does not count.
      for (const std::size_t where : {std::size_t{0}, n / 2, n == 0 ? 0 : n - 1, n}) {
        for (const unsigned char other : {0x00, 0x80, 0xFF}) {
          std::vector<unsigned char> c = b;
          c[where] = other;
          ASSERT_EQ(sign(compareBytes(left.data(), c.data(), n)), sign(std::memcmp(left.data(), c.data(), n)))
              << "n " << n << ", differs at " << where;
        }
      }
    }
  }
}

// `pages` read/write pages followed by one that cannot be read.
struct GuardedPages {
  explicit GuardedPages(std::size_t pages) : size(pages * page) {
    void* p = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
    if (base != nullptr) mprotect(base + size, page, PROT_NONE);
  }
  ~GuardedPages() {
    if (base != nullptr) munmap(base, size + page);
  }
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t size;
  unsigned char* base;
};

TEST(StringFunctions, FindByteAndLengthOfAsTheCLibrary) {
  GuardedPages pages(2);
  ASSERT_NE(pages.base, nullptr);
  unsigned char* const end = pages.base + pages.size;  // the first byte that cannot be read
  for (const std::size_t n : kSizes) {
    for (std::size_t gap = 0; gap < 17; ++gap) {
      // n bytes that end `gap` bytes before the unreadable page.
      unsigned char* const p = end - gap - n;
      std::memset(pages.base, 'x', pages.size);
      EXPECT_EQ(findByte(p, 'y', n), nullptr) << "n " << n << ", gap " << gap;
      for (const std::size_t at : {std::size_t{0}, n / 3, n / 2, n == 0 ? 0 : n - 1}) {
        if (at >= n) continue;
        std::memset(pages.base, 'x', pages.size);
        p[at] = 'y';
        if (at + 1 < n) p[n - 1] = 'y';  // a later one is not the first
        ASSERT_EQ(findByte(p, 'y' + 256, n), std::memchr(p, 'y', n)) << "n " << n << ", at " << at;
        ASSERT_EQ(findByte(p, 'y', at), nullptr);  // just before it
        if (gap > 0) {
          p[n] = 'z';
          ASSERT_EQ(findByte(p, 'z', n), nullptr);  // just past the end
        }
      }
      if (gap > 0) {
        std::memset(pages.base, 'x', pages.size);
        p[n] = '\0';
        ASSERT_EQ(lengthOf(reinterpret_cast<const char*>(p)), n) << "n " << n << ", gap " << gap;
      }
    }
  }
}

}  // namespace
}  // namespace cssfilter::platform
#endif
