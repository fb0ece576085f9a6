// How far readable memory goes, on Windows: one VirtualQuery per region of
// pages of the same state and protection, instead of one IsBadReadPtr (an
// exception-guarded read of every page) per page; and a text's terminator
// found by reading the regions in place, sixteen bytes at a time.  A region
// is committed memory whose protection lets it be read and that is no guard
// page (reading one would turn it into an ordinary page); a mapped view
// never runs past the end of its file on Windows, so nothing in such a
// region can fault.
#if defined(_WIN32)

#include <cstdint>

#include "platform/readable_span.h"
#include "platform/string_functions.h"
#include "platform/win32.h"

namespace cssfilter::platform {
namespace {

// The end of the readable region that holds `address`, or 0 when the
// address cannot be read.
std::uintptr_t readableRegionEnd(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) return 0;
  if (info.State != MEM_COMMIT) return 0;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  if ((info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 || (info.Protect & kReadable) == 0) return 0;
  const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
  return end > address ? end : 0;
}

}  // namespace

std::uintptr_t readableEnd(std::uintptr_t begin, std::uintptr_t wanted) {
  std::uintptr_t at = begin;
  while (at < wanted) {
    const std::uintptr_t end = readableRegionEnd(at);
    if (end == 0) return at;
    at = end;
  }
  return at;
}

// Every readable region can be read in place.
ReadableRun readableRun(std::uintptr_t begin, std::uintptr_t wanted) {
  const std::uintptr_t end = readableEnd(begin, wanted);
  return ReadableRun{end, end, true};
}

bool ReadableSpan::coversText() {
  if (mappedEnd_ > start_ &&
      findByte(reinterpret_cast<const void*>(start_), 0, mappedEnd_ - start_) != nullptr) {
    return true;
  }
  return isReadableText(reinterpret_cast<const char*>(start_));
}

bool isReadableText(const char* text) {
  if (text == nullptr) return false;
  auto at = reinterpret_cast<std::uintptr_t>(text);
  for (;;) {
    const std::uintptr_t end = readableRegionEnd(at);
    if (end == 0) return false;
    if (findByte(reinterpret_cast<const void*>(at), 0, end - at) != nullptr) return true;
    at = end;
  }
}

}  // namespace cssfilter::platform

#endif
