// Reading memory that someone else handed over, without faulting: a scan
// asks before it reads the first byte of memory not yet vouched for, and
// stops where memory cannot be read.  The platform says how far readable
// memory goes from an address with one question per mapping (our own layer,
// from the kernel's mapping query) or per region (Windows, VirtualQuery),
// rather than one per page.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace cssfilter::platform {

// The end of the readable memory that starts at `begin`: at least `wanted`
// when all of [begin, wanted) can be read (possibly the end of a mapping
// further on), else an address before `wanted` where reading would fail.
std::uintptr_t readableEnd(std::uintptr_t begin, std::uintptr_t wanted);

// readableEnd's answer (`end`), and how much of it from `begin` the
// platform's questions about its memory vouched for (`mappedEnd`: the end
// of such a mapping or region, `begin` when none did) and whether all of
// that can be read in place (`anonymous`: on our own layer, no file behind
// it, so nothing there can fault and it is scanned a whole aligned word at a
// time; on Windows every readable region).
struct ReadableRun {
  std::uintptr_t end;
  std::uintptr_t mappedEnd;
  bool anonymous;
};
ReadableRun readableRun(std::uintptr_t begin, std::uintptr_t wanted);

// Whether the 8-bit text at `text` can be read up to and including its
// terminating zero byte: IsBadStringPtrA(text, -1) is FALSE.
bool isReadableText(const char* text);

class ReadableSpan {
 public:
  explicit ReadableSpan(const void* start)
      : start_(reinterpret_cast<std::uintptr_t>(start)), end_(start_), mappedEnd_(start_) {}

  // Whether the `bytes` bytes from the start are readable; blocks not yet
  // vouched for are asked about now.  Assumes a non-null start.
  bool covers(std::size_t bytes) {
    const std::uintptr_t want = start_ + bytes;
    if (want < start_) return false;  // would wrap around the address space
    if (end_ >= want) return true;
    const ReadableRun run = readableRun(end_, want);
    if (mappedEnd_ == start_ && end_ == start_ && run.mappedEnd > start_) {
      mappedEnd_ = run.mappedEnd;
      anonymous_ = run.anonymous;
    }
    end_ = std::max(end_, run.end);
    return end_ >= want;
  }

  // Whether the 8-bit text at the start can be read up to and including its
  // terminating zero byte, as isReadableText answers; a terminator in the
  // mapping that the first question vouched for is looked for there, as
  // IsBadStringPtrA looks for it, without asking again.
  bool coversText();

 private:
  std::uintptr_t start_;
  std::uintptr_t end_;         // [start_, end_) is known to be readable
  std::uintptr_t mappedEnd_;  // [start_, mappedEnd_) is in mappings asked about
  bool anonymous_ = false;    // ... that can all be read in place
};

}  // namespace cssfilter::platform
