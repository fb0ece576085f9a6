// What the import decides about each piece of a style sheet and each record,
// told to an observer as it happens.
//
// Before the parse, the decoding of UTF-16 text tells characterReplaced for
// each character the ANSI code page lacks.  The parse tells its part next
// (css/parse_observer.h); then, selector by selector in the order of the
// records, the observer sees
//
//   recordRefused
// or
//   recordStarted, longhandMerged..., fieldStored..., recordEnded
//
// An observer is attached to one import (ImportContext::diagnostics), never
// globally; QM_Import runs without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "css/parse_observer.h"
#include "css/vocabulary_ids.h"
#include "host/record_fields.h"

namespace cssfilter {

// The part of a record a field note is about.
struct RecordField {
  enum Kind : std::uint8_t { CharFlags, ParaFlags, SubRecord };
  Kind kind;
  // Flag bits (CharFlags, ParaFlags), or the sub-record's type.  A field of
  // the fixed part with no bits was decided but left out on purpose, its
  // flag bit clear (widows and orphans of 1: no widow control, not the
  // two-line default).
  std::uint32_t bits;
  // For a sub-record: its position among the record's sub-records.
  std::uint32_t index = 0;
  // The field: of the fixed part, a sub-record kind, or a part of a table
  // cell's CellExtension (in the display sub-record at `index`).
  host::RecordFieldId field = host::RecordFieldId::Length;
};

class ImportDiagnostics : public ParseObserver {
 public:
  // The UTF-16 text held `character`, which the ANSI code page lacks: the
  // byte at `offset` of the 8-bit text (the offsets the parse gives) holds
  // the code page's default character in its place (one byte, for a
  // character of two code units too).  So names and values
  // that differ in such characters alone become the same text.
  virtual void characterReplaced(std::size_t offset, char32_t character) {}
  // Selector `selector` makes record `record` (from 0, in block order), or
  // none.
  enum class NoRecord { Duplicate, UnusableName };
  virtual void recordStarted(std::uint32_t selector, std::uint32_t record) {}
  virtual void recordRefused(std::uint32_t selector, NoRecord why) {}
  // Each longhand merged into the record, in merge order (a later one of
  // the same property overrides an earlier one).
  virtual void longhandMerged(std::uint32_t index) {}
  // `field` was written from the merged values of `from` (none: a default
  // of the record).  A later note of the same field (and for a sub-record,
  // the same sub-record) replaces an earlier one: the field was written
  // again.
  virtual void fieldStored(const RecordField& field, std::span<const PropertyId> from,
                           ValueChange change) {}
  virtual void recordEnded() {}

 protected:
  ~ImportDiagnostics() = default;
};

}  // namespace cssfilter
