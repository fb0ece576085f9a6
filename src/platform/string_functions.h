// The DLL's own memmove, memset, memchr, memcmp and strlen (see
// string_functions.cpp), under names of their own so that they can be
// tested on any x86-64 system against the C library's.  Each does what the
// C function of the same contract does.
#pragma once

#include <cstddef>

#if defined(__x86_64__)
namespace cssfilter::platform {

void* moveBytes(void* to, const void* from, std::size_t n);
void* fillBytes(void* to, int value, std::size_t n);
void* findByte(const void* where, int value, std::size_t n);
int compareBytes(const void* left, const void* right, std::size_t n);
std::size_t lengthOf(const char* text);

}  // namespace cssfilter::platform
#endif
