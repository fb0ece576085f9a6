// Reading memory that someone else handed over, without faulting: a scan
// asks before its first byte of a block is read, and stops where memory
// cannot be read.  On Windows it asks IsBadReadPtr about each 4096-byte
// block (a divisor of every page size in use, so one block never straddles
// two pages); our own platform layer knows the whole mapping at once
// (readableEnd), so there the scan asks once per mapping.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace cssfilter::platform {

#if !defined(_WIN32)
// The end of the readable memory that starts at `begin`: at least `wanted`
// when all of [begin, wanted) can be read (possibly the end of a mapping
// further on), else an address before `wanted` where reading would fail.
std::uintptr_t readableEnd(std::uintptr_t begin, std::uintptr_t wanted);
#endif

class ReadableSpan {
 public:
  explicit ReadableSpan(const void* start)
      : start_(reinterpret_cast<std::uintptr_t>(start)), end_(start_) {}

  // Whether the `bytes` bytes from the start are readable; blocks not yet
  // vouched for are asked about now.  Assumes a non-null start.
  bool covers(std::size_t bytes) {
    const std::uintptr_t want = start_ + bytes;
    if (want < start_) return false;  // would wrap around the address space
#if defined(_WIN32)
    while (end_ < want) {
      const std::uintptr_t blockEnd = (end_ | (kBlock - 1)) + 1;
      if (blockEnd == 0 || IsBadReadPtr(reinterpret_cast<const void*>(end_), blockEnd - end_)) {
        return false;
      }
      end_ = blockEnd;
    }
    return true;
#else
    if (end_ >= want) return true;
    end_ = std::max(end_, readableEnd(end_, want));
    return end_ >= want;
#endif
  }

 private:
  static constexpr std::uintptr_t kBlock = 4096;
  std::uintptr_t start_;
  std::uintptr_t end_;  // [start_, end_) is known to be readable
};

}  // namespace cssfilter::platform
