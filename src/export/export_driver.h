// The body of the export: host style records -> rules -> CSS text.
//
// The driver never writes to the host's block.  It reduces private copies
// of the records against their based-on styles; a copy reduced earlier in the
// walk is what a later record is compared with, exactly as if the table were
// reduced in place.  Only the copies that a later record is compared with
// are kept: the others are reduced one at a time in one small buffer, so
// that a record is read, reduced and written while its bytes are in the
// cache.
//
// The walk has two passes.  The first decides which records are exported,
// turns their names into selector texts and finds the records that later
// ones are reduced against, so that every failure a style can cause (a
// malformed record, a name the code page cannot hold, no memory for the
// copies) happens before any text exists.  The second reduces each exported
// record at its own step, in table order, and hands its declarations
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

// The records of one style table as the walk reduces them, in table order,
// without writing to the host's block.  The record being reduced is a
// private copy (reused from record to record); a record that a later record
// is reduced against keeps its reduced copy for the rest of the walk.  Every
// other record is read from the host's block: one the walk has not reduced
// yet is still as the host stored it, and one that no later record names
// as its base is never read again once its rule is written.
class StyleRecords {
 public:
  // The records at `spans` of `block` (each span must lie inside it).
  StyleRecords(Bytes block, const std::vector<host::RecordSpan>& spans);

  std::size_t count() const { return places_.size(); }
  // Record `index` (0-based) as it is now: its reduced copy, or the host's
  // record.
  Bytes record(std::size_t index) const;
  // Marks record `index` as the base of a later record: its reduced copy is
  // kept once it has been made.
  void keep(std::size_t index) { places_.at(index).kept = true; }
  // A fresh copy of record `index` to reduce, which stays valid until the
  // next call and which record(index) returns from then on when the record
  // is kept.  Each record is taken at most once, in table order, and only
  // after reserveCopies().
  MutableBytes take(std::size_t index);
  // Makes room for the copies of every record marked so far, and for the
  // longest of `longest` bytes, so that take() never allocates.  Throws
  // std::bad_alloc.
  void reserveCopies(std::size_t longest);

 private:
  static constexpr std::size_t kNoCopy = SIZE_MAX;
  struct Place {
    std::size_t host;  // offset in the host's block
    std::size_t length;
    std::size_t copy = kNoCopy;  // offset in kept_, once taken and kept
    bool kept = false;
  };
  Bytes block_;
  std::vector<Place> places_;
  std::vector<std::uint8_t> kept_;     // the kept reduced copies
  std::vector<std::uint8_t> scratch_;  // the copy being reduced, when not kept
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
// itself, an earlier (already reduced) or a later (still unreduced) record;
// an earlier one must have been marked with records.keep() before it was
// taken.  Returns the reduced copy (valid until the next reduction).
MutableBytes reduceToBase(StyleRecords& records, std::size_t index);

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
