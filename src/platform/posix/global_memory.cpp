// Global memory blocks: GlobalAlloc, GlobalReAlloc, GlobalLock,
// GlobalUnlock, GlobalSize, GlobalFree, and, in the test build only
// (CSSFILTER_TEST_CONTROLS), the failure injection that tests drive through
// cssfilter_fail_global_memory_after.
//
// Every block is reached through a handle that is never an address: the
// value carries a tag in its top 16 bits, which makes it a non-canonical
// address on x86-64 (and an untranslatable one on AArch64), a 16-bit
// generation, the slot index and a fixed low nibble.  Handles of freed
// blocks are therefore rejected even after their slot has been reused (until
// the slot's generation wraps).  GMEM_FIXED blocks get such a handle too:
// a host must lock every block to reach its bytes.
//
// A movable block of 0 bytes is a discarded block: it has no storage, so
// GlobalLock fails on it; GlobalReAlloc can give it storage again.  A fixed
// block of 0 bytes keeps one byte of storage so that GlobalLock succeeds.
//
// The slot table is guarded by one mutex; the bytes of a block are not.  The
// table keeps the storage addresses in a scrambled form so that leak
// checkers still see blocks that are never freed as leaks.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "cssfilter/host_memory.h"
#include "platform/working_memory.h"
#include "platform/posix/global_memory.h"
#include "platform/posix/win32_subset.h"

namespace {

constexpr std::uint64_t kTag = std::uint64_t{0xA5C3} << 48;
constexpr std::uint64_t kTagMask = std::uint64_t{0xFFFF} << 48;
constexpr std::uint64_t kLowNibble = 0xA;
constexpr unsigned kGenerationShift = 32;
constexpr unsigned kIndexShift = 4;
constexpr std::uint32_t kMaxSlots = std::uint32_t{1} << 28;

// Larger requests fail as if memory were exhausted.  Block sizes in the host
// formats are 32-bit, and refusing early keeps the sanitizers' allocators
// from aborting on absurd sizes.
constexpr std::size_t kMaxBlockBytes = 0x7FFFFFFF;

// Storage addresses are stored XOR this value (see the file comment).
constexpr std::uintptr_t kScramble = static_cast<std::uintptr_t>(0x5A5A5A5A5A5A5A5Aull);

struct Slot {
  std::uintptr_t scrambled = 0;  // storage address ^ kScramble; 0 ^ kScramble: none
  std::size_t size = 0;          // the size requested
  std::size_t capacity = 0;      // bytes of storage
  std::uint32_t lockCount = 0;
  std::uint16_t generation = 0;
  bool inUse = false;
  bool moveable = false;

  unsigned char *data() const { return reinterpret_cast<unsigned char *>(scrambled ^ kScramble); }
  void setData(unsigned char *p) { scrambled = reinterpret_cast<std::uintptr_t>(p) ^ kScramble; }
};

struct Table {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<std::uint32_t> freeSlots;
  std::size_t live = 0;
#if CSSFILTER_TEST_CONTROLS
  int failAfter = -1;  // successful calls left before injected failures; -1: never
#endif

  // Null when the handle names no live block.
  Slot *find(HGLOBAL handle) {
    auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    if ((value & kTagMask) != kTag || (value & 0xF) != kLowNibble) return nullptr;
    auto index = static_cast<std::uint32_t>((value >> kIndexShift) & (kMaxSlots - 1));
    auto generation = static_cast<std::uint16_t>(value >> kGenerationShift);
    if (index >= slots.size()) return nullptr;
    Slot &slot = slots[index];
    if (!slot.inUse || slot.generation != generation) return nullptr;
    return &slot;
  }

  // find(), recording ERROR_INVALID_HANDLE when the handle names no block.
  Slot *lookup(HGLOBAL handle) {
    Slot *slot = find(handle);
    if (slot == nullptr) SetLastError(ERROR_INVALID_HANDLE);
    return slot;
  }

  HGLOBAL handleOf(const Slot &slot) const {
    auto index = static_cast<std::uint64_t>(&slot - slots.data());
    std::uint64_t value = kTag | (std::uint64_t{slot.generation} << kGenerationShift) |
                          (index << kIndexShift) | kLowNibble;
    return reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(value));
  }

  // The injected failure, if one is due; otherwise the caller goes ahead.
#if CSSFILTER_TEST_CONTROLS
  bool failureDue() const { return failAfter == 0; }
  void countSuccess() {
    if (failAfter > 0) --failAfter;
  }
#else
  static constexpr bool failureDue() { return false; }
  static constexpr void countSuccess() {}
#endif
};

// Never destroyed: hosts and static destructors may still free blocks while
// the program exits.
Table &table() {
  static Table *const instance = new Table;
  return *instance;
}

// Storage of `bytes` bytes (one at least, so that a fixed block of 0 bytes
// has an address), or null.  Large storage is working memory: what a host
// frees is kept for the next large block, so that a conversion's result
// seldom lands on fresh pages.
unsigned char *allocateStorage(std::size_t bytes, bool zero) {
  std::size_t n = bytes == 0 ? 1 : bytes;
  if (n < cssfilter::platform::kSmallest) {
    return static_cast<unsigned char *>(zero ? std::calloc(n, 1) : std::malloc(n));
  }
  void *p = nullptr;
  try {
    p = cssfilter::platform::takeWorkingMemory(n);
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
  if (zero) std::memset(p, 0, n);
  return static_cast<unsigned char *>(p);
}

// Frees what allocateStorage(bytes) returned.
void freeStorage(unsigned char *p, std::size_t bytes) {
  std::size_t n = bytes == 0 ? 1 : bytes;
  if (n < cssfilter::platform::kSmallest) {
    std::free(p);
  } else {
    cssfilter::platform::giveBackWorkingMemory(p, n);
  }
}

}  // namespace

