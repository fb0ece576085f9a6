// memcpy, memmove, memset, memchr, memcmp and strlen of cssfilter.dll.
//
// The DLL would otherwise import them from msvcrt.dll, and the conversions
// call them on every token, selector and record.  The system's msvcrt has
// fast ones; others do not (under Wine they move and compare a byte or a
// word at a time, and an import spent a third of its time in them).  These
// are the DLL's own, sixteen bytes at a time with SSE2 (which every x86-64
// processor has), and the linker binds the library's calls, those of the
// C++ runtime linked into it included, to them.  They are not exported.
// The same code builds on Linux under the names of string_functions.h, where
// the unit tests compare it with the C library's.
//
// memchr and strlen read whole aligned 16-byte blocks, so they may read
// bytes before the start and past the end of what they look at, but never
// outside the 16-byte block of a byte they must read: an aligned block never
// straddles two pages, so those reads cannot fault.
#if defined(__x86_64__)

#include "platform/string_functions.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

// The compiler must not turn the loops below into calls of the functions
// they implement.  GCC builds the DLL, where such a call would be a call of
// itself.  Clang, which knows no such pragma, builds only the Linux names
// (the sanitizer and fuzzing builds), where it would be a call of the C
// library's.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-distribute-patterns")
#endif

namespace {

using Block = __m128i;

inline Block load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const Block*>(p)); }
inline void store(unsigned char* p, Block b) { _mm_storeu_si128(reinterpret_cast<Block*>(p), b); }

template <class T>
inline T loadScalar(const unsigned char* p) {
  T value;
  __builtin_memcpy(&value, p, sizeof value);
  return value;
}
template <class T>
inline void storeScalar(unsigned char* p, T value) {
  __builtin_memcpy(p, &value, sizeof value);
}

// Copies n <= 32 bytes; every byte is read before any is written, so the
// two ranges may overlap.
inline void copySmall(unsigned char* d, const unsigned char* s, std::size_t n) {
  if (n >= 16) {
    const Block head = load(s);
    const Block tail = load(s + n - 16);
    store(d, head);
    store(d + n - 16, tail);
  } else if (n >= 8) {
    const auto head = loadScalar<std::uint64_t>(s);
    const auto tail = loadScalar<std::uint64_t>(s + n - 8);
    storeScalar(d, head);
    storeScalar(d + n - 8, tail);
  } else if (n >= 4) {
    const auto head = loadScalar<std::uint32_t>(s);
    const auto tail = loadScalar<std::uint32_t>(s + n - 4);
    storeScalar(d, head);
    storeScalar(d + n - 4, tail);
  } else if (n >= 2) {
    const auto head = loadScalar<std::uint16_t>(s);
    const auto tail = loadScalar<std::uint16_t>(s + n - 2);
    storeScalar(d, head);
    storeScalar(d + n - 2, tail);
  } else if (n == 1) {
    *d = *s;
  }
}

// Copies n > 32 bytes from low addresses to high ones: right for separate
// ranges and for a destination below its source.  The last block is read
// first, before a store can reach it.
inline void copyForward(unsigned char* d, const unsigned char* s, std::size_t n) {
  const Block tail = load(s + n - 16);
  std::size_t i = 0;
  for (; i + 64 <= n - 16; i += 64) {
    const Block a = load(s + i);
    const Block b = load(s + i + 16);
    const Block c = load(s + i + 32);
    const Block e = load(s + i + 48);
    store(d + i, a);
    store(d + i + 16, b);
    store(d + i + 32, c);
    store(d + i + 48, e);
  }
  for (; i < n - 16; i += 16) store(d + i, load(s + i));
  store(d + n - 16, tail);
}

// Copies n > 32 bytes from high addresses to low ones, for a destination
// above its overlapping source.  The first block is read first.
inline void copyBackward(unsigned char* d, const unsigned char* s, std::size_t n) {
  const Block head = load(s);
  std::size_t i = n;
  for (; i > 16 + 16; i -= 16) store(d + i - 16, load(s + i - 16));
  store(d + i - 16, load(s + i - 16));
  store(d, head);
}

