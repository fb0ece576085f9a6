// The two conversions as the fuzz targets call them, with the checks every
// call must pass whatever its input; any failed check traps.
//   - A successful import returns a HostStyleBlock whose header, record
//     lengths, name lengths and sub-record lengths add up exactly; a failed
//     one returns 1, 3 or 9 and leaves the result handle alone.
//   - A successful memory-mode export returns the counted text and one zero
//     byte; a failed one hands nothing over; neither changes the host block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "platform/test_controls.h"

namespace cssfilter::fuzzing {

// Whether 8-bit text opens with the bytes of a byte-order mark (FF FE or
// FE FF), which makes the import read it as UTF-16.
inline bool startsWithMark(const std::string& bytes) {
  return bytes.size() >= 2 &&
         ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

inline std::uint32_t loadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t loadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The block's bytes after checking its structure.
inline std::vector<std::uint8_t> checkedStyleBlock(HGLOBAL block) {
  const std::size_t size = GlobalSize(block);
  if (size < 16) __builtin_trap();
  const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
  if (bytes == nullptr) __builtin_trap();
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  GlobalUnlock(block);

  const std::uint8_t* b = copy.data();
  if (loadU32(b) != size || loadU32(b + 4) != 16 || loadU32(b + 8) != 100) __builtin_trap();
  const std::uint32_t count = loadU32(b + 12);
  std::size_t offset = 16;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (size - offset < 274) __builtin_trap();
    const std::size_t length = loadU32(b + offset);
    const std::size_t nameLength = loadU16(b + offset + 246);
    if (length < 274 + nameLength || length > size - offset || nameLength % 2 != 0) __builtin_trap();
    std::size_t sub = 274 + nameLength;
    while (sub < length) {
      if (length - sub < 20) __builtin_trap();
      const std::size_t subLength = loadU32(b + offset + sub);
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
inline std::vector<std::uint8_t> importChecked(const void* text, int* status, int failAfter = -1) {
  const HGLOBAL untouched = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A));
  HGLOBAL handle = untouched;
  if (failAfter >= 0) cssfilter_fail_global_memory_after(failAfter);
  *status = QM_Import(nullptr, nullptr, text, &handle, nullptr, nullptr);
  if (failAfter >= 0) cssfilter_fail_global_memory_after(-1);
  if (*status != 0) {
    if (handle != untouched) __builtin_trap();  // a failed import hands nothing over
    if (*status != 1 && *status != 3 && *status != 9) __builtin_trap();
    return {};
  }
  std::vector<std::uint8_t> bytes = checkedStyleBlock(handle);
  GlobalFree(handle);
  return bytes;
}

// Exports `block` in memory mode; the text on success.
inline std::string exportChecked(const std::vector<std::uint8_t>& block, int* status) {
  HGLOBAL host = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, block.empty() ? 1 : block.size());
  if (host == nullptr) __builtin_trap();
  if (!block.empty()) {
    void* bytes = GlobalLock(host);
    if (bytes == nullptr) __builtin_trap();
    std::memcpy(bytes, block.data(), block.size());
    GlobalUnlock(host);
  }
  HGLOBAL text = nullptr;
  std::uint32_t length = 0xA5A5A5A5;
  *status = QM_Export(host, reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)), &text, nullptr, &length);
  std::string result;
  if (*status == 0) {
    // The text block holds the counted bytes and one zero byte.
    if (text == nullptr || GlobalSize(text) != std::size_t{length} + 1) __builtin_trap();
    const char* chars = static_cast<const char*>(GlobalLock(text));
    if (chars == nullptr || chars[length] != 0) __builtin_trap();
    result.assign(chars, length);
    GlobalUnlock(text);
    GlobalFree(text);
  } else if (text != nullptr || length != 0xA5A5A5A5) {
    __builtin_trap();  // a failed export hands nothing over
  } else if (*status != 1 && *status != 3 && *status != 9 && *status != 10) {
    __builtin_trap();  // no name fails the export (11)
  }
  // The export only reads the host's block.
  if (!block.empty()) {
    const void* bytes = GlobalLock(host);
    if (bytes == nullptr || std::memcmp(bytes, block.data(), block.size()) != 0) __builtin_trap();
    GlobalUnlock(host);
  }
  GlobalFree(host);
  return result;
}

}  // namespace cssfilter::fuzzing
