/*
 * Keeps one movable global-memory block that grows on demand and is finally given away. reserve()
 * has to make room before write() copies bytes in, trim() sets the exact size, and release()
 * passes the handle on. Until then the destructor frees it.
 */
#include "filter/output_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "filter/filter_error.h"

namespace cssfilter {
namespace {

constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Blocks stay within what a 32-bit size word can describe.
constexpr std::size_t kLargestBlock = std::numeric_limits<std::uint32_t>::max();

}  // namespace

OutputBlock::~OutputBlock() {
  if (handle_ == nullptr) return;
  if (locked_ != nullptr) GlobalUnlock(handle_);
  GlobalFree(handle_);
}

void OutputBlock::reserve(std::size_t size) {
  if (handle_ == nullptr) {
    handle_ = GlobalAlloc(kBlockFlags, size);
    if (handle_ == nullptr) fail(OutOfMemory);
    capacity_ = size;
    return;
  }
  if (size <= capacity_) return;
  // Doubling saves reallocations: capacity 100 and size 120 give 200. The doubling stops at
  // kLargestBlock, while a larger request is tried at just its own size.
  const std::size_t doubled = std::min(std::max(size, 2 * capacity_), std::max(size, kLargestBlock));
  HGLOBAL grown = GlobalReAlloc(handle_, doubled, kBlockFlags);
  std::size_t allocated = doubled;
  if (grown == nullptr && doubled != size) {
    grown = GlobalReAlloc(handle_, size, kBlockFlags);
    allocated = size;
  }
  // A failed GlobalReAlloc leaves the old block valid, so handle_ still owns it when this throws.
  if (grown == nullptr) fail(OutOfMemory);
  handle_ = grown;
  capacity_ = allocated;
}

void OutputBlock::write(std::size_t offset, const void* data, std::size_t n) {
  // Subtracting avoids the wrap-around that offset + n could have.
  if (offset > capacity_ || n > capacity_ - offset) fail(ConversionFailed);  // reserve() comes first
  locked_ = GlobalLock(handle_);
  if (locked_ == nullptr) fail(OutOfMemory);
  if (n != 0) std::memcpy(static_cast<std::uint8_t*>(locked_) + offset, data, n);
  GlobalUnlock(handle_);
  locked_ = nullptr;
}

void OutputBlock::trim(std::size_t size) {
  if (handle_ == nullptr) {
    reserve(size);
    return;
  }
  if (capacity_ == size) return;
  HGLOBAL trimmed = GlobalReAlloc(handle_, size, kBlockFlags);
  if (trimmed == nullptr) fail(OutOfMemory);
  handle_ = trimmed;
  capacity_ = size;
}

HGLOBAL OutputBlock::release() {
  HGLOBAL handle = handle_;
  // Without this the destructor would free the caller's block.
  handle_ = nullptr;
  capacity_ = 0;
  return handle;
}

}  // namespace cssfilter