// The first byte of the aligned block at `block` (from `from` on) for which
// `mask` has its bit set, or null when the block has none before `end`.
inline const unsigned char* firstOf(unsigned mask, const unsigned char* block, const unsigned char* end) {
  if (mask == 0) return nullptr;
  const unsigned char* found = block + __builtin_ctz(mask);
  return found < end ? found : end;
}

}  // namespace

namespace cssfilter::platform {

void* moveBytes(void* to, const void* from, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (n <= 32) {
    copySmall(d, s, n);
  } else if (static_cast<std::size_t>(d - s) < n) {
    copyBackward(d, s, n);
  } else {
    copyForward(d, s, n);
  }
  return to;
}

void* fillBytes(void* to, int value, std::size_t n) {
  auto* d = static_cast<unsigned char*>(to);
  const auto byte = static_cast<unsigned char>(value);
  if (n >= 16) {
    const Block fill = _mm_set1_epi8(static_cast<char>(byte));
    for (std::size_t i = 0; i + 16 < n; i += 16) store(d + i, fill);
    store(d + n - 16, fill);
  } else if (n >= 8) {
    const std::uint64_t fill = 0x0101010101010101ull * byte;
    storeScalar(d, fill);
    storeScalar(d + n - 8, fill);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      d[i] = byte;
      __asm__("" ::: "memory");  // a byte loop, not a call of memset
    }
  }
  return to;
}

__attribute__((no_sanitize("address"))) void* findByte(const void* where, int value, std::size_t n) {
  if (n == 0) return nullptr;
  const auto* p = static_cast<const unsigned char*>(where);
  // The end, or the top of the address space for a size that runs past it.
  const unsigned char* end =
      n > UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(p) ? reinterpret_cast<const unsigned char*>(UINTPTR_MAX) : p + n;
  const Block needle = _mm_set1_epi8(static_cast<char>(value));
  const auto offset = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
  const unsigned char* block = p - offset;
  unsigned mask = static_cast<unsigned>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const Block*>(block)), needle))) &
                  (0xFFFFu << offset);
  for (;;) {
    if (const unsigned char* found = firstOf(mask, block, end)) {
      return found == end ? nullptr : const_cast<unsigned char*>(found);
    }
    if (static_cast<std::size_t>(end - block) <= 16) return nullptr;
    block += 16;
    mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const Block*>(block)), needle)));
  }
}

__attribute__((no_sanitize("address"))) std::size_t lengthOf(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const Block zero = _mm_setzero_si128();
  const auto offset = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) & 15);
  const unsigned char* block = p - offset;
  unsigned mask = static_cast<unsigned>(
                      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const Block*>(block)), zero))) &
                  (0xFFFFu << offset);
  while (mask == 0) {
    block += 16;
    mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const Block*>(block)), zero)));
  }
  return static_cast<std::size_t>(block + __builtin_ctz(mask) - p);
}

int compareBytes(const void* left, const void* right, std::size_t n) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const unsigned differ =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a + i), load(b + i)))) & 0xFFFFu;
    if (differ != 0) {
      const unsigned at = __builtin_ctz(differ);
      return static_cast<int>(a[i + at]) - static_cast<int>(b[i + at]);
    }
  }
  for (; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int>(a[i]) - static_cast<int>(b[i]);
  }
  return 0;
}

}  // namespace cssfilter::platform

#if defined(_WIN32)
extern "C" {

void* memmove(void* to, const void* from, std::size_t n) { return cssfilter::platform::moveBytes(to, from, n); }
void* memcpy(void* to, const void* from, std::size_t n) { return cssfilter::platform::moveBytes(to, from, n); }
void* memset(void* to, int value, std::size_t n) { return cssfilter::platform::fillBytes(to, value, n); }
void* memchr(const void* where, int value, std::size_t n) { return cssfilter::platform::findByte(where, value, n); }
int memcmp(const void* left, const void* right, std::size_t n) {
  return cssfilter::platform::compareBytes(left, right, n);
}
std::size_t strlen(const char* text) { return cssfilter::platform::lengthOf(text); }

}  // extern "C"
#endif

#endif
