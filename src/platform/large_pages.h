// Large private buffers filled in one go (the import's record buffers and
// result chunks, its sheet arrays, large global blocks) are asked to be
// backed by huge pages where the system offers them on request, so that
// filling them takes one page fault per 2 MiB instead of one per 4 KiB.
// Only the whole huge pages inside the range are advised, and the advice
// changes neither the contents nor the lifetime of the memory: it is a hint
// the kernel may ignore.  Elsewhere it does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace cssfilter::platform {

// Buffers smaller than this are not worth a system call.
inline constexpr std::size_t kHugePageAdviceThreshold = std::size_t{4} << 20;

inline void adviseHugePages(const void* start, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (start == nullptr || bytes < kHugePageAdviceThreshold) return;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(start);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)start;
  (void)bytes;
#endif
}

// The standard allocator, with the advice given to every large array it
// hands out before anything is written to it: for the arrays that grow with
// the input (a vector's growth fills fresh memory with what it moves).
template <class T>
struct LargeArrayAllocator {
  using value_type = T;
  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    T* p = std::allocator<T>().allocate(n);
    adviseHugePages(p, n * sizeof(T));
    return p;
  }
  void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const noexcept { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;
using LargeString = std::basic_string<char, std::char_traits<char>, LargeArrayAllocator<char>>;

}  // namespace cssfilter::platform
