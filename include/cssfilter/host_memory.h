/**
 * @file host_memory.h
 * @brief The global-memory functions through which a host and the filter
 * exchange blocks.
 *
 * Blocks exchanged with the filter are movable global-memory blocks.  On
 * Windows these are the system's own functions and this header includes
 * @c <windows.h> as it is (define @c WIN32_LEAN_AND_MEAN or @c NOMINMAX
 * before including it if you want them; this header defines neither).
 *
 * Elsewhere libcssfilter.so provides the same functions, with the same
 * documented behaviour, under the same names, so that a host's source is the
 * same on both systems: a host builds the blocks it hands to QM_Export() and
 * reads and frees the ones QM_Import() and QM_Export() return with them.  The
 * library's own calls of these functions are bound inside the library, so a
 * host program that defines functions of these names does not change what
 * the filter does (it then calls its own when it calls them by name).
 */
#ifndef CSSFILTER_HOST_MEMORY_H
#define CSSFILTER_HOST_MEMORY_H

#if defined(_WIN32)
#include <windows.h>
#else
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/** A handle to a global-memory block; never the block's address. */
typedef void *HGLOBAL;

/** GlobalAlloc() flag: a fixed block (here a handle too: lock it to reach its bytes). */
#define GMEM_FIXED 0x0000u
/** GlobalAlloc() / GlobalReAlloc() flag: a movable block. */
#define GMEM_MOVEABLE 0x0002u
/** GlobalAlloc() / GlobalReAlloc() flag: new bytes are zero. */
#define GMEM_ZEROINIT 0x0040u
/** GlobalReAlloc() flag: change the block's flags only, not its size. */
#define GMEM_MODIFY 0x0080u

/**
 * A new block of @p bytes bytes.
 *
 * Every block, a ::GMEM_FIXED one included, is reached through a handle that
 * GlobalLock() turns into an address.  A movable block of 0 bytes is a
 * discarded block: GlobalLock() gives null, GlobalSize() 0, GlobalFree()
 * succeeds, and GlobalReAlloc() can give it storage again.
 *
 * @param flags ::GMEM_MOVEABLE, ::GMEM_ZEROINIT, or both (0: ::GMEM_FIXED).
 * @param bytes The size of the block.
 * @return The block's handle, or null when there is not enough memory.
 */
__attribute__((visibility("default"))) HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes);

/**
 * Resizes a block, or with ::GMEM_MODIFY changes its flags.
 *
 * @param block The block.
 * @param bytes Its new size.
 * @param flags ::GMEM_ZEROINIT: the new bytes are zero; ::GMEM_MOVEABLE: a
 *        locked block may move (without it a locked block keeps its
 *        address, or the call fails); ::GMEM_MODIFY with ::GMEM_MOVEABLE:
 *        a fixed block becomes movable, and @p bytes is not used.
 * @return The block's handle, or null on failure, in which case the block
 *         is unchanged.
 */
__attribute__((visibility("default"))) HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, unsigned int flags);

/**
 * The address of the block's bytes; increments its lock count.
 *
 * @param block The block.
 * @return The address, or null for an invalid handle or a discarded block.
 */
__attribute__((visibility("default"))) void *GlobalLock(HGLOBAL block);

/**
 * Decrements the block's lock count.
 *
 * @param block The block.
 * @return Nonzero while the block stays locked; 0 once it is unlocked (or
 *         for a block that was not locked).
 */
__attribute__((visibility("default"))) int GlobalUnlock(HGLOBAL block);

/**
 * The size of a block.
 *
 * @param block The block.
 * @return The size asked for the block, or 0 for an invalid handle (and a
 *         discarded block).
 */
__attribute__((visibility("default"))) size_t GlobalSize(HGLOBAL block);

/**
 * Frees the block, locked or not.
 *
 * @param block The block, or null.
 * @return Null on success (and for a null handle), the handle itself for an
 *         invalid one.
 */
__attribute__((visibility("default"))) HGLOBAL GlobalFree(HGLOBAL block);

#ifdef __cplusplus
}
#endif
#endif

#endif
