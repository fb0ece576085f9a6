/**
 * @file style_block.h
 * @brief The block of style records that QM_Import() returns, and functions
 * that walk its records and read a record's name and kind.
 *
 * Included by cssfilter.h.  The block (a HostStyleBlock) is little-endian and
 * packed; lock it with GlobalLock() and pass its address and GlobalSize() to
 * the functions below, which read nothing outside those bytes:
 *
 * | Offset | Size | What |
 * |---|---|---|
 * | 0 | 4 | the size of the block's content, header included (GlobalSize() may be larger) |
 * | 4 | 4 | the header's size: 16 |
 * | 8 | 4 | 100 |
 * | 12 | 4 | the number of records |
 * | 16 | | the records, one after another |
 *
 * A record (a HostStyleRecord) starts with its length and holds a fixed part
 * of 274 bytes, then its name, then sub-records:
 *
 * | Offset | Size | What |
 * |---|---|---|
 * | 0 | 4 | the record's length: 274 + the name's bytes + the sub-records |
 * | 4 | 2 | its kind (::CssFilterRecordKind) |
 * | 8 | 2 | the number (from 1) of the record it is based on, 0 for none |
 * | 10 to 245 | | the formatting fields, each valid when its bit is set in one of the two flag words |
 * | 246 | 2 | the name's length in bytes |
 * | 248 | 4 | the character flags: which character fields hold a value |
 * | 252 | 4 | the paragraph flags: which paragraph fields hold a value |
 * | 274 | | the name, UTF-16LE, without a terminating zero |
 * | 274 + name | | sub-records, each starting with its own 4-byte length |
 *
 * The offsets are in ::CssFilterBlockLayout.
 */
#ifndef CSSFILTER_STYLE_BLOCK_H
#define CSSFILTER_STYLE_BLOCK_H

#include <stddef.h>
#include <stdint.h>

#include "cssfilter/api.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Offsets and sizes of the style block and its records (see style_block.h). */
enum CssFilterBlockLayout {
    CSSFILTER_BLOCK_SIZE_OFFSET = 0,            /**< uint32: the size of the block's content. */
    CSSFILTER_BLOCK_HEADER_SIZE_OFFSET = 4,     /**< uint32: the header's size, ::CSSFILTER_BLOCK_HEADER_SIZE. */
    CSSFILTER_BLOCK_CONSTANT_OFFSET = 8,        /**< uint32: ::CSSFILTER_BLOCK_CONSTANT. */
    CSSFILTER_BLOCK_RECORD_COUNT_OFFSET = 12,   /**< uint32: the number of records. */
    CSSFILTER_BLOCK_HEADER_SIZE = 16,           /**< The header's size; the first record follows it. */
    CSSFILTER_BLOCK_CONSTANT = 100,             /**< The value at ::CSSFILTER_BLOCK_CONSTANT_OFFSET. */
    CSSFILTER_RECORD_LENGTH_OFFSET = 0,         /**< uint32: the record's length. */
    CSSFILTER_RECORD_KIND_OFFSET = 4,           /**< uint16: ::CssFilterRecordKind. */
    CSSFILTER_RECORD_BASED_ON_OFFSET = 8,       /**< uint16: the number of the record it is based on. */
    CSSFILTER_RECORD_NAME_LENGTH_OFFSET = 246,  /**< uint16: the name's length in bytes. */
    CSSFILTER_RECORD_CHARACTER_FLAGS_OFFSET = 248, /**< uint32: which character fields hold a value. */
    CSSFILTER_RECORD_PARAGRAPH_FLAGS_OFFSET = 252, /**< uint32: which paragraph fields hold a value. */
    CSSFILTER_RECORD_FIXED_SIZE = 274           /**< The fixed part's size; the name starts here. */
};

/** What a record stands for (the kind at ::CSSFILTER_RECORD_KIND_OFFSET). */
enum CssFilterRecordKind {
    CSSFILTER_NO_STYLE = 0,        /**< A record the export passes over. */
    CSSFILTER_PARAGRAPH_STYLE = 1, /**< A paragraph style. */
    CSSFILTER_CHARACTER_STYLE = 2  /**< A character style. */
};

/** A record of a style block, as cssfilter_next_record() finds it. */
typedef struct CssFilterRecord {
    const uint8_t *bytes; /**< The record's bytes, from its length word on; null before the first. */
    uint32_t length;      /**< The record's length in bytes. */
    uint32_t number;      /**< Its number in the block, from 1; 0 before the first. */
} CssFilterRecord;

/**
 * Checks a style block's header.
 *
 * @param block The block's bytes (the address GlobalLock() gives).
 * @param size The number of bytes at @p block (GlobalSize()).
 * @return The number of records, or -1 when the bytes do not start with a
 *         style block's header (too short, another header size or constant,
 *         or a content size larger than @p size).
 */
CSSFILTER_API int32_t CSSFILTER_CALL cssfilter_block_record_count(const void *block, size_t size);

/**
 * Steps to the next record of a style block.
 *
 * Start with a CssFilterRecord set to zero; each call moves it to the next
 * record:
 * @code
 * CssFilterRecord record = {0};
 * while (cssfilter_next_record(block, size, &record) == 1) { ... }
 * @endcode
 *
 * @param block The block's bytes.
 * @param size The number of bytes at @p block.
 * @param record In: a zeroed record, or the one the previous call gave for
 *        the same block.  Out: the next record.
 * @return 1 with @p record filled in; 0 after the last record (or for a
 *         null @p record); -1 when the block is not a style block or the next
 *         record is damaged (it reaches past the block's content, or its length
 *         does not hold the fixed part and the name), or when @p record is not
 *         one of this block's.  A damaged block reads as far as it holds
 *         together; nothing outside @p size bytes is read.
 */
CSSFILTER_API int CSSFILTER_CALL cssfilter_next_record(const void *block, size_t size, CssFilterRecord *record);

/**
 * The kind of a record.
 *
 * @param record A record that cssfilter_next_record() gave.
 * @return Its kind as stored (::CssFilterRecordKind; another number is
 *         returned as it is), or -1 for a null or empty record.
 */
CSSFILTER_API int CSSFILTER_CALL cssfilter_record_kind(const CssFilterRecord *record);

/**
 * The name of a record, in UTF-8 (an unpaired surrogate becomes U+FFFD).
 *
 * Works as @c snprintf does: writes at most @p capacity bytes, the last of
 * them a terminating zero, cutting the name only between characters.
 *
 * @param record A record that cssfilter_next_record() gave.
 * @param buffer Where the name goes; may be null when @p capacity is 0.
 * @param capacity The room at @p buffer in bytes, the zero included.
 * @return The length of the whole name in bytes, without the zero (a name
 *         was cut when this is @p capacity or more), or 0 for a null or
 *         empty record.
 */
CSSFILTER_API size_t CSSFILTER_CALL cssfilter_record_name(const CssFilterRecord *record, char *buffer,
                                                           size_t capacity);

#ifdef __cplusplus
}
#endif

#endif
