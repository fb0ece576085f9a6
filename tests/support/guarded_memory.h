// Bytes placed so that they end right where readable memory ends: the page
// after them cannot be read, so a filter that reads one byte too many faults
// instead of reading garbage.  Header-only, so that fuzz targets can use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#include "platform/win32.h"
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cssfilter::testing {

class GuardedBytes {
 public:
  // Room for up to `capacity` bytes before the guard page.
  explicit GuardedBytes(std::size_t capacity) {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
#endif
    dataPages_ = (capacity + page_ - 1) / page_ + 1;  // one more for odd placements
    size_ = (dataPages_ + 1) * page_;
#if defined(_WIN32)
    base_ = static_cast<unsigned char*>(VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    DWORD old;
    if (base_ == nullptr || !VirtualProtect(base_ + dataPages_ * page_, page_, PAGE_NOACCESS, &old))
      throw std::runtime_error("cannot set up a guard page");
#else
    void* p = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char*>(p);
    if (mprotect(base_ + dataPages_ * page_, page_, PROT_NONE) != 0)
      throw std::runtime_error("cannot set up a guard page");
#endif
  }
  ~GuardedBytes() {
#if defined(_WIN32)
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, size_);
#endif
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  // Copies `n` bytes so that they end `slack` bytes before the guard page
  // (the slack bytes are 0xA5) and returns where they start.  n + slack must
  // not exceed the capacity.
  const void* place(const void* bytes, std::size_t n, std::size_t slack = 0) {
    unsigned char* at = guard() - slack - n;
    if (n != 0) std::memcpy(at, bytes, n);
    std::memset(at + n, 0xA5, slack);
    return at;
  }
  // The first unreadable byte.
  unsigned char* guard() const { return base_ + dataPages_ * page_; }

 private:
  std::size_t page_ = 0;
  std::size_t dataPages_ = 0;
  std::size_t size_ = 0;
  unsigned char* base_ = nullptr;
};

}  // namespace cssfilter::testing
