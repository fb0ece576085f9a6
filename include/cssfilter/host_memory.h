/*
 * Host memory functions for programs that play the host on Linux.
 *
 * Blocks exchanged with the filter are movable global-memory blocks.  On
 * Windows these are the kernel's own functions (this header includes
 * <windows.h>); libcssfilter.so exports the same functions, with the same
 * documented behaviour, so that a host program can build the blocks it hands
 * to QM_Export and read the ones QM_Import returns.
 */
#ifndef CSSFILTER_HOST_MEMORY_H
#define CSSFILTER_HOST_MEMORY_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *HGLOBAL;

#define GMEM_FIXED 0x0000u
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u
#define GMEM_MODIFY 0x0080u /* GlobalReAlloc: change the flags only */

/* A new block of `bytes` bytes; with GMEM_MOVEABLE the result is a handle
   (not a pointer) that GlobalLock turns into an address.  Null on failure.
   Here every block, GMEM_FIXED ones included, is such a handle, so a host
   must always lock a block to reach its bytes.  A movable block of 0 bytes
   is a discarded block: GlobalLock gives null, GlobalSize 0, GlobalFree
   succeeds, and GlobalReAlloc can give it storage again. */
__attribute__((visibility("default"))) HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes);
/* Resizes a block; with GMEM_ZEROINIT new bytes are zero.  Null on failure,
   in which case the block is unchanged. */
__attribute__((visibility("default"))) HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, unsigned int flags);
/* The block's address; increments its lock count.  Null on failure. */
__attribute__((visibility("default"))) void *GlobalLock(HGLOBAL block);
/* Decrements the lock count; nonzero while the block stays locked. */
__attribute__((visibility("default"))) int GlobalUnlock(HGLOBAL block);
/* The size requested for the block, or 0 for an invalid handle. */
__attribute__((visibility("default"))) size_t GlobalSize(HGLOBAL block);
/* Frees the block; null on success, the handle itself on failure. */
__attribute__((visibility("default"))) HGLOBAL GlobalFree(HGLOBAL block);

#ifdef __cplusplus
}
#endif
#endif

#endif
