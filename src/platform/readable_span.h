// Reading memory that someone else handed over, without faulting: a scan
// asks IsBadReadPtr about each 4096-byte block (a divisor of every page size
// in use, so one block never straddles two pages) before its first byte is
// read, and stops where memory cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace cssfilter::platform {

class ReadableSpan {
 public:
  explicit ReadableSpan(const void* start)
      : start_(reinterpret_cast<std::uintptr_t>(start)), end_(start_) {}

  // Whether the `bytes` bytes from the start are readable; blocks not yet
  // vouched for are asked about now.  Assumes a non-null start.
  bool covers(std::size_t bytes) {
    const std::uintptr_t want = start_ + bytes;
    if (want < start_) return false;  // would wrap around the address space
    while (end_ < want) {
      const std::uintptr_t blockEnd = (end_ | (kBlock - 1)) + 1;
      if (blockEnd == 0 || IsBadReadPtr(reinterpret_cast<const void*>(end_), blockEnd - end_)) {
        return false;
      }
      end_ = blockEnd;
    }
    return true;
  }

 private:
  static constexpr std::uintptr_t kBlock = 4096;
  std::uintptr_t start_;
  std::uintptr_t end_;  // [start_, end_) is known to be readable
};

}  // namespace cssfilter::platform
