// Arbitrary bytes as the CSS text of QM_Import: as 8-bit text, as UTF-16
// when they begin with a byte-order mark, and (for ASCII input) widened to
// UTF-16, which must give the same block as the 8-bit text.  Every result
// block is walked by its length words and must add up exactly.  One more run
// lets a global-memory call fail part way: the import then reports 3 and
// hands nothing over, or succeeds with the same block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "platform/test_controls.h"

namespace {

std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The block's bytes after checking its structure; traps on any fault.
std::vector<std::uint8_t> checkedBlock(HGLOBAL block) {
  const std::size_t size = GlobalSize(block);
  if (size < 16) __builtin_trap();
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) __builtin_trap();
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  GlobalUnlock(block);

  const std::uint8_t* b = copy.data();
  if (u32(b) != size || u32(b + 4) != 16 || u32(b + 8) != 100) __builtin_trap();
  const std::uint32_t count = u32(b + 12);
  std::size_t offset = 16;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (size - offset < 274) __builtin_trap();
    const std::size_t length = u32(b + offset);
    const std::size_t nameLength = u16(b + offset + 246);
    if (length < 274 + nameLength || length > size - offset || nameLength % 2 != 0) __builtin_trap();
    std::size_t sub = 274 + nameLength;
    while (sub < length) {
      if (length - sub < 20) __builtin_trap();
      const std::size_t subLength = u32(b + offset + sub);
      if (subLength != 20 && subLength != 24 && subLength != 52) __builtin_trap();
      if (subLength > length - sub) __builtin_trap();
      sub += subLength;
    }
    offset += length;
  }
  if (offset != size) __builtin_trap();
  return copy;
}

// Imports `text`, with global-memory calls failing after `failAfter`
// successful ones when that is not -1; the block's bytes on success, empty
// on failure.
std::vector<std::uint8_t> import(const void* text, int* status, int failAfter = -1) {
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A));
  if (failAfter >= 0) cssfilter_fail_global_memory_after(failAfter);
  *status = QM_Import(nullptr, nullptr, text, &handle, nullptr, nullptr);
  if (failAfter >= 0) cssfilter_fail_global_memory_after(-1);
  if (*status != 0) {
    // A failed import hands nothing over.
    if (handle != reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A))) __builtin_trap();
    if (*status != 1 && *status != 3 && *status != 9) __builtin_trap();
    return {};
  }
  std::vector<std::uint8_t> bytes = checkedBlock(handle);
  GlobalFree(handle);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The bytes as given, followed by enough zeros to end them as 8-bit text
  // and as UTF-16 text whatever the parity of the size.
  std::vector<std::uint8_t> text(data, data + size);
  text.insert(text.end(), 4, 0);
  int status = 0;
  const std::vector<std::uint8_t> asGiven = import(text.data(), &status);

  int failingStatus = 0;
  const std::vector<std::uint8_t> failing =
      import(text.data(), &failingStatus, static_cast<int>(size % 5));
  if (failingStatus == 0 ? failing != asGiven : failingStatus != 3 && failingStatus != status) {
    __builtin_trap();
  }

  // ASCII text widened to UTF-16 (either byte order) must import the same.
  const bool isUtf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) ||
                                     (data[0] == 0xFE && data[1] == 0xFF));
  if (isUtf16) return 0;
  std::size_t n = 0;
  while (n < size && data[n] != 0) {
    if (data[n] >= 0x80) return 0;
    ++n;
  }
  for (bool bigEndian : {false, true}) {
    std::vector<std::uint8_t> wide;
    wide.reserve(2 * n + 4);
    auto put = [&](std::uint16_t unit) {
      wide.push_back(static_cast<std::uint8_t>(bigEndian ? unit >> 8 : unit));
      wide.push_back(static_cast<std::uint8_t>(bigEndian ? unit : unit >> 8));
    };
    put(0xFEFF);
    for (std::size_t i = 0; i < n; ++i) put(data[i]);
    put(0);
    int wideStatus = 0;
    const std::vector<std::uint8_t> fromWide = import(wide.data(), &wideStatus);
    // An empty 8-bit text is refused (1) before parsing; as UTF-16 it is
    // the mark alone, which parses to nothing (9).
    if (n == 0) {
      if (status != 1 || wideStatus != 9) __builtin_trap();
      continue;
    }
    if (wideStatus != status || fromWide != asGiven) __builtin_trap();
  }
  return 0;
}
