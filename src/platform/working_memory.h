// Large working buffers of the conversions (the import's sheet arrays and
// record buffers, the result's storage on Linux), kept for the next call
// instead of being handed back to the system: a fresh buffer costs a page
// fault for every 4 KiB it fills (and the system zeroes each page first),
// which for a 1 MB sheet took as long as the parse itself.
//
// Requests of kSmallest bytes or more are served in power-of-two sizes
// from a process-wide store, guarded by one lock; what is given back is
// kept while the store holds less than kKeptBytes and the buffer is at most
// kLargestKept bytes, and freed otherwise.  A request larger than
// kLargestKept (a large input) frees every kept buffer first, so that what
// the store holds never adds to the peak of such a conversion.  A
// conversion never holds the lock
// while it works, so threads share the store without waiting on each other.
// Smaller requests go to operator new and delete as they are.  Kept buffers
// live until the library is unloaded (or the process ends).
//
// Under AddressSanitizer the bytes past the size asked for, and a kept
// buffer whole, are poisoned: reading past the end of a buffer or after
// giving it back is still reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace cssfilter::platform {

inline constexpr std::size_t kSmallest = std::size_t{64} << 10;
inline constexpr std::size_t kLargestKept = std::size_t{16} << 20;
inline constexpr std::size_t kKeptBytes = std::size_t{48} << 20;

// At least `bytes` bytes of uninitialised memory, aligned for any type.
// Throws std::bad_alloc when none can be had.
void* takeWorkingMemory(std::size_t bytes);
// Gives back what takeWorkingMemory(bytes) returned (`bytes` as asked);
// null is ignored.
void giveBackWorkingMemory(void* p, std::size_t bytes) noexcept;

// Whether a buffer that takeWorkingMemory(bytes) returned can serve as
// takeWorkingMemory(newBytes) where it is (both sizes get the same power of
// two); if so it now counts as that (give it back with newBytes).
bool resizeWorkingMemory(void* p, std::size_t bytes, std::size_t newBytes) noexcept;

// What a request of `bytes` really gets (its power of two, or `bytes`
// below kSmallest).
std::size_t workingMemoryCapacity(std::size_t bytes) noexcept;
// Bytes kept in the store now, and the store emptied (for tests).
std::size_t keptWorkingMemory() noexcept;
void releaseKeptWorkingMemory() noexcept;

// A byte buffer of working memory that gives it back when destroyed.
class WorkingBuffer {
 public:
  WorkingBuffer() = default;
  // Throws std::bad_alloc.
  explicit WorkingBuffer(std::size_t bytes)
      : data_(static_cast<std::uint8_t*>(takeWorkingMemory(bytes))), size_(bytes) {}
  ~WorkingBuffer() { reset(); }
  WorkingBuffer(WorkingBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  WorkingBuffer& operator=(WorkingBuffer&& other) noexcept {
    if (this != &other) {
      reset();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  std::uint8_t* get() const { return data_; }
  std::size_t size() const { return size_; }
  void reset() noexcept {
    giveBackWorkingMemory(data_, size_);
    data_ = nullptr;
    size_ = 0;
  }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace cssfilter::platform
