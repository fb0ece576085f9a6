// The movable global-memory blocks the conversions hand to their callers:
// OutputBlock, filled in place, for the export's text in memory mode, and
// ChunkedBlock, gathered privately and allocated once at its final size, for
// the import's HostStyleBlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32.h"
#include "platform/working_memory.h"

namespace cssfilter {

// Owns the block until release(); frees it (unlocking it first) otherwise.
// Growth doubles the allocation, so that filling a large block batch by
// batch copies it only a logarithmic number of times; trim() cuts it to its
// exact size before it is handed over.  Every failure throws OutOfMemory.
class OutputBlock {
 public:
  OutputBlock() = default;
  ~OutputBlock();
  OutputBlock(const OutputBlock&) = delete;
  OutputBlock& operator=(const OutputBlock&) = delete;

  HGLOBAL handle() const { return handle_; }

  // Room for at least `size` bytes.  Allocates the block at exactly that
  // size when there is none; otherwise grows it to twice its allocation, or
  // to `size` when that is more or when the doubled size cannot be had.
  // New bytes are zero.
  void reserve(std::size_t size);
  // Copies n bytes to `offset`, which the allocation must cover: lock,
  // copy, unlock.
  void write(std::size_t offset, const void* data, std::size_t n);
  // Makes the block exactly `size` bytes (allocating it if there is none).
  void trim(std::size_t size);
  // Hands the block over: this object no longer owns or frees it.
  HGLOBAL release();

 private:
  HGLOBAL handle_ = nullptr;
  void* locked_ = nullptr;    // only while write() copies
  std::size_t capacity_ = 0;  // bytes allocated
};

// A result block gathered in private memory and handed over as one movable
// global-memory block of exactly its size: no global block is grown, moved
// or zero-filled on the way, and the private chunks (working memory, kept
// for the next call) are given back as they are copied, so the hand-over
// holds little more than the block itself.  Every
// failure throws OutOfMemory; what is not handed over is freed.
class ChunkedBlock {
 public:
  ChunkedBlock() = default;
  ChunkedBlock(const ChunkedBlock&) = delete;
  ChunkedBlock& operator=(const ChunkedBlock&) = delete;

  // Bytes appended so far.
  std::size_t size() const { return size_; }
  void append(const void* data, std::size_t n);
  // Appends the first `used` bytes of `bytes` by taking over the storage.
  void adopt(platform::WorkingBuffer bytes, std::size_t used);
  // Allocates the block at exactly prefixSize + size() bytes, fills it with
  // the prefix and then the appended bytes, and gives up its own storage.
  HGLOBAL release(const void* prefix, std::size_t prefixSize);

 private:
  struct Chunk {
    platform::WorkingBuffer bytes;
    std::size_t used = 0;
  };
  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
};

}  // namespace cssfilter
