/*
 * cssfilter: moves paragraph and character styles between a word processor's
 * binary style records and CSS text.
 *
 * The three entry points a host loads from cssfilter.dll (or libcssfilter.so).
 * Blocks are exchanged as movable global-memory handles (HGLOBAL); this header
 * spells them as void pointers so that it needs no platform header.
 */
#ifndef CSSFILTER_CSSFILTER_H
#define CSSFILTER_CSSFILTER_H

#include <stdint.h>

#if defined(_WIN32)
#define CSSFILTER_CALL __stdcall
#else
#define CSSFILTER_CALL
#endif

#if defined(_WIN32)
#define CSSFILTER_API
#else
#define CSSFILTER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes returned by QM_Import and QM_Export (0 is success). */
enum CssFilterStatus {
    CSSFILTER_OK = 0,
    CSSFILTER_BAD_INPUT = 1,
    CSSFILTER_OUT_OF_MEMORY = 3,
    CSSFILTER_OUTPUT_FAILED = 5,
    CSSFILTER_CONVERSION_FAILED = 9,
    CSSFILTER_VERSION_TOO_NEW = 10,
    CSSFILTER_BAD_STYLE_NAME = 11
};

/* Filled by GetFilterInfo; little-endian, at most 56 bytes.  The caller sets
   `size` before the call; the filter writes back the size it used. */
typedef struct FilterInfo {
    uint32_t size;            /* offset 0 */
    uint32_t lowestVersion;   /* offset 4: 900 */
    uint32_t highestVersion;  /* offset 8: 1500 */
    uint32_t value12;         /* offset 12: 1 */
    uint8_t reserved16[6];    /* offset 16: 0 */
    uint16_t value22;         /* offset 22: 47 */
    uint8_t reserved24[32];   /* offset 24: 0 */
} FilterInfo;

/*
 * CSS text (8-bit ANSI, or UTF-16 beginning with a byte-order mark and ending
 * with a zero character) -> a new movable global-memory block holding the
 * host style records.  `result` is the address of an HGLOBAL and receives the
 * block on success only.  The other four arguments are reserved.
 */
CSSFILTER_API int16_t CSSFILTER_CALL QM_Import(void *reserved1, void *reserved2,
                                               const void *cssText, void *result,
                                               void *reserved5, void *reserved6);

/*
 * The host's document block (an HGLOBAL) -> CSS text.  `file` is an open file
 * HANDLE, or (void *)-1 to receive the text in a new memory block through
 * `textResult` (the address of an HGLOBAL).  `length`, when writable, receives
 * the number of text bytes written.
 */
CSSFILTER_API int16_t CSSFILTER_CALL QM_Export(void *hostBlock, void *file, void *textResult,
                                               void *reserved, uint32_t *length);

/* Which host block versions QM_Export accepts. */
CSSFILTER_API void CSSFILTER_CALL GetFilterInfo(FilterInfo *info);

#ifdef __cplusplus
}
#endif

#endif
