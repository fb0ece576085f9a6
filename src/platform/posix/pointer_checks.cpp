// IsBadReadPtr, IsBadWritePtr and IsBadStringPtrA: real checks of the
// calling process's memory that never write to the memory they check, so
// they cannot fault (and sanitizers do not see the probes as accesses).
//
// How each answer is found, cheapest first:
//   1. A range inside the calling thread's own stack, between the current
//      stack pointer and the top of the stack, is in use by live frames and
//      so mapped readable and writable: no system call.
//   2. Otherwise the kernel is asked which mapping covers an address and
//      with what protection, with the PROCMAP_QUERY ioctl on an open
//      /proc/self/maps (Linux 6.11 and later): one call per mapping the
//      range touches, usually one, and the memory itself is neither read
//      nor written.  Nothing is cached but the descriptor, so every answer
//      is the kernel's at the moment of the call.  The descriptor is opened
//      on first use and again in a forked child, whose mappings are its own.
//   3. Where the ioctl is unknown or refused, reads are probed with
//      process_vm_readv on our own process (one byte of every page, in one
//      call) and writes against the listing in /proc/self/maps (slower, the
//      same answers).  When not even the listing can be read the range
//      counts as bad: refusing a pointer is safer than faulting on it.
// A write probe through process_vm_writev is ruled out: it writes, and
// writing back bytes just read would race with the caller's other threads.
//
// IsBadStringPtrA needs the bytes themselves to find the terminator.  It
// asks for the mapping that holds the next byte (one question per mapping
// the string touches); in a readable anonymous mapping (heap, stack,
// anonymous mmap: nothing can fault there) it reads the bytes in place.
// Bytes of a file mapping, which faults where the file ends under it, and
// everything where the ioctl cannot be used, are copied a page at a time
// through process_vm_readv, which fails on any byte that cannot be read (or,
// where that call is refused, each page is read by an uninstrumented copy
// once it is known readable).
//
// cssfilter::platform::readableEnd gives the scans of readable_span.h the
// end of the readable memory from an address, one question per mapping;
// readableRun tells them besides which mappings it asked about, so that a
// text's terminator found in them needs no second question.
//
// A size of 0 is never bad, whatever the pointer; otherwise null, a range
// that wraps around the end of the address space, and any page that is not
// mapped with the needed permission are bad.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/posix/pointer_checks.h"
#include "platform/posix/win32_subset.h"
#include "platform/readable_span.h"

