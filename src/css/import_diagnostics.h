// What the import decides about each piece of a style sheet, told to an
// observer as it happens.
//
// The import runs without one: every place that would tell something tests
// a null pointer first and does nothing more.  An observer is attached to
// one import (ImportSheet::parse and ImportContext::diagnostics), never
// globally, and sees, in this order: the text, then for each rule the
// prelude, the selector names, the body and each declaration with what
// became of its longhands; then, record by record, the longhands merged for
// the record and every field the mapping wrote, with the declaration that
// gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "css/vocabulary_ids.h"

namespace cssfilter {

// Where the bytes of a token came from: the token is made of pieces of the
// text, each starting at a token offset and a text offset.
class TokenSourceMap {
 public:
  void clear() { pieces_.clear(); }
  void add(std::size_t tokenOffset, std::size_t textOffset) {
    pieces_.emplace_back(tokenOffset, textOffset);
  }
  // The text offset of token byte `tokenOffset`.
  std::size_t textOffset(std::size_t tokenOffset) const;

 private:
  std::vector<std::pair<std::size_t, std::size_t>> pieces_;
};

// Text the scanner passes over without making a rule of it.
enum class PassedOver {
  StrayText,         // a prelude ended by ";" outside an at-rule
  AtRuleStatement,   // "@import ...;" and the like
  AtRuleBlock,       // an at-rule with its block, nested rules and all
  UnfinishedPrelude, // a prelude that the end of the text cut short
  BodyWithoutSelector,
  EmptyBody,         // a rule whose block holds nothing
};

// How the mapping changed a value on its way into a field.
enum class ValueChange {
  None,
  Clamped,          // outside the field's range
  Rounded,          // a fraction of the field's unit, or a weight to 400/700
  Truncated,        // a face name longer than the field
  FirstFamilyKept,  // a list of families
  GenericMapped,    // a generic family became a face
};

// The part of a record a field note is about.
struct RecordField {
  enum Kind : std::uint8_t { CharFlags, ParaFlags, SubRecord } kind;
  // Flag bits, or the sub-record's type.
  std::uint32_t bits;
  // For a sub-record: its position among the record's sub-records.
  std::uint32_t index = 0;
};

class ImportDiagnostics {
 public:
  // ---- Parse -------------------------------------------------------------
  // The 8-bit text that every offset below counts in.
  virtual void textStarted(std::string_view text) {}
  virtual void passedOver(PassedOver what, std::size_t begin, std::size_t end) {}
  // A style rule's prelude, starting at text offset `offset`; then the name
  // of each of its selectors, in order.
  virtual void ruleStarted(std::string_view prelude, std::size_t offset) {}
  virtual void selectorNamed(std::string_view name) {}
  // The rule's body; `map` places its bytes in the text until ruleEnded.
  virtual void bodyStarted(std::string_view body, const TokenSourceMap& map) {}
  // `kept`: the rule joined the sheet (it had selectors and a body).
  virtual void ruleEnded(bool kept) {}

  // A declaration as cut from the body: name and value as the cutting kept
  // them, the body offset of its first byte, and whether bytes of the value
  // were left out.
  virtual void declarationCut(std::string_view name, std::string_view value,
                              std::size_t bodyOffset, bool bytesRemoved) {}
  virtual void unknownProperty() {}
  // A longhand the value check refused.
  virtual void valueRefused(PropertyId id, std::string_view value) {}
  // A word of a shorthand that no part took, or a part list of the wrong size.
  virtual void shorthandPartDropped(std::string_view part) {}
  // The parse itself changed what the declaration says (a list of families
  // cut to its first).
  virtual void valueChanged(ValueChange change) {}
  // A longhand kept as longhand number `index` of the sheet.
  virtual void longhandKept(PropertyId id, std::string_view value, std::uint32_t index) {}

  // ---- Records -------------------------------------------------------------
  // Selector `id` (in order of first appearance) makes a record, or none.
  enum class NoRecord { Duplicate, UnusableName };
  virtual void recordStarted(std::uint32_t selector, std::uint32_t record) {}
  virtual void recordRefused(std::uint32_t selector, NoRecord why) {}
  // Each longhand merged into the record, in merge order (a later one of
  // the same property overrides an earlier one).
  virtual void longhandMerged(std::uint32_t index) {}
  // A field written from property `id` (0: a default of the record), with
  // its value in words.
  virtual void fieldStored(PropertyId id, const RecordField& field, std::string_view name,
                           std::string_view value, ValueChange change) {}
  virtual void recordEnded() {}

 protected:
  ~ImportDiagnostics() = default;
};

}  // namespace cssfilter
