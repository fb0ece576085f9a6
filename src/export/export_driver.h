// The body of the export: host style records -> rules -> CSS text.
//
// The driver never writes to the host's block.  It copies the records of the
// style table once into a private buffer and reduces the copies against their
// based-on styles there; a copy reduced earlier in the walk is what a later
// record is compared with, exactly as if the table were reduced in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filter/byte_io.h"
#include "filter/host_blocks.h"

namespace cssfilter {

class ExportContext;

// Walks the StyleSection of the locked host block, turns every exported
// style into a rule of context.stylesheet and writes them all as CSS text
// through context.appendText.  Nothing is written before the last record has
// been handled.  Throws FilterError codes.
void exportStyles(ExportContext& context);

// A private copy of the records of one style table, in table order.
class StyleRecords {
 public:
  // Copies the bytes of every span out of `block` (each span must lie inside it).
  StyleRecords(Bytes block, const std::vector<host::RecordSpan>& spans);

  std::size_t count() const { return spans_.size(); }
  // Record `index` (0-based) of the copy.
  MutableBytes record(std::size_t index);
  Bytes record(std::size_t index) const;

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<host::RecordSpan> spans_;  // offsets into bytes_
};

// The name's code units from offset 274 up to, not including, the first zero
// unit, and never beyond the name length at offset 246.
std::u16string styleName(Bytes record);

// The name length is 10 and the name starts with "body" in any letter case.
bool isBodyStyle(Bytes record);

// Compares record `index` with its based-on record and resets the fields
// that the two share, clearing the matching character flag bits: every
// compared field of a character style, but only the size, face, weight and
// background colour of a paragraph style, whose other fields are written
// whatever their flags (so the text never states a value the style lacks).
// A line spacing of exactly 100 becomes 0 either way.  Does
// nothing when the based-on number is 1 or less or beyond the table, or when
// the base is named "body" in any letter case.  The base may be the record
// itself, an earlier (already reduced) or a later (still unreduced) record.
void reduceToBase(StyleRecords& records, std::size_t index);

// The style name in the ANSI code page with spaces replaced by "_".  Throws
// BadStyleName when the converted text holds any of "#{}/@\".
std::string selectorTextFor(Bytes record);

// Adds one rule for the record to context.stylesheet, or none when the
// record yields no declaration.
void recordToRule(ExportContext& context, Bytes record);

}  // namespace cssfilter
