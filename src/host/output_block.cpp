/*
 * Builds the movable global memory blocks that are handed to the caller, in two ways. OutputBlock
 * keeps one global block that is grown with reserve, filled at offsets with write and cut to size
 * with trim. ChunkedBlock gathers bytes in private chunks and copies them into a global block
 * once, in release. In both, release passes ownership of the handle to the caller.
 */
#include "host/output_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "host/status.h"
#include "platform/large_pages.h"

namespace cssfilter {
namespace {

// With GMEM_ZEROINIT, bytes added by a reallocation are zero too, so gaps that are not written
// read as 0.
constexpr UINT kBlockFlags = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Blocks stay within what a 32-bit size word can describe.
constexpr std::size_t kLargestBlock = std::numeric_limits<std::uint32_t>::max();

// Private chunks start small and double up to a size that the allocator
// serves from (and returns to) the system directly.
constexpr std::size_t kFirstChunk = std::size_t{64} << 10;
// Doubling from 64 KiB reaches this 64 MiB limit after ten steps.
constexpr std::size_t kLargestChunk = std::size_t{64} << 20;

}  // namespace

// After release() the handle is null and there is nothing to free.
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
  // Doubling keeps repeated small growth cheap: with a capacity of 100, a request for 120 gives
  // 200 and one for 500 gives 500. The limit never drops below the size asked for.
  const std::size_t doubled = std::min(std::max(size, 2 * capacity_), std::max(size, kLargestBlock));
  HGLOBAL grown = GlobalReAlloc(handle_, doubled, kBlockFlags);
  std::size_t allocated = doubled;
  // A failed GlobalReAlloc leaves the old block valid, so the exact size can still be tried.
  // handle_ changes only on success, which keeps the old block owned if both attempts fail.
  if (grown == nullptr && doubled != size) {
    grown = GlobalReAlloc(handle_, size, kBlockFlags);
    allocated = size;
  }
  if (grown == nullptr) fail(OutOfMemory);
  handle_ = grown;
  capacity_ = allocated;
}

void OutputBlock::write(std::size_t offset, const void* data, std::size_t n) {
  if (offset > capacity_ || n > capacity_ - offset) fail(ConversionFailed);  // reserve() comes first
  // Locked for each write only, because a reallocation may move the block and make an earlier
  // pointer stale.
  locked_ = GlobalLock(handle_);
  if (locked_ == nullptr) fail(OutOfMemory);
  if (n != 0) std::memcpy(static_cast<std::uint8_t*>(locked_) + offset, data, n);
  GlobalUnlock(handle_);
  locked_ = nullptr;
}

// Makes the block exactly `size` bytes, allocating it if nothing was reserved, so that release()
// has a handle to give.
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

void ChunkedBlock::append(const void* data, std::size_t n) {
  const auto* from = static_cast<const std::uint8_t*>(data);
  if (n > kLargestBlock - size_) fail(OutOfMemory);
  while (n != 0) {
    // An adopted chunk with room left is filled further before a new one is made. On an empty
    // block, 100 KiB becomes a full 64 KiB chunk and 36 KiB of a 128 KiB one.
    if (chunks_.empty() || chunks_.back().used == chunks_.back().bytes.size()) {
      const std::size_t capacity =
          chunks_.empty() ? kFirstChunk : std::min(2 * chunks_.back().bytes.size(), kLargestChunk);
      try {
        chunks_.push_back(Chunk{platform::WorkingBuffer(capacity), 0});
      } catch (const std::bad_alloc&) {
        fail(OutOfMemory);
      }
    }
    Chunk& chunk = chunks_.back();
    const std::size_t taken = std::min(n, chunk.bytes.size() - chunk.used);
    std::memcpy(chunk.bytes.get() + chunk.used, from, taken);
    chunk.used += taken;
    size_ += taken;
    from += taken;
    n -= taken;
  }
}

// Takes the buffer over without copying its bytes. `used` must not exceed the buffer's size, since
// append subtracts it from that size and release copies that many bytes.
void ChunkedBlock::adopt(platform::WorkingBuffer bytes, std::size_t used) {
  if (used == 0) return;
  if (used > kLargestBlock - size_) fail(OutOfMemory);
  try {
    // The last chunk may still have room; taking this one closes it.
    chunks_.push_back(Chunk{std::move(bytes), used});
  } catch (const std::bad_alloc&) {
    fail(OutOfMemory);
  }
  size_ += used;
}

HGLOBAL ChunkedBlock::release(const void* prefix, std::size_t prefixSize) {
  if (prefixSize > kLargestBlock - size_) fail(OutOfMemory);
  // Every byte is written below, so the block need not be zeroed first.
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, prefixSize + size_);
  if (handle == nullptr) fail(OutOfMemory);
  auto* out = static_cast<std::uint8_t*>(GlobalLock(handle));
  if (out == nullptr) {
    GlobalFree(handle);
    fail(OutOfMemory);
  }
  if (prefixSize != 0) std::memcpy(out, prefix, prefixSize);
  out += prefixSize;
  for (Chunk& chunk : chunks_) {
    if (chunk.used != 0) std::memcpy(out, chunk.bytes.get(), chunk.used);
    out += chunk.used;
    // Freeing each chunk once it is copied keeps the peak below two full copies.
    chunk.bytes.reset();
  }
  GlobalUnlock(handle);
  chunks_.clear();
  size_ = 0;
  return handle;
}

HGLOBAL OutputBlock::release() {
  HGLOBAL handle = handle_;
  handle_ = nullptr;
  capacity_ = 0;
  return handle;
}

}  // namespace cssfilter
