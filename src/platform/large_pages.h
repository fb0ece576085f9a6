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
#include <new>
#include <string>
#include <vector>

#include "platform/working_memory.h"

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

// The allocator of the arrays that grow with the input: their storage is
// working memory (platform/working_memory.h), kept for the next call and
// advised to be backed by huge pages when it is fresh and large.
template <class T>
struct LargeArrayAllocator {
  using value_type = T;
  LargeArrayAllocator() = default;
  template <class U>
  LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(takeWorkingMemory(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { giveBackWorkingMemory(p, n * sizeof(T)); }

  template <class U>
  bool operator==(const LargeArrayAllocator<U>&) const noexcept { return true; }
};

template <class T>
using LargeVector = std::vector<T, LargeArrayAllocator<T>>;
using LargeString = std::basic_string<char, std::char_traits<char>, LargeArrayAllocator<char>>;

}  // namespace cssfilter::platform
