#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/readable_span.h"
#include "platform/test_controls.h"
#include "platform/win32.h"

namespace {

const std::size_t kPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));

// `pages` fresh pages; the caller sets their protection.
class Pages {
 public:
  explicit Pages(std::size_t pages) : size_(pages * kPage) {
    void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = p == MAP_FAILED ? nullptr : static_cast<char *>(p);
  }
  ~Pages() {
    if (base_ != nullptr) munmap(base_, size_);
  }
  Pages(const Pages &) = delete;
  Pages &operator=(const Pages &) = delete;
  char *page(std::size_t i) const { return base_ + i * kPage; }
  void protect(std::size_t first, std::size_t count, int prot) {
    ASSERT_EQ(mprotect(page(first), count * kPage, prot), 0);
  }

 private:
  std::size_t size_;
  char *base_;
};

// Every check runs on each way the checks can find their answers: the
// kernel's mapping query (where this kernel has it), process_vm_readv probes
// with the /proc/self/maps listing for writes, and the listing alone.  The
// answers must be the same.
class Win32PointerChecks : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override { cssfilter_force_pointer_check_fallback(GetParam()); }
  void TearDown() override { cssfilter_force_pointer_check_fallback(0); }
};

std::string pathName(const ::testing::TestParamInfo<int> &info) {
  const char *const names[] = {"AsShipped", "WithoutMappingQuery", "ListingOnly"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Paths, Win32PointerChecks, ::testing::Values(0, 1, 2), pathName);

TEST_P(Win32PointerChecks, ReadAndWriteAccess) {
  // Pages: 0 read/write, 1 read-only, 2 no access.
  Pages pages(3);
  ASSERT_NE(pages.page(0), nullptr);
  pages.protect(1, 1, PROT_READ);
  pages.protect(2, 1, PROT_NONE);

  char stack[32] = {};
  auto heap = std::make_unique<char[]>(64);
  static const char kConstant[] = "constant";
  struct Case {
    const char *what;
    const void *p;
    UINT_PTR bytes;
    bool badRead;
    bool badWrite;
  };
  const Case cases[] = {
      {"null, 0 bytes", nullptr, 0, false, false},
      {"unmapped, 0 bytes", pages.page(2), 0, false, false},
      {"null", nullptr, 1, true, true},
      {"low address", reinterpret_cast<const void *>(std::uintptr_t{16}), 8, true, true},
      {"stack", stack, sizeof stack, false, false},
      {"heap", heap.get(), 64, false, false},
      {"read-only data", kConstant, sizeof kConstant, false, true},
      {"read/write page", pages.page(0), kPage, false, false},
      {"read-only page", pages.page(1), kPage, false, true},
      {"into the read-only page", pages.page(1) - 4, 8, false, true},
      {"no-access page", pages.page(2), 1, true, true},
      {"into the no-access page", pages.page(2) - 1, 2, true, true},
      {"all three pages", pages.page(0), 3 * kPage, true, true},
      {"wraps around", reinterpret_cast<const void *>(~std::uintptr_t{0} - 3), 8, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsBadReadPtr(c.p, c.bytes) != FALSE, c.badRead);
    EXPECT_EQ(IsBadWritePtr(const_cast<void *>(c.p), c.bytes) != FALSE, c.badWrite);
  }
}

TEST_P(Win32PointerChecks, LongRanges) {
  // Long ranges are checked in one pass over the mappings.
  Pages pages(130);
  ASSERT_NE(pages.page(0), nullptr);
  EXPECT_FALSE(IsBadReadPtr(pages.page(0), 130 * kPage));
  EXPECT_FALSE(IsBadWritePtr(pages.page(0), 130 * kPage));
  pages.protect(100, 1, PROT_NONE);
  EXPECT_TRUE(IsBadReadPtr(pages.page(0), 130 * kPage));
  EXPECT_TRUE(IsBadWritePtr(pages.page(0), 130 * kPage));
  EXPECT_FALSE(IsBadReadPtr(pages.page(101), 29 * kPage));
}

// Ranges that end at the last byte of the address space, or one byte past
// it (which wraps), and ranges from mapped memory up to there: never good,
// and never a fault.
TEST_P(Win32PointerChecks, RangesAtTheTopOfTheAddressSpace) {
  Pages pages(1);
  ASSERT_NE(pages.page(0), nullptr);
  const std::uintptr_t top = ~std::uintptr_t{0};
  const auto at = [](std::uintptr_t a) { return reinterpret_cast<void *>(a); };
  const auto mapped = reinterpret_cast<std::uintptr_t>(pages.page(0));
  struct Case {
    const char *what;
    std::uintptr_t begin;
    UINT_PTR bytes;
    bool badString;  // a string there: the mapped page holds zeros, so one ends at once
  };
  const Case cases[] = {
      {"the last byte", top, 1, true},
      {"the last 16 bytes", top - 15, 16, true},
      {"one byte past the top", top - 15, 17, true},
      {"the last page", top - (kPage - 1), kPage, true},
      {"the top of the lower half", (top >> 17) - 15, 16, true},
      {"from a mapped page to the last byte", mapped, top - mapped + 1, false},
      {"from a mapped page one byte past the top", mapped, top - mapped + 2, false},
      {"everything", 1, top, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(IsBadReadPtr(at(c.begin), c.bytes));
    EXPECT_TRUE(IsBadWritePtr(at(c.begin), c.bytes));
    EXPECT_EQ(IsBadStringPtrA(static_cast<const char *>(at(c.begin)), c.bytes) != FALSE, c.badString);
  }
  EXPECT_FALSE(IsBadReadPtr(at(top), 0));
}

// Ranges of up to 64 pages are probed one byte a page in one call, longer
// ones against the listing: at that size, and for ranges that start and end
// inside a page, each page is looked at.
TEST_P(Win32PointerChecks, ProbedPagesAroundTheProbeSize) {
  Pages pages(67);
  ASSERT_NE(pages.page(0), nullptr);
  for (std::size_t count : {63u, 64u, 65u, 66u}) {
    SCOPED_TRACE(count);
    EXPECT_FALSE(IsBadReadPtr(pages.page(0), count * kPage));
    EXPECT_FALSE(IsBadReadPtr(pages.page(0) + 1, count * kPage - 1));
    EXPECT_FALSE(IsBadReadPtr(pages.page(0) + kPage - 1, (count - 1) * kPage + 2));
  }
  pages.protect(64, 1, PROT_NONE);  // the 65th page
  for (std::size_t count : {65u, 66u}) {
    SCOPED_TRACE(count);
    EXPECT_TRUE(IsBadReadPtr(pages.page(0), count * kPage));
    EXPECT_TRUE(IsBadReadPtr(pages.page(0) + kPage - 1, (count - 1) * kPage + 2));
    EXPECT_TRUE(IsBadWritePtr(pages.page(0), count * kPage));
  }
  EXPECT_FALSE(IsBadReadPtr(pages.page(0), 64 * kPage));
  EXPECT_FALSE(IsBadReadPtr(pages.page(1) - 1, 63 * kPage + 1));
  EXPECT_TRUE(IsBadReadPtr(pages.page(1) - 1, 63 * kPage + 2));
  EXPECT_TRUE(IsBadReadPtr(pages.page(64) - 1, 2));
  EXPECT_FALSE(IsBadReadPtr(pages.page(65), 2 * kPage));
  pages.protect(0, 1, PROT_NONE);  // the first page: the first byte's probe
  EXPECT_TRUE(IsBadReadPtr(pages.page(0) + kPage - 1, 2));
  EXPECT_FALSE(IsBadReadPtr(pages.page(1), 2));
}

// A forked child asks about its own mappings, not its parent's: a page the
// child maps is good there, a page the child unmaps is bad.
TEST_P(Win32PointerChecks, ForkedChildSeesItsOwnMappings) {
  Pages shared(1);
  ASSERT_NE(shared.page(0), nullptr);
  ASSERT_FALSE(IsBadWritePtr(shared.page(0), 8));  // opens what the checks use
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    void *own = mmap(nullptr, kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    int failures = own == MAP_FAILED || IsBadWritePtr(own, 8) || IsBadReadPtr(own, 8);
    munmap(shared.page(0), kPage);
    failures += !IsBadWritePtr(shared.page(0), 8) + !IsBadReadPtr(shared.page(0), 8);
    // A host that closes every descriptor (as a daemon does) and reuses the
    // numbers for other files: the checks find their way again.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    for (int i = 0; i < 8; ++i) open("/dev/null", O_RDONLY);
    failures += IsBadWritePtr(own, 8) + !IsBadWritePtr(shared.page(0), 8);
    _exit(failures);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(IsBadWritePtr(shared.page(0), 8));
}

TEST_P(Win32PointerChecks, Strings) {
  Pages pages(3);
  ASSERT_NE(pages.page(0), nullptr);
  // "abc" at the start of page 0; page 1 is full of 'x' up to the no-access
  // page 2, so a string there has no terminator before the fault.
  std::memcpy(pages.page(0), "abc", 4);
  std::memset(pages.page(1), 'x', kPage);
  pages.protect(1, 1, PROT_READ);
  pages.protect(2, 1, PROT_NONE);
  const UINT_PTR kAll = static_cast<UINT_PTR>(-1);

  EXPECT_FALSE(IsBadStringPtrA(pages.page(0), kAll));
  EXPECT_FALSE(IsBadStringPtrA("literal", kAll));
  EXPECT_TRUE(IsBadStringPtrA(pages.page(1), kAll));
  EXPECT_TRUE(IsBadStringPtrA(pages.page(1) + kPage - 1, 2));
  EXPECT_FALSE(IsBadStringPtrA(pages.page(1), kPage));  // the limit stops before the fault
  EXPECT_FALSE(IsBadStringPtrA(pages.page(1), 10));
  // A string that crosses from a read/write page into the read-only one.
  pages.protect(1, 1, PROT_READ | PROT_WRITE);
  std::memset(pages.page(0), 'y', kPage);
  pages.page(1)[5] = '\0';
  EXPECT_FALSE(IsBadStringPtrA(pages.page(0) + 7, kAll));
  EXPECT_TRUE(IsBadStringPtrA(pages.page(2), kAll));
  EXPECT_TRUE(IsBadStringPtrA(nullptr, kAll));
  EXPECT_FALSE(IsBadStringPtrA(nullptr, 0));
}

// The import vouches for a text's first two bytes with a ReadableSpan and
// then looks for its terminator in what that question learnt: in place in
// anonymous memory, copied from a file's.  Whatever the memory, the answer
// is IsBadStringPtrA's, and a mapping that runs past its file's end does
// not fault.
TEST_P(Win32PointerChecks, SpanTextAsTheStringCheckAnswers) {
  // Pages: 0 read/write, 1 read-only (a mapping of its own), 2 no access.
  Pages pages(3);
  ASSERT_NE(pages.page(0), nullptr);
  std::memset(pages.page(0), 'y', 2 * kPage);
  std::memcpy(pages.page(0), "abc", 4);
  pages.page(1)[5] = '\0';  // ends a text that crosses into page 1
  pages.protect(1, 1, PROT_READ);
  pages.protect(2, 1, PROT_NONE);

  // One page of a file, mapped as two: its second page faults.
  char path[] = "/tmp/cssfilter-span-text-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  std::string contents(kPage, 'x');
  contents[100] = '\0';
  ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
  void *mapped = mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  const char *file = static_cast<const char *>(mapped);

  struct Case {
    const char *what;
    const char *text;
    bool readable;
  };
  const Case cases[] = {
      {"anonymous, terminated", pages.page(0), true},
      {"anonymous, odd address, terminated", pages.page(0) + 1, true},
      {"across into the read-only mapping", pages.page(0) + 7, true},
      {"past the terminator, to the no-access page", pages.page(1) + 6, false},
      {"last readable byte, no terminator", pages.page(1) + kPage - 2, false},
      {"file, terminated", file + 3, true},
      {"file, beyond its end", file + 101, false},
      {"literal", "p { color: red }", true},
  };
  for (const Case &c : cases) {
    // Without process_vm_readv nothing tells a file's page past its end
    // from a readable one (as for IsBadStringPtrA, tested below).
    if (GetParam() == 2 && c.text >= file && c.text < file + 2 * kPage) continue;
    SCOPED_TRACE(c.what);
    cssfilter::platform::ReadableSpan span(c.text);
    ASSERT_TRUE(span.covers(2));
    EXPECT_EQ(span.coversText(), c.readable);
    EXPECT_EQ(span.coversText(), IsBadStringPtrA(c.text, static_cast<UINT_PTR>(-1)) == FALSE);
  }
  // Without a first question the whole check is made.
  EXPECT_TRUE(cssfilter::platform::ReadableSpan(pages.page(0)).coversText());
  EXPECT_FALSE(cssfilter::platform::ReadableSpan(pages.page(1) + 6).coversText());
  munmap(mapped, 2 * kPage);
}

// The terminator found wherever it lies, from any alignment: in the first
// bytes, inside a word, at a word's last byte, in the last byte before a
// no-access page, or nowhere (then the string is bad), and a limit that
// stops before it.
TEST(Win32PointerChecks, StringTerminatorAnywhere) {
  Pages pages(4);
  ASSERT_NE(pages.page(0), nullptr);
  pages.protect(3, 1, PROT_NONE);
  char *const first = pages.page(0);
  const std::size_t readable = 3 * kPage;
  const UINT_PTR kAll = static_cast<UINT_PTR>(-1);
  const std::size_t zeroAt[] = {0, 1, 7, 8, 15, 4095, 4096, 4100, readable - 9, readable - 8, readable - 1};
  for (std::size_t start = 0; start < 9; ++start) {
    for (const std::size_t zero : zeroAt) {
      if (zero < start) continue;
      SCOPED_TRACE("start " + std::to_string(start) + ", zero at " + std::to_string(zero));
      std::memset(first, 'x', readable);
      first[zero] = '\0';
      EXPECT_FALSE(IsBadStringPtrA(first + start, kAll));
      EXPECT_FALSE(IsBadStringPtrA(first + start, zero - start + 1));
    }
    SCOPED_TRACE("start " + std::to_string(start) + ", no zero");
    std::memset(first, 'x', readable);
    EXPECT_TRUE(IsBadStringPtrA(first + start, kAll));
    EXPECT_FALSE(IsBadStringPtrA(first + start, readable - start));  // stops at the fault
    EXPECT_TRUE(IsBadStringPtrA(first + start, readable - start + 1));
  }
}

// A file mapping that runs past the end of its file faults (SIGBUS) where
// the file ends: a string that reaches there is bad, and nothing faults.
TEST(Win32PointerChecks, StringInAFileMappingPastTheFileEnd) {
  char path[] = "/tmp/cssfilter-pointer-checks-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  std::string page(kPage, 'x');
  ASSERT_EQ(write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
  void *mapped = mmap(nullptr, 2 * kPage, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  ASSERT_NE(mapped, MAP_FAILED);
  const char *text = static_cast<const char *>(mapped);
  const UINT_PTR kAll = static_cast<UINT_PTR>(-1);
  EXPECT_TRUE(IsBadStringPtrA(text, kAll));
  EXPECT_TRUE(IsBadStringPtrA(text + kPage - 3, kAll));
  EXPECT_FALSE(IsBadStringPtrA(text, kPage));  // the limit stops at the file's end
  munmap(mapped, 2 * kPage);
}

}  // namespace
