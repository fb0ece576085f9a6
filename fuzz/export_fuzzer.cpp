// Arbitrary bytes as the host's document block, exported in memory mode.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size == 0 ? 1 : size);
  if (block == nullptr) return 0;
  if (size != 0) {
    void* bytes = GlobalLock(block);
    if (bytes == nullptr) {
      GlobalFree(block);
      return 0;
    }
    std::memcpy(bytes, data, size);
    GlobalUnlock(block);
  }

  HGLOBAL text = nullptr;
  std::uint32_t length = 0;
  const int status = QM_Export(block, reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)), &text,
                               nullptr, &length);
  if (status == 0) {
    // The text block holds the counted bytes and one zero byte.
    if (text == nullptr || GlobalSize(text) != std::size_t{length} + 1) __builtin_trap();
    const char* chars = static_cast<const char*>(GlobalLock(text));
    if (chars == nullptr || chars[length] != 0) __builtin_trap();
    GlobalUnlock(text);
    GlobalFree(text);
  } else if (text != nullptr) {
    __builtin_trap();  // a failed export hands nothing over
  }
  // The export only reads the host's block.
  if (size != 0) {
    const void* bytes = GlobalLock(block);
    if (bytes == nullptr || std::memcmp(bytes, data, size) != 0) __builtin_trap();
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return 0;
}
