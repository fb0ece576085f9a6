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
 *
 * The functions are defined here, inline: they read the caller's bytes
 * only, and the library exports none of them (on Windows the DLL exports
 * exactly its three filter functions).
 */
#ifndef CSSFILTER_STYLE_BLOCK_H
#define CSSFILTER_STYLE_BLOCK_H

#include <stddef.h>
#include <stdint.h>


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

/** @cond internal */
/* The little-endian words of the block; the callers check the bounds. */
static inline uint32_t cssfilter_detail_u16(const uint8_t *p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
static inline uint32_t cssfilter_detail_u32(const uint8_t *p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* The size of the block's content, or 0 when the bytes do not start with a
   style block's header. */
static inline size_t cssfilter_detail_content(const void *block, size_t size) {
    const uint8_t *b = (const uint8_t *)block;
    uint32_t total;
    if (b == NULL || size < CSSFILTER_BLOCK_HEADER_SIZE) return 0;
    total = cssfilter_detail_u32(b + CSSFILTER_BLOCK_SIZE_OFFSET);
    if (cssfilter_detail_u32(b + CSSFILTER_BLOCK_HEADER_SIZE_OFFSET) != CSSFILTER_BLOCK_HEADER_SIZE ||
        cssfilter_detail_u32(b + CSSFILTER_BLOCK_CONSTANT_OFFSET) != CSSFILTER_BLOCK_CONSTANT ||
        total < CSSFILTER_BLOCK_HEADER_SIZE || total > size)
        return 0;
    return total;
}

/* The length of the record at `offset` of a content of `content` bytes, or 0
   when it reaches past the content or does not hold its fixed part and its
   name. */
static inline uint32_t cssfilter_detail_record_at(const uint8_t *b, size_t content, size_t offset) {
    uint32_t length;
    if (offset > content || content - offset < CSSFILTER_RECORD_FIXED_SIZE) return 0;
    length = cssfilter_detail_u32(b + offset + CSSFILTER_RECORD_LENGTH_OFFSET);
    if (length < CSSFILTER_RECORD_FIXED_SIZE || length > content - offset ||
        cssfilter_detail_u16(b + offset + CSSFILTER_RECORD_NAME_LENGTH_OFFSET) > length - CSSFILTER_RECORD_FIXED_SIZE)
        return 0;
    return length;
}
/** @endcond */

/**
 * Checks a style block's header.
 *
 * @param block The block's bytes (the address GlobalLock() gives).
 * @param size The number of bytes at @p block (GlobalSize()).
 * @return The number of records, or -1 when the bytes do not start with a
 *         style block's header (too short, another header size or constant,
 *         or a content size larger than @p size).
 */
static inline int32_t cssfilter_block_record_count(const void *block, size_t size) {
    uint32_t count;
    if (cssfilter_detail_content(block, size) == 0) return -1;
    count = cssfilter_detail_u32((const uint8_t *)block + CSSFILTER_BLOCK_RECORD_COUNT_OFFSET);
    return count > (uint32_t)INT32_MAX ? -1 : (int32_t)count;
}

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
static inline int cssfilter_next_record(const void *block, size_t size, CssFilterRecord *record) {
    const uint8_t *b = (const uint8_t *)block;
    size_t content, next = CSSFILTER_BLOCK_HEADER_SIZE;
    uint32_t length;
    if (record == NULL) return 0;
    content = cssfilter_detail_content(block, size);
    if (content == 0) return -1;
    if (record->number != 0 || record->bytes != NULL) {
        /* The record given must be one that a walk of this block gave. */
        uintptr_t first = (uintptr_t)b, given = (uintptr_t)record->bytes;
        if (record->number == 0 || given < first + CSSFILTER_BLOCK_HEADER_SIZE || given >= first + content)
            return -1;
        length = cssfilter_detail_record_at(b, content, (size_t)(given - first));
        if (length == 0 || length != record->length) return -1;
        next = (size_t)(given - first) + length;
    }
    if (record->number >= cssfilter_detail_u32(b + CSSFILTER_BLOCK_RECORD_COUNT_OFFSET)) return 0;
    length = cssfilter_detail_record_at(b, content, next);
    if (length == 0) return -1;
    record->bytes = b + next;
    record->length = length;
    record->number += 1;
    return 1;
}

/**
 * The kind of a record.
 *
 * @param record A record that cssfilter_next_record() gave.
 * @return Its kind as stored (::CssFilterRecordKind; another number is
 *         returned as it is), or -1 for a null or empty record.
 */
static inline int cssfilter_record_kind(const CssFilterRecord *record) {
    if (record == NULL || record->bytes == NULL || record->length < CSSFILTER_RECORD_FIXED_SIZE) return -1;
    return (int)cssfilter_detail_u16(record->bytes + CSSFILTER_RECORD_KIND_OFFSET);
}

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
static inline size_t cssfilter_record_name(const CssFilterRecord *record, char *buffer, size_t capacity) {
    const uint8_t *name;
    size_t units, i, length = 0, written = 0;
    int full = buffer == NULL || capacity == 0;
    if (!full) buffer[0] = '\0';
    if (record == NULL || record->bytes == NULL || record->length < CSSFILTER_RECORD_FIXED_SIZE) return 0;
    units = cssfilter_detail_u16(record->bytes + CSSFILTER_RECORD_NAME_LENGTH_OFFSET);
    if (units > record->length - CSSFILTER_RECORD_FIXED_SIZE) return 0;
    units /= 2;
    name = record->bytes + CSSFILTER_RECORD_FIXED_SIZE;
    while (units != 0 && cssfilter_detail_u16(name + 2 * (units - 1)) == 0) --units; /* a host's terminator */

    /* UTF-16 to UTF-8 a character at a time: the whole length is counted,
       and a character goes into the buffer only when it fits whole. */
    for (i = 0; i < units; ++i) {
        uint32_t c = cssfilter_detail_u16(name + 2 * i);
        char encoded[4];
        size_t n, k;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            uint32_t low = cssfilter_detail_u16(name + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD; /* an unpaired surrogate */
        if (c < 0x80) {
            encoded[0] = (char)c;
            n = 1;
        } else if (c < 0x800) {
            encoded[0] = (char)(0xC0 | (c >> 6));
            encoded[1] = (char)(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            encoded[0] = (char)(0xE0 | (c >> 12));
            encoded[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            encoded[2] = (char)(0x80 | (c & 0x3F));
            n = 3;
        } else {
            encoded[0] = (char)(0xF0 | (c >> 18));
            encoded[1] = (char)(0x80 | ((c >> 12) & 0x3F));
            encoded[2] = (char)(0x80 | ((c >> 6) & 0x3F));
            encoded[3] = (char)(0x80 | (c & 0x3F));
            n = 4;
        }
        length += n;
        if (!full && written + n < capacity) {
            for (k = 0; k < n; ++k) buffer[written++] = encoded[k];
        } else {
            full = 1;
        }
    }
    if (buffer != NULL && capacity != 0) buffer[written] = '\0';
    return length;
}

#ifdef __cplusplus
}
#endif

#endif
