/**
 * @file cssfilter.h
 * @brief The C interface of cssfilter: CSS text to and from a word processor's
 * binary style records.
 *
 * A host loads cssfilter.dll (or links libcssfilter.so) and calls three entry
 * points: QM_Import() turns CSS text into a new block of style records,
 * QM_Export() turns the host's document block into CSS text, and
 * GetFilterInfo() says which document block versions the export accepts.
 * Blocks are exchanged as movable global-memory handles (@c HGLOBAL, see
 * host_memory.h); the host owns, locks and frees every block it receives.
 * style_block.h describes the block QM_Import() returns and walks its
 * records.
 *
 * Every entry point may be called from several threads at once; each call
 * works on its own blocks only.  No input makes a call crash: what the filter
 * cannot read it reports as a status code (::CssFilterStatus).
 */
#ifndef CSSFILTER_CSSFILTER_H
#define CSSFILTER_CSSFILTER_H

#include <stdint.h>

#include "cssfilter/api.h"
#include "cssfilter/host_memory.h"
#include "cssfilter/style_block.h"
#include "cssfilter/version.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Status codes returned by QM_Import() and QM_Export(). */
enum CssFilterStatus {
    CSSFILTER_OK = 0,                /**< Success. */
    CSSFILTER_BAD_INPUT = 1,         /**< The input block or text cannot be read. */
    CSSFILTER_OUT_OF_MEMORY = 3,     /**< A block could not be allocated or locked. */
    CSSFILTER_OUTPUT_FAILED = 5,     /**< The text could not be written to the file or handed back. */
    CSSFILTER_CONVERSION_FAILED = 9, /**< The text holds nothing the import can convert, or the result address is unusable. */
    CSSFILTER_VERSION_TOO_NEW = 10,  /**< The document block is newer than the export knows. */
    CSSFILTER_BAD_STYLE_NAME = 11    /**< A style name holds a character the export refuses (# { } / @ \\). */
};

/**
 * What GetFilterInfo() reports; little-endian, at most 56 bytes.
 *
 * The caller sets @c size to the number of bytes it has room for before the
 * call; the filter fills at most that many bytes and writes back the size it
 * used.
 */
typedef struct FilterInfo {
    uint32_t size;            /**< Offset 0: in, the room; out, the bytes filled. */
    uint32_t lowestVersion;   /**< Offset 4: the oldest document block version QM_Export() accepts (900). */
    uint32_t highestVersion;  /**< Offset 8: the newest document block version QM_Export() accepts (1500). */
    uint32_t value12;         /**< Offset 12: 1. */
    uint8_t reserved16[6];    /**< Offset 16: 0. */
    uint16_t value22;         /**< Offset 22: 47. */
    uint8_t reserved24[32];   /**< Offset 24: 0. */
} FilterInfo;

/**
 * CSS text to a new block of host style records.
 *
 * @param reserved1, reserved2, reserved5, reserved6 Reserved: pass null.
 * @param cssText The style sheet: 8-bit ANSI (Windows-1252) text ending with
 *        a zero byte, or UTF-16LE or UTF-16BE text that begins with its
 *        byte-order mark and ends with a zero character.
 * @param result The address of an @c HGLOBAL.  On success it receives a new
 *        movable block holding the style records (one per distinct
 *        selector; see style_block.h); on failure it is left as it was.
 * @return ::CSSFILTER_OK, or ::CSSFILTER_BAD_INPUT (text that cannot be
 *        read), ::CSSFILTER_OUT_OF_MEMORY, ::CSSFILTER_CONVERSION_FAILED (no
 *        rule the filter could read, or an unwritable @p result).
 *
 * The caller frees the block with GlobalFree().
 */
CSSFILTER_API int16_t CSSFILTER_CALL QM_Import(void *reserved1, void *reserved2,
                                               const void *cssText, HGLOBAL *result,
                                               void *reserved5, void *reserved6);

/**
 * The host's document block to CSS text (Windows-1252, CR LF line ends).
 *
 * @param hostBlock A movable block holding the document block (versions
 *        900 to 1500).  The filter locks it for the call and reads it only.
 * @param file An open file @c HANDLE to write the text to (on Linux a file
 *        descriptor: <tt>(void *)(intptr_t)fd</tt>), or <tt>(void *)-1</tt>
 *        to receive the text in a new memory block through @p textResult.
 * @param textResult In memory mode, the address of an @c HGLOBAL that
 *        receives a new block holding the text and a terminating zero
 *        byte.  Unused in file mode.
 * @param reserved Reserved: pass null.
 * @param length When not null, receives the number of text bytes written
 *        (the terminating zero of memory mode not counted).
 * @return ::CSSFILTER_OK, or ::CSSFILTER_BAD_INPUT (a block that cannot be
 *        read), ::CSSFILTER_OUT_OF_MEMORY, ::CSSFILTER_OUTPUT_FAILED,
 *        ::CSSFILTER_VERSION_TOO_NEW, ::CSSFILTER_BAD_STYLE_NAME.
 *
 * The caller frees the text block with GlobalFree().  In file mode the text
 * is written at the file's position, and the file is cut there only once
 * the whole text is ready.
 */
CSSFILTER_API int16_t CSSFILTER_CALL QM_Export(HGLOBAL hostBlock, void *file, HGLOBAL *textResult,
                                               void *reserved, uint32_t *length);

/**
 * Which document block versions QM_Export() accepts.
 *
 * @param info The caller's FilterInfo with @c size set to its room (at least
 *        4); the filter fills at most that many bytes.  Null, unreadable or
 *        unwritable memory is left alone.
 */
CSSFILTER_API void CSSFILTER_CALL GetFilterInfo(FilterInfo *info);

#if !defined(_WIN32)
/**
 * The version of the library the program runs with.
 *
 * libcssfilter.so only: cssfilter.dll exports exactly its three filter
 * functions, and carries its version in its version resource.
 *
 * @return The version as one number, as CSSFILTER_MAKE_VERSION() makes it;
 *         compare it with ::CSSFILTER_VERSION, the version of the headers the
 *         program was built with.
 */
CSSFILTER_API uint32_t CSSFILTER_CALL cssfilter_version(void);

/**
 * The version of the library the program runs with, as text
 * (libcssfilter.so only).
 *
 * @return "MAJOR.MINOR.PATCH", a string of the library's that lives as long
 *         as the library is loaded.
 */
CSSFILTER_API const char *CSSFILTER_CALL cssfilter_version_string(void);
#endif

#ifdef __cplusplus
}
#endif

#endif
