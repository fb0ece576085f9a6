/*
 * Hands out working buffers and keeps some of those given back, so that a later request of similar
 * size can reuse one instead of going to the heap. Requests of at least kSmallest bytes are
 * rounded up to a power of two, whose exponent picks a shelf in one mutex-guarded store for the
 * whole process; smaller ones go straight to operator new and delete. No size is recorded with a
 * buffer, so a caller must give it back with a byte count that rounds to the same capacity. Under
 * AddressSanitizer, kept buffers and the unused tail of lent ones are poisoned.
 */
#include "platform/working_memory.h"

#include <array>
#include <bit>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/large_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#define CSSFILTER_POISON_WORKING_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CSSFILTER_POISON_WORKING_MEMORY 1
#endif
#endif
#if defined(CSSFILTER_POISON_WORKING_MEMORY)
#include <sanitizer/asan_interface.h>
#endif

namespace cssfilter::platform {
namespace {

constexpr unsigned kFirstClass = std::countr_zero(kSmallest);
constexpr unsigned kLastKeptClass = std::countr_zero(kLargestKept);
constexpr std::size_t kPerClass = 8;

void poison(void* p, std::size_t bytes) {
#if defined(CSSFILTER_POISON_WORKING_MEMORY)
  ASAN_POISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

void unpoison(void* p, std::size_t bytes) {
#if defined(CSSFILTER_POISON_WORKING_MEMORY)
  ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
  (void)p;
  (void)bytes;
#endif
}

// The power of two of a request of at least kSmallest bytes.
unsigned classOf(std::size_t bytes) { return static_cast<unsigned>(std::bit_width(bytes - 1)); }

class Store {
 public:
  ~Store() { release(); }

  // A kept buffer of class `c`, or null.
  void* take(unsigned c) {
    // Only the upper bound is checked: a class below kFirstClass would wrap the shelf index, so
    // callers send smaller requests elsewhere.
    if (c > kLastKeptClass) return nullptr;
    std::lock_guard<std::mutex> guard(mutex_);
    Shelf& shelf = shelves_[c - kFirstClass];
    if (shelf.count == 0) return nullptr;
    kept_ -= std::size_t{1} << c;
    return shelf.buffers[--shelf.count];
  }

  // Whether the buffer was kept (else the caller frees it).
  bool keep(void* p, unsigned c) {
    if (c > kLastKeptClass) return false;
    const std::size_t size = std::size_t{1} << c;
    std::lock_guard<std::mutex> guard(mutex_);
    Shelf& shelf = shelves_[c - kFirstClass];
    // Two limits apply, buffers per class and bytes over all classes.
    if (shelf.count == kPerClass || kept_ + size > kKeptBytes) return false;
    shelf.buffers[shelf.count++] = p;
    kept_ += size;
    return true;
  }

  std::size_t kept() {
    std::lock_guard<std::mutex> guard(mutex_);
    return kept_;
  }

  void release() {
    std::lock_guard<std::mutex> guard(mutex_);
    for (unsigned c = kFirstClass; c <= kLastKeptClass; ++c) {
      Shelf& shelf = shelves_[c - kFirstClass];
      while (shelf.count != 0) {
        void* p = shelf.buffers[--shelf.count];
        // Kept buffers are wholly poisoned, which must be undone before the heap gets them back.
        unpoison(p, std::size_t{1} << c);
        ::operator delete(p);
      }
    }
    kept_ = 0;
  }

 private:
  struct Shelf {
    std::array<void*, kPerClass> buffers{};
    std::size_t count = 0;
  };
  std::mutex mutex_;
  std::array<Shelf, kLastKeptClass - kFirstClass + 1> shelves_{};
  std::size_t kept_ = 0;
};

Store& store() {
  static Store instance;
  return instance;
}

}  // namespace

std::size_t workingMemoryCapacity(std::size_t bytes) noexcept {
  if (bytes < kSmallest) return bytes;
  if (bytes > (std::size_t{1} << (sizeof(std::size_t) * 8 - 1))) return bytes;  // no power of two holds it
  // For 5000 bytes, bit_width(4999) is 13, giving 8192; 8192 itself also gives 13, so exact powers
  // are not doubled.
  return std::size_t{1} << classOf(bytes);
}

void* takeWorkingMemory(std::size_t bytes) {
  if (bytes < kSmallest) return ::operator new(bytes == 0 ? 1 : bytes);
  const std::size_t capacity = workingMemoryCapacity(bytes);
  if (capacity < bytes) throw std::bad_alloc();
  const unsigned c = classOf(capacity);
  // A buffer too large to keep belongs to a conversion of a large input,
  // which will not need the kept ones soon: they are freed first, so that
  // they do not add to what such a conversion holds at its peak.
  if (c > kLastKeptClass) store().release();
  void* p = store().take(c);
  if (p == nullptr) {
    p = ::operator new(capacity);
    adviseHugePages(p, capacity);
  } else {
    unpoison(p, capacity);
  }
  // With 5000 bytes asked for out of 8192, touching any of the last 3192 is reported.
  poison(static_cast<unsigned char*>(p) + bytes, capacity - bytes);
  return p;
}

void giveBackWorkingMemory(void* p, std::size_t bytes) noexcept {
  if (p == nullptr) return;
  if (bytes < kSmallest) {
    ::operator delete(p);
    return;
  }
  const std::size_t capacity = workingMemoryCapacity(bytes);
  // Poisoned before it is shelved: once keep drops the lock, another thread may take the buffer,
  // and poisoning it then would hit memory in use.
  poison(p, capacity);
  if (store().keep(p, classOf(capacity))) return;
  unpoison(p, capacity);
  ::operator delete(p);
}

bool resizeWorkingMemory(void* p, std::size_t bytes, std::size_t newBytes) noexcept {
  if (bytes < kSmallest || newBytes < kSmallest) return false;
  const std::size_t capacity = workingMemoryCapacity(bytes);
  // 5000 to 8000 bytes stays within 8192 and succeeds in place; 9000 needs 16384, so the answer is
  // false and the buffer is untouched.
  if (workingMemoryCapacity(newBytes) != capacity) return false;
  unpoison(p, capacity);
  poison(static_cast<unsigned char*>(p) + newBytes, capacity - newBytes);
  return true;
}

std::size_t keptWorkingMemory() noexcept { return store().kept(); }

void releaseKeptWorkingMemory() noexcept { store().release(); }

}  // namespace cssfilter::platform