namespace {

// The fallback a test has forced (see pointer_checks.h); always 0 in the
// shipped library.
#if CSSFILTER_TEST_CONTROLS
std::atomic<int> forcedFallback{0};
int fallbackLevel() { return forcedFallback.load(std::memory_order_relaxed); }
#else
constexpr int fallbackLevel() { return 0; }
#endif

std::uintptr_t pageSize() {
  static const std::uintptr_t size = [] {
    long n = ::sysconf(_SC_PAGESIZE);
    return n > 0 ? static_cast<std::uintptr_t>(n) : std::uintptr_t{4096};
  }();
  return size;
}

// --- /proc/self/maps ------------------------------------------------------

enum class Access { Read, Write };

// A descriptor on this process's mapping listing, or -1.
int openMaps() {
  int fd;
  do {
    fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether [begin, end) is covered by consecutive mappings that all allow
// `access`.  Assumes begin < end.  The listing is sorted by address, so the
// scan stops at the first gap or at the end of the range.
bool mappedWith(std::uintptr_t begin, std::uintptr_t end, Access access) {
  const int fd = openMaps();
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

// --- This process ---------------------------------------------------------------

// The process id for process_vm_readv and the /proc/self/maps descriptor
// for the mapping query, both taken on first use and again in a child after
// fork (the parent's descriptor would describe the parent's mappings).
class ProcessHandles {
 public:
  static ProcessHandles &get() {
    static ProcessHandles *handles = [] {
      auto *h = new ProcessHandles;  // lives as long as the process
      ::pthread_atfork(nullptr, nullptr, [] { get().forgetInChild(); });
      return h;
    }();
    return *handles;
  }

  pid_t pid() {
    pid_t id = pid_.load(std::memory_order_relaxed);
    if (id == 0) {
      id = ::getpid();
      pid_.store(id, std::memory_order_relaxed);
    }
    return id;
  }

  // The descriptor, or -1 when it cannot be opened or the kernel has turned
  // the query down.
  int maps() {
    int fd = maps_.load(std::memory_order_acquire);
    if (fd != kUnopened) return fd;
    std::lock_guard<std::mutex> lock(mutex_);
    fd = maps_.load(std::memory_order_relaxed);
    if (fd != kUnopened) return fd;
    fd = openMaps();
    maps_.store(fd < 0 ? -1 : fd, std::memory_order_release);
    return fd < 0 ? -1 : fd;
  }

  // The query failed on `fd` as if it were not a maps file: the host may
  // have closed it (or reused its number), so it is opened once more; when
  // a fresh descriptor fails too, the kernel does not know the query and
  // this process stops asking.  A replaced descriptor is left alone.
  void queryFailed(int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (maps_.load(std::memory_order_relaxed) != fd) return;
    maps_.store(reopened_ ? -1 : kUnopened, std::memory_order_release);
    reopened_ = true;
  }

 private:
  static constexpr int kUnopened = -2;

  // Runs in the child right after fork, with a single thread.  The mutex is
  // made anew: another thread of the parent may have held it at the fork.
  void forgetInChild() {
    new (&mutex_) std::mutex;
    const int fd = maps_.load(std::memory_order_relaxed);
    if (fd >= 0) ::close(fd);
    maps_.store(kUnopened, std::memory_order_relaxed);
    pid_.store(0, std::memory_order_relaxed);
    reopened_ = false;
  }

  std::atomic<int> maps_{kUnopened};
  std::atomic<pid_t> pid_{0};
  std::mutex mutex_;
  bool reopened_ = false;  // guarded by mutex_
};

// --- The calling thread's stack -----------------------------------------------------

struct StackRange {
  std::uintptr_t low = 0;  // 0 when unknown
  std::uintptr_t high = 0;
};

StackRange threadStack() {
  thread_local StackRange range = [] {
    StackRange r;
    pthread_attr_t attr;
    if (::pthread_getattr_np(::pthread_self(), &attr) != 0) return r;
    void *address = nullptr;
    std::size_t size = 0;
    if (::pthread_attr_getstack(&attr, &address, &size) == 0 && address != nullptr) {
      r.low = reinterpret_cast<std::uintptr_t>(address);
      r.high = r.low + size;
    }
    ::pthread_attr_destroy(&attr);
    return r;
  }();
  return range;
}

// Whether [begin, end) lies between this frame and the top of the thread's
// stack.  A frame running on another stack (a signal stack, a coroutine)
// finds nothing here.
__attribute__((noinline)) bool inLiveStack(std::uintptr_t begin, std::uintptr_t end) {
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  const StackRange stack = threadStack();
  return stack.low != 0 && frame >= stack.low && frame < stack.high && begin >= frame && begin < end &&
         end <= stack.high;
}

// --- PROCMAP_QUERY --------------------------------------------------------------------

// The ioctl's argument, as the kernel documents it; `size` tells the kernel
// which revision of the structure this is.
struct MappingQuery {
  std::uint64_t size;
  std::uint64_t queryFlags;  // 0: the mapping that covers queryAddress
  std::uint64_t queryAddress;
  std::uint64_t start;  // out: the mapping is [start, end)
  std::uint64_t end;
  std::uint64_t flags;  // out: kMappingReadable, kMappingWritable, ...
  std::uint64_t pageSize;
  std::uint64_t fileOffset;
  std::uint64_t inode;
  std::uint32_t deviceMajor;
  std::uint32_t deviceMinor;
  std::uint32_t nameSize;  // 0: no name wanted
  std::uint32_t buildIdSize;
  std::uint64_t nameAddress;
  std::uint64_t buildIdAddress;
};
static_assert(sizeof(MappingQuery) == 104, "the first revision of the structure is 104 bytes");

constexpr std::uint64_t kMappingReadable = 0x1;
constexpr std::uint64_t kMappingWritable = 0x2;
const unsigned long kProcmapQuery = _IOWR('f', 17, MappingQuery);

enum class Answer { Yes, No, Unknown };

// One mapping, as the kernel describes it.
struct Mapping {
  std::uintptr_t start = 0;
  std::uintptr_t end = 0;
  std::uint64_t flags = 0;
  bool anonymous = false;  // no file behind it (heap, stack, anonymous mmap)
};

// The mapping that covers `address`: Yes with `mapping` filled in, No when
// nothing is mapped there, Unknown when the kernel cannot be asked.
Answer queryMapping(std::uintptr_t address, Mapping &mapping) {
  if (fallbackLevel() >= 1) return Answer::Unknown;
  ProcessHandles &process = ProcessHandles::get();
  const int fd = process.maps();
  if (fd < 0) return Answer::Unknown;
  MappingQuery query{};
  query.size = sizeof query;
  query.queryAddress = address;
  int rc;
  do {
    rc = ::ioctl(fd, kProcmapQuery, &query);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    if (errno == ENOENT) return Answer::No;  // nothing is mapped there
    if (errno == ENOTTY || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF) process.queryFailed(fd);
    return Answer::Unknown;
  }
  if (query.start > address || query.end <= address) return Answer::Unknown;
  mapping.start = static_cast<std::uintptr_t>(query.start);
  mapping.end = static_cast<std::uintptr_t>(query.end);
  mapping.flags = query.flags;
  mapping.anonymous = query.inode == 0 && query.deviceMajor == 0 && query.deviceMinor == 0;
  return Answer::Yes;
}

// Whether [begin, end) is covered by consecutive mappings that all carry
// `flag`, asked one mapping at a time.  Assumes begin < end.
Answer queriedWith(std::uintptr_t begin, std::uintptr_t end, std::uint64_t flag) {
  std::uintptr_t address = begin;
  for (;;) {
    Mapping mapping;
    const Answer answer = queryMapping(address, mapping);
    if (answer != Answer::Yes) return answer;
    if ((mapping.flags & flag) == 0) return Answer::No;
    if (mapping.end >= end || mapping.end == 0) return Answer::Yes;
    address = mapping.end;
  }
}

// --- process_vm_readv ------------------------------------------------------------------

enum class Probe { Readable, Unreadable, Unsupported };

// Copies the bytes of `remote` into `local` through the kernel; Readable
// only when every byte arrived.
Probe kernelCopy(const struct iovec &local, const struct iovec *remote, unsigned long count) {
  if (fallbackLevel() >= 2) return Probe::Unsupported;
  for (;;) {
    ssize_t got = ::process_vm_readv(ProcessHandles::get().pid(), &local, 1, remote, count, 0);
    if (got >= 0) return static_cast<std::size_t>(got) == local.iov_len ? Probe::Readable : Probe::Unreadable;
    if (errno == EINTR) continue;
    if (errno == EFAULT || errno == ENOMEM) return Probe::Unreadable;
    return Probe::Unsupported;  // ENOSYS, EPERM: the call is refused here
  }
}

Probe kernelCopy(void *to, const void *from, std::size_t n) {
  const struct iovec local{to, n};
  const struct iovec remote{const_cast<void *>(from), n};
  return kernelCopy(local, &remote, 1);
}

bool kernelCopyUsable() {
  if (fallbackLevel() >= 2) return false;
  static const bool usable = [] {
    char probe = 1;
    char copy = 0;
    return kernelCopy(&copy, &probe, 1) == Probe::Readable && copy == 1;
  }();
  return usable;
}

// Ranges of up to this many pages are probed with one byte per page in a
// single process_vm_readv.
constexpr std::uintptr_t kMaxProbedPages = 64;

// Whether [begin, end) is readable, by process_vm_readv or the listing.
bool probedReadable(std::uintptr_t begin, std::uintptr_t end) {
  const std::uintptr_t page = pageSize();
  const std::uintptr_t firstPage = begin & ~(page - 1);
  const std::uintptr_t pages = (((end - 1) & ~(page - 1)) - firstPage) / page + 1;
  if (pages > kMaxProbedPages || !kernelCopyUsable()) return mappedWith(begin, end, Access::Read);
  unsigned char bytes[kMaxProbedPages];
  struct iovec remote[kMaxProbedPages];
  remote[0] = {reinterpret_cast<void *>(begin), 1};
  for (std::uintptr_t i = 1; i < pages; ++i) {
    remote[i] = {reinterpret_cast<void *>(firstPage + i * page), 1};
  }
  const struct iovec local{bytes, static_cast<std::size_t>(pages)};
  const Probe probe = kernelCopy(local, remote, static_cast<unsigned long>(pages));
  if (probe == Probe::Unsupported) return mappedWith(begin, end, Access::Read);
  return probe == Probe::Readable;
}

// How far [begin, end) can be read from `begin`, by probedReadable a few
// pages at a time: `end`, or the start of the first page that cannot be.
std::uintptr_t probedEnd(std::uintptr_t begin, std::uintptr_t end) {
  const std::uintptr_t page = pageSize();
  std::uintptr_t at = begin;
  while (at < end) {
    const std::uintptr_t limit = (at & ~(page - 1)) + kMaxProbedPages * page;
    const std::uintptr_t chunkEnd = limit <= at || limit > end ? end : limit;
    if (probedReadable(at, chunkEnd)) {
      at = chunkEnd;
      continue;
    }
    // The chunk holds a page that cannot be read: find the first.
    while (at < chunkEnd) {
      const std::uintptr_t pageEnd = (at | (page - 1)) + 1;
      const std::uintptr_t stop = pageEnd == 0 || pageEnd > chunkEnd ? chunkEnd : pageEnd;
      if (!probedReadable(at, stop)) return at;
      at = stop;
    }
  }
  return end;
}

// --- The checks --------------------------------------------------------------------------

bool accessible(std::uintptr_t begin, std::uintptr_t end, Access access) {
  if (inLiveStack(begin, end)) return true;
  const Answer answer =
      queriedWith(begin, end, access == Access::Read ? kMappingReadable : kMappingWritable);
  if (answer != Answer::Unknown) return answer == Answer::Yes;
  return access == Access::Read ? probedReadable(begin, end) : mappedWith(begin, end, Access::Write);
}

// The end of the n bytes at `begin` (n > 0, the range not wrapping): their
// sum, or, for a range that runs to the last byte of the address space
// (where the sum wraps to 0), the largest address, which leaves that one
// byte out of the check.
std::uintptr_t rangeEnd(std::uintptr_t begin, std::uintptr_t n) {
  const std::uintptr_t end = begin + n;
  return end == 0 ? ~std::uintptr_t{0} : end;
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
  if (!accessible(begin, rangeEnd(begin, n), Access::Read)) return false;
  rawCopy(to, from, n);
  return true;
}

enum class StringScan { Zero, NoZero, Bad };

// Whether [begin, end), which ends where a readable anonymous mapping
// ends (nothing can fault there, and `end` is a multiple of the word size),
// holds a zero byte.  Read at aligned addresses, which never leave the
// mapping: 32 bytes a step where the vector unit allows, else a word a
// step; uninstrumented, since the bytes past a string's terminator may lie
// outside any object.
__attribute__((no_sanitize("address", "undefined", "thread"))) bool holdsZero(std::uintptr_t begin,
                                                                              std::uintptr_t end) {
  constexpr std::uint64_t kLow = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  std::uintptr_t at = begin;
  for (; at < end && at % sizeof(std::uint64_t) != 0; ++at) {
    if (*reinterpret_cast<const volatile unsigned char *>(at) == 0) return true;
  }
#if defined(__SSE2__)
  // Words up to a 16-byte boundary, then two aligned vectors a step: a
  // sheet's text is read once here before it is parsed, so this is a scan
  // over every byte of the input.
  for (; at < end && at % 16 != 0; at += sizeof(std::uint64_t)) {
    const std::uint64_t word = *reinterpret_cast<const std::uint64_t *>(at);
    if (((word - kLow) & ~word & kHigh) != 0) return true;
  }
  const __m128i zero = _mm_setzero_si128();
  for (; end - at >= 32; at += 32) {
    const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i *>(at));
    const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i *>(at + 16));
    const __m128i zeros = _mm_or_si128(_mm_cmpeq_epi8(low, zero), _mm_cmpeq_epi8(high, zero));
    if (_mm_movemask_epi8(zeros) != 0) return true;
  }
#endif
  for (; at < end; at += sizeof(std::uint64_t)) {
    const std::uint64_t word = *reinterpret_cast<const std::uint64_t *>(at);
    if (((word - kLow) & ~word & kHigh) != 0) return true;
  }
  return false;
}

// The same for any n bytes at `address`, copied a page at a time through
// the kernel (copyReadable), so that a page that cannot be read (or a file
// that ends under its mapping) makes the answer Bad instead of a fault.
StringScan copiedScan(std::uintptr_t address, std::uintptr_t n) {
  const std::uintptr_t page = pageSize();
  char chunk[4096];
  while (n != 0) {
    // Up to the end of the page, so that a failure means the page is bad.
    const std::uintptr_t toPageEnd = page - (address & (page - 1));
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uintptr_t>({toPageEnd, n, sizeof chunk}));
    if (!copyReadable(chunk, reinterpret_cast<const void *>(address), count)) return StringScan::Bad;
    if (std::memchr(chunk, '\0', count) != nullptr) return StringScan::Zero;
    n -= count;
    address += count;
    if (address == 0 && n != 0) return StringScan::Bad;  // ran off the top of the address space
  }
  return StringScan::NoZero;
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

BOOL isBad(const void *p, UINT_PTR bytes, Access access) {
  bool decided;
  bool bad = trivialAnswer(p, bytes, decided);
  if (decided) return bad ? TRUE : FALSE;
  auto begin = reinterpret_cast<std::uintptr_t>(p);
  return accessible(begin, rangeEnd(begin, bytes), access) ? FALSE : TRUE;
}

}  // namespace

namespace cssfilter::platform {

ReadableRun readableRun(std::uintptr_t begin, std::uintptr_t wanted) {
  if (begin >= wanted) return ReadableRun{begin, begin, false};
  if (inLiveStack(begin, wanted)) return ReadableRun{wanted, begin, false};
  std::uintptr_t address = begin;
  // The mappings asked about from `begin` on, while they are all anonymous
  // or all backed by files; one that runs to the top of the address space
  // is left out.
  ReadableRun run{begin, begin, false};
  for (;;) {
    Mapping mapping;
    const Answer answer = queryMapping(address, mapping);
    if (answer == Answer::No || (answer == Answer::Yes && (mapping.flags & kMappingReadable) == 0)) {
      run.end = address;
      return run;
    }
    if (answer == Answer::Unknown) {
      // Page by page, as IsBadReadPtr answers without the query.
      const std::uintptr_t page = pageSize();
      while (address < wanted) {
        const std::uintptr_t pageEnd = (address | (page - 1)) + 1;
        if (pageEnd == 0 || !probedReadable(address, pageEnd)) break;
        address = pageEnd;
      }
      run.end = address;
      return run;
    }
    if (run.mappedEnd == address && mapping.end != 0 &&
        (address == begin || run.anonymous == mapping.anonymous)) {
      run.mappedEnd = mapping.end;
      run.anonymous = mapping.anonymous;
    }
    const bool reachesWanted = mapping.end >= wanted || mapping.end == 0;
    if (!mapping.anonymous) {
      // A file mapping's pages past the end of its file fault although the
      // mapping is readable: only the pages up to `wanted` that the kernel
      // can copy from are vouched for.
      const std::uintptr_t stop = reachesWanted ? wanted : mapping.end;
      const std::uintptr_t readable = probedEnd(address, stop);
      if (readable < stop) {
        run.end = readable;
        return run;
      }
      if (reachesWanted) {
        // The page that holds the last byte wanted was probed whole.
        std::uintptr_t pageEnd = ((wanted - 1) | (pageSize() - 1)) + 1;  // 0: the top of the address space
        if (mapping.end != 0 && (pageEnd == 0 || pageEnd > mapping.end)) pageEnd = mapping.end;
        run.end = pageEnd == 0 ? ~std::uintptr_t{0} : pageEnd;
        return run;
      }
    } else if (reachesWanted) {
      run.end = mapping.end == 0 ? ~std::uintptr_t{0} : mapping.end;
      return run;
    }
    address = mapping.end;
  }
}

std::uintptr_t readableEnd(std::uintptr_t begin, std::uintptr_t wanted) { return readableRun(begin, wanted).end; }

bool ReadableSpan::coversText() {
  if (mappedEnd_ > start_) {
    // Anonymous memory is read in place; bytes of a file are copied through
    // the kernel, which fails on a page the file no longer backs.
    if (anonymous_) {
      if (holdsZero(start_, mappedEnd_)) return true;
    } else {
      const StringScan scan = copiedScan(start_, mappedEnd_ - start_);
      if (scan != StringScan::NoZero) return scan == StringScan::Zero;
    }
  }
  return isReadableText(reinterpret_cast<const char *>(start_));
}

bool isReadableText(const char *text) { return IsBadStringPtrA(text, static_cast<UINT_PTR>(-1)) == FALSE; }

}  // namespace cssfilter::platform

extern "C" {

BOOL IsBadReadPtr(const void *p, UINT_PTR bytes) { return isBad(p, bytes, Access::Read); }

BOOL IsBadWritePtr(LPVOID p, UINT_PTR bytes) { return isBad(p, bytes, Access::Write); }

BOOL IsBadStringPtrA(LPCSTR p, UINT_PTR maxChars) {
  if (maxChars == 0) return FALSE;
  if (p == nullptr) return TRUE;
  auto address = reinterpret_cast<std::uintptr_t>(p);
  UINT_PTR left = maxChars;
  // One question per mapping the string touches, usually one.
  for (;;) {
    Mapping mapping;
    const Answer answer = queryMapping(address, mapping);
    if (answer == Answer::Unknown) return copiedScan(address, left) == StringScan::Bad ? TRUE : FALSE;
    if (answer == Answer::No || (mapping.flags & kMappingReadable) == 0) return TRUE;
    const std::uintptr_t span = std::min<std::uintptr_t>(mapping.end - address, left);
    if (mapping.anonymous) {
      // Every byte up to the limit can be read, or the terminator is here.
      if (span == left || holdsZero(address, mapping.end)) return FALSE;
    } else {
      const StringScan scan = copiedScan(address, span);
      if (scan != StringScan::NoZero) return scan == StringScan::Bad ? TRUE : FALSE;
    }
    left -= span;
    if (left == 0) return FALSE;
    address = mapping.end;
    if (address == 0) return TRUE;  // ran off the top of the address space
  }
}

}  // extern "C"

#if CSSFILTER_TEST_CONTROLS
namespace cssfilter::platform {

void forcePointerCheckFallback(int level) { forcedFallback.store(level, std::memory_order_relaxed); }

}  // namespace cssfilter::platform
#endif
