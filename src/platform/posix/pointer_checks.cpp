// IsBadReadPtr, IsBadWritePtr and IsBadStringPtrA: real checks of the
// calling process's memory that never touch the memory they check, so they
// cannot fault (and sanitizers do not see the probes as accesses).
//
// Reads are probed with process_vm_readv on our own process, which fails
// with EFAULT where memory is not readable.  Where that call is not allowed
// (some sandboxes refuse it), the mappings listed in /proc/self/maps decide,
// and string bytes are then read by an uninstrumented copy after the check.
// Writes are checked against /proc/self/maps: every page of the range must
// lie in a mapping with write permission.  When the mappings cannot be read
// the range counts as bad: refusing a pointer is safer than faulting on it.
//
// A size of 0 is never bad, whatever the pointer; otherwise null, a range
// that wraps around the end of the address space, and any page that is not
// mapped with the needed permission are bad.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include "platform/posix/win32_subset.h"

namespace {

std::uintptr_t pageSize() {
  static const std::uintptr_t size = [] {
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::uintptr_t>(n) : std::uintptr_t{4096};
  }();
  return size;
}

// --- /proc/self/maps ------------------------------------------------------

enum class Access { Read, Write };

// Whether [begin, end) is covered by consecutive mappings that all allow
// `access`.  Assumes begin < end.  The listing is sorted by address, so the
// scan stops at the first gap or at the end of the range.
bool mappedWith(std::uintptr_t begin, std::uintptr_t end, Access access) {
  int fd;
  do {
    fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;

  char chunk[4096];
  char line[128];  // the start of the current line; the rest is skipped
  std::size_t lineLength = 0;
  std::uintptr_t covered = begin;
  bool decided = false;
  bool result = false;

  auto takeLine = [&]() {
    line[lineLength] = '\0';
    lineLength = 0;
    // "start-end perms offset dev inode path", addresses in hexadecimal.
    char *cursor = line;
    char *stop = nullptr;
    errno = 0;
    unsigned long long start = std::strtoull(cursor, &stop, 16);
    if (stop == cursor || *stop != '-') return;
    cursor = stop + 1;
    unsigned long long finish = std::strtoull(cursor, &stop, 16);
    if (stop == cursor || *stop != ' ' || errno != 0) return;
    const char *perms = stop + 1;
    if (std::strlen(perms) < 4) return;
    if (finish <= covered) return;  // wholly below what is still to cover
    if (start > covered) {          // a gap
      decided = true;
      return;
    }
    const bool allowed = access == Access::Read ? perms[0] == 'r' : perms[1] == 'w';
    if (!allowed) {
      decided = true;
      return;
    }
    covered = static_cast<std::uintptr_t>(finish);
    if (covered >= end) {
      decided = true;
      result = true;
    }
  };

  while (!decided) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && !decided; ++i) {
      if (chunk[i] == '\n') {
        takeLine();
      } else if (lineLength + 1 < sizeof line) {
        line[lineLength++] = chunk[i];
      }
    }
  }
  if (!decided && lineLength != 0) takeLine();
  ::close(fd);
  return result;
}

// --- reading through process_vm_readv ---------------------------------------

enum class Probe { Readable, Unreadable, Unsupported };

// Copies n bytes at `from` into `to` through the kernel.
Probe kernelCopy(void *to, const void *from, std::size_t n) {
  struct iovec local{to, n};
  struct iovec remote{const_cast<void *>(from), n};
  for (;;) {
    ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (got >= 0) return static_cast<std::size_t>(got) == n ? Probe::Readable : Probe::Unreadable;
    if (errno == EINTR) continue;
    if (errno == EFAULT || errno == ENOMEM) return Probe::Unreadable;
    return Probe::Unsupported;  // ENOSYS, EPERM: the call is refused here
  }
}

bool kernelCopyUsable() {
  static const bool usable = [] {
    char probe = 1;
    char copy = 0;
    return kernelCopy(&copy, &probe, 1) == Probe::Readable && copy == 1;
  }();
  return usable;
}

// A byte copy that sanitizers do not instrument: the bytes may lie outside
// any object (a string scan may run past a buffer, as on Windows).  Only
// used on memory already known to be mapped readable.
__attribute__((no_sanitize("address", "undefined"))) void rawCopy(void *to, const void *from,
                                                                  std::size_t n) {
  auto *d = static_cast<unsigned char *>(to);
  auto *s = static_cast<const volatile unsigned char *>(from);
  for (std::size_t i = 0; i < n; ++i) d[i] = s[i];
}

