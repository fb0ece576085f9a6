// The body of the export: host style records -> rules -> CSS text.
//
// The driver never writes to the host's block.  It copies the records of the
// style table once into a private buffer and reduces the copies against their
// based-on styles there; a copy reduced earlier in the walk is what a later
// record is compared with, exactly as if the table were reduced in place.
//
// The walk has two passes.  The first decides which records are exported,
// reduces them and turns their names into selector texts, so that every
// failure a style can cause (a malformed record) happens before any text
// exists.  The second hands each exported record's declarations
// straight to the CSS writer; nothing is kept per declaration.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/blocks.h"
#include "host/byte_io.h"
#include "platform/win32.h"

namespace cssfilter {

class ExportContext;

// Walks the StyleSection of the locked host block and writes one rule per
// exported style that has declarations, in record order, through
// context.appendText.  Nothing is written before the last record has been
// reduced and named.  Throws FilterError codes.
void exportStyles(ExportContext& context);

// A private copy of the records of one style table, in table order, made as
// the walk reaches them: a record not copied yet is still as the host stored
// it, so it is read from the host's block until then.
class StyleRecords {
 public:
  // The records at `spans` of `block` (each span must lie inside it).
  StyleRecords(Bytes block, const std::vector<host::RecordSpan>& spans);

  std::size_t count() const { return places_.size(); }
  // Record `index` (0-based) of the copy; copies it, and every record
  // before it, first when that has not been done yet.
  MutableBytes record(std::size_t index);
  // Record `index` as it is now: the copy, or the host's record.
  Bytes record(std::size_t index) const;

 private:
  struct Place {
    std::size_t host;  // offset in the host's block
    std::size_t copy;  // offset in bytes_
    std::size_t length;
  };
  Bytes block_;
  std::vector<std::uint8_t> bytes_;  // reserved in full: copying never moves it
  std::vector<Place> places_;
  std::size_t copied_ = 0;  // records 0 .. copied_ - 1 are in bytes_
};

// The name length is 10 and the name starts with "body" in any letter case.
bool isBodyStyle(Bytes record);

// Compares record `index` with its based-on record and resets the fields
// that the two share, clearing the matching character flag bits: every
// compared field of a character style (underline and strike-through only
// together, since one value states both), but only the size, face, weight
// and background colour of a paragraph style, whose other fields are written
// whatever their flags (so the text never states a value the style lacks).
// A line spacing of exactly 100 becomes 0 either way.  Does
// nothing when the based-on number is 1 or less or beyond the table, or when
// the base is named "body" in any letter case.  The base may be the record
// itself, an earlier (already reduced) or a later (still unreduced) record.
void reduceToBase(StyleRecords& records, std::size_t index);

// The selector texts of the exported styles, one after another in one
// buffer.
class SelectorTexts {
 public:
  struct Span {
    std::size_t offset;
    std::size_t length;
  };

  // Appends the selector text of `record`: the name's code units from
  // offset 274 up to, not including, the first zero unit (never beyond the
  // name length at offset 246), in the ANSI code page, with spaces replaced
  // by "_" and what a selector cannot carry escaped (appendSelectorText).
  // No name is refused; throws ConversionFailed when the code page
  // conversion fails.
  Span add(Bytes record);
  std::string_view text(Span span) const { return std::string_view(text_).substr(span.offset, span.length); }

 private:
  std::string text_;
  std::vector<WCHAR> units_;  // the name being converted
  std::string ansi_;          // the name in the code page
};

}  // namespace cssfilter