namespace cssfilter::platform {

std::size_t liveGlobalBlockCount() {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  return t.live;
}

#if CSSFILTER_TEST_CONTROLS
void failGlobalMemoryAfter(int n) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  t.failAfter = n < 0 ? -1 : n;
}
#endif

}  // namespace cssfilter::platform

extern "C" {

HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  if (t.failureDue() || bytes > kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const bool moveable = (flags & GMEM_MOVEABLE) != 0;
  unsigned char *storage = nullptr;
  if (bytes != 0 || !moveable) {
    storage = allocateStorage(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (storage == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
  }
  std::uint32_t index;
  if (!t.freeSlots.empty()) {
    index = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    if (t.slots.size() >= kMaxSlots) {
      freeStorage(storage, bytes);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    try {
      // Room for every slot on the free list, so that GlobalFree never
      // needs memory.
      t.freeSlots.reserve(t.slots.size() + 1);
      t.slots.emplace_back();
    } catch (const std::bad_alloc &) {
      freeStorage(storage, bytes);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    index = static_cast<std::uint32_t>(t.slots.size() - 1);
  }
  Slot &slot = t.slots[index];
  slot.setData(storage);
  slot.size = bytes;
  slot.capacity = storage == nullptr ? 0 : bytes;
  slot.lockCount = 0;
  slot.inUse = true;
  slot.moveable = moveable;
  ++t.live;
  t.countSuccess();
  return t.handleOf(slot);
}

HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, unsigned int flags) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  Slot *slot = t.lookup(block);
  if (slot == nullptr) return nullptr;
  if (t.failureDue()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & GMEM_MODIFY) != 0) {
    // Only the attributes change: a fixed block may become movable.
    if ((flags & GMEM_MOVEABLE) != 0) slot->moveable = true;
    t.countSuccess();
    return block;
  }
  if (bytes > kMaxBlockBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const bool zero = (flags & GMEM_ZEROINIT) != 0;
  unsigned char *old = slot->data();

  if (bytes == 0 && slot->moveable && slot->lockCount == 0) {
    // An unlocked movable block resized to nothing is discarded.
    freeStorage(old, slot->capacity);
    slot->setData(nullptr);
    slot->size = 0;
    slot->capacity = 0;
    t.countSuccess();
    return block;
  }

  // A locked block keeps its address unless the caller passes
  // GMEM_MOVEABLE.  An unlocked block gets new storage of exactly the new
  // size (its handle stays the same, so moving it is invisible), which keeps
  // reads past its end detectable, unless its storage is working memory that
  // holds the new size as well.
  const bool mayMove = (flags & GMEM_MOVEABLE) != 0 || slot->lockCount == 0;
  const bool fits = old != nullptr && bytes <= slot->capacity;
  if (old != nullptr && cssfilter::platform::resizeWorkingMemory(old, slot->capacity, bytes)) {
    // Large storage whose power of two also holds the new size stays where
    // it is (a text cut to its final size is not copied); past its end is
    // still reported under the sanitizer.
    if (zero && bytes > slot->size) std::memset(old + slot->size, 0, bytes - slot->size);
    slot->size = bytes;
    slot->capacity = bytes;
    t.countSuccess();
    return block;
  }
  if (fits && !(mayMove && slot->lockCount == 0)) {
    if (zero && bytes > slot->size) std::memset(old + slot->size, 0, bytes - slot->size);
    slot->size = bytes;
    t.countSuccess();
    return block;
  }
  if (!mayMove && old != nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  unsigned char *storage = allocateStorage(bytes, false);
  if (storage == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::size_t kept = slot->size < bytes ? slot->size : bytes;
  if (old != nullptr && kept != 0) std::memcpy(storage, old, kept);
  if (zero && bytes > kept) std::memset(storage + kept, 0, bytes - kept);
  if (old != nullptr) freeStorage(old, slot->capacity);
  slot->setData(storage);
  slot->size = bytes;
  slot->capacity = bytes;
  t.countSuccess();
  return block;
}

void *GlobalLock(HGLOBAL block) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  Slot *slot = t.lookup(block);
  if (slot == nullptr) return nullptr;
  if (slot->data() == nullptr) {
    SetLastError(ERROR_DISCARDED);
    return nullptr;
  }
  if (t.failureDue()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (slot->lockCount < std::numeric_limits<std::uint32_t>::max()) ++slot->lockCount;
  t.countSuccess();
  return slot->data();
}

int GlobalUnlock(HGLOBAL block) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  Slot *slot = t.lookup(block);
  if (slot == nullptr) return 0;
  if (slot->lockCount == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return 0;
  }
  if (--slot->lockCount != 0) return 1;
  SetLastError(NO_ERROR);
  return 0;
}

size_t GlobalSize(HGLOBAL block) {
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  Slot *slot = t.lookup(block);
  if (slot == nullptr) return 0;
  return slot->size;
}

HGLOBAL GlobalFree(HGLOBAL block) {
  if (block == nullptr) return nullptr;
  Table &t = table();
  std::lock_guard<std::mutex> guard(t.mutex);
  Slot *slot = t.lookup(block);
  if (slot == nullptr) return block;
  // A locked block is freed too.
  if (slot->data() != nullptr) freeStorage(slot->data(), slot->capacity);
  slot->setData(nullptr);
  slot->size = 0;
  slot->capacity = 0;
  slot->lockCount = 0;
  slot->inUse = false;
  ++slot->generation;
  --t.live;
  t.freeSlots.push_back(static_cast<std::uint32_t>(slot - t.slots.data()));  // capacity reserved
  return nullptr;
}

}  // extern "C"