// Copies n bytes at `from`, which lie within one page, into `to`; false
// when they are not readable.
bool copyReadable(void *to, const void *from, std::size_t n) {
  if (kernelCopyUsable()) {
    Probe probe = kernelCopy(to, from, n);
    if (probe != Probe::Unsupported) return probe == Probe::Readable;
  }
  auto begin = reinterpret_cast<std::uintptr_t>(from);
  if (!mappedWith(begin, begin + n, Access::Read)) return false;
  rawCopy(to, from, n);
  return true;
}

// Ranges of more pages than this are checked against the mappings in one
// pass instead of page by page.
constexpr std::uintptr_t kMaxProbedPages = 64;

bool readable(std::uintptr_t begin, std::uintptr_t end) {
  const std::uintptr_t page = pageSize();
  const std::uintptr_t firstPage = begin & ~(page - 1);
  const std::uintptr_t lastPage = (end - 1) & ~(page - 1);
  if ((lastPage - firstPage) / page >= kMaxProbedPages || !kernelCopyUsable()) {
    return mappedWith(begin, end, Access::Read);
  }
  // One byte per page tells whether the page is readable.
  std::uintptr_t address = begin;
  for (;;) {
    unsigned char byte;
    if (!copyReadable(&byte, reinterpret_cast<const void *>(address), 1)) return false;
    std::uintptr_t next = (address & ~(page - 1)) + page;
    if (next == 0 || next >= end) return true;
    address = next;
  }
}

// Null, a size of 0 or a range that wraps: whether the range is bad.
// Sets `decided` when the answer is known without looking at memory.
bool trivialAnswer(const void *p, UINT_PTR bytes, bool &decided) {
  decided = true;
  if (bytes == 0) return false;
  if (p == nullptr) return true;
  if (reinterpret_cast<std::uintptr_t>(p) + (bytes - 1) < reinterpret_cast<std::uintptr_t>(p)) {
    return true;
  }
  decided = false;
  return false;
}

}  // namespace

extern "C" {

BOOL IsBadReadPtr(const void *p, UINT_PTR bytes) {
  bool decided;
  bool bad = trivialAnswer(p, bytes, decided);
  if (decided) return bad ? TRUE : FALSE;
  auto begin = reinterpret_cast<std::uintptr_t>(p);
  // begin + bytes may be 0 when the range ends at the top of the space.
  std::uintptr_t end = begin + bytes;
  if (end == 0) end = ~std::uintptr_t{0};
  return readable(begin, end) ? FALSE : TRUE;
}

BOOL IsBadWritePtr(LPVOID p, UINT_PTR bytes) {
  bool decided;
  bool bad = trivialAnswer(p, bytes, decided);
  if (decided) return bad ? TRUE : FALSE;
  auto begin = reinterpret_cast<std::uintptr_t>(p);
  std::uintptr_t end = begin + bytes;
  if (end == 0) end = ~std::uintptr_t{0};
  return mappedWith(begin, end, Access::Write) ? FALSE : TRUE;
}

BOOL IsBadStringPtrA(LPCSTR p, UINT_PTR maxChars) {
  if (maxChars == 0) return FALSE;
  if (p == nullptr) return TRUE;
  const std::uintptr_t page = pageSize();
  auto address = reinterpret_cast<std::uintptr_t>(p);
  UINT_PTR left = maxChars;
  char chunk[4096];
  for (;;) {
    // Up to the end of the page, so that a failure means the page is bad.
    std::uintptr_t toPageEnd = page - (address & (page - 1));
    std::size_t n = static_cast<std::size_t>(std::min<std::uintptr_t>(
        {toPageEnd, static_cast<std::uintptr_t>(left), sizeof chunk}));
    if (!copyReadable(chunk, reinterpret_cast<const void *>(address), n)) return TRUE;
    if (std::memchr(chunk, '\0', n) != nullptr) return FALSE;
    left -= n;
    if (left == 0) return FALSE;
    address += n;
    if (address == 0) return TRUE;  // ran off the top of the address space
  }
}

}  // extern "C"
