// What the parse makes of each piece of a style sheet, told to an observer
// as it happens.
//
// The parse runs without one: every place that would tell something tests
// a null pointer first and does nothing more.  An observer is attached to
// one parse (ImportSheet::parse), never globally, and sees, in this order:
//
//   textStarted
//   for each piece of the text, in source order:
//     passedOver                       (an at-rule, stray text, ...)
//   or
//     atRuleBlockEntered, its pieces, atRuleBlockLeft
//   or
//     ruleStarted, selectorNamed...,
//     [bodyStarted, then per declaration: declarationCut, then what became
//      of it (emptyValue, unclosedString, unknownProperty, customPropertyKept,
//      declarationDeferred, valueResolved, valueUnresolved, valueRefused,
//      shorthandPartDropped, valueChanged, longhandKept, in the order they
//      happen)],
//     selectorAdded... (when the rule is kept), ruleEnded
//
// The import goes on to tell what becomes of the records
// (import/import_diagnostics.h).  Offsets count bytes of the 8-bit text that
// textStarted gives (the ANSI text the import parses, after any UTF-16
// conversion).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "css/value_resolver.h"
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
  StrayText,            // a prelude ended by ";" outside an at-rule
  AtRuleStatement,      // "@import ...;" and the like
  AtRuleBlock,          // an at-rule with its block, nested rules and all
                        // (unless its rules are read: atRuleBlockEntered)
  UnfinishedPrelude,    // a prelude that the end of the text cut short
  BodyWithoutSelector,  // a block with no prelude before it
};

// How the parse or the mapping changed a value on its way into a field.
enum class ValueChange {
  None,
  Clamped,          // outside the field's range
  Rounded,          // a fraction of the field's unit, or a weight to 400/700
  Truncated,        // a face name longer than the field
  FirstFamilyKept,  // a list of families
  GenericMapped,    // a generic family became a face
};

class ParseObserver {
 public:
  // The 8-bit text that every offset counts in.
  virtual void textStarted(std::string_view text) {}
  // Text [begin, end) that makes no rule.
  virtual void passedOver(PassedOver what, std::size_t begin, std::size_t end) {}
  // An at-rule block whose rules are read as the sheet's own: its prelude
  // is [begin, open) (`open` is its "{"); the rules in it follow, then
  // atRuleBlockLeft at the end of its "}" (never, when the text ends first).
  virtual void atRuleBlockEntered(std::size_t begin, std::size_t open) {}
  virtual void atRuleBlockLeft(std::size_t end) {}
  // A style rule's prelude, starting at text offset `offset`; then the name
  // of each of its selectors, in order, with the text [begin, end) of its
  // piece of the prelude (blanks and all; comments in it count too).
  virtual void ruleStarted(std::string_view prelude, std::size_t offset) {}
  virtual void selectorNamed(std::string_view name, std::size_t begin, std::size_t end) {}
  // The rule's body; `map` places its bytes in the text until ruleEnded.
  virtual void bodyStarted(std::string_view body, const TokenSourceMap& map) {}
  // A declaration as cut from the body: name and value as the cutting kept
  // them, the body offsets of its first byte and of the byte that ends it
  // (its ";", or the body's end), and whether bytes of the value were left
  // out.
  virtual void declarationCut(std::string_view name, std::string_view value,
                              std::size_t bodyBegin, std::size_t bodyEnd, bool bytesRemoved) {}
  virtual void unknownProperty() {}
  // The declaration just cut has no value (a name with no ":", or nothing
  // after it); nothing is dispatched.
  virtual void emptyValue() {}
  // The declaration just cut holds a string that a line break ended before
  // its closing quote; CSS drops such a declaration, and nothing is
  // dispatched (its value is given as empty).
  virtual void unclosedString() {}
  // The resolving step gave longhand `id` the value `to` for `from`, its
  // value as the declaration or the shorthand gave it.
  virtual void valueResolved(PropertyId id, std::string_view from, std::string_view to) {}
  // The resolving step dropped longhand `id`, whose value was `value` (or a
  // declaration of `id`, a shorthand too, whose var() failed on the custom
  // property `variable`).
  virtual void valueUnresolved(PropertyId id, std::string_view value, Unresolved why,
                               std::string_view variable) {}
  // var(`name`) of the value being resolved was replaced by `text`, the
  // value of the custom property of sheet entry `entry` (kNoEntry: its
  // fallback).
  virtual void variableSubstituted(std::string_view name, std::uint32_t entry,
                                   std::string_view text) {}
  // A custom property kept as sheet entry `index`; a declaration kept as
  // written as entry `index`, to be resolved record by record (the record's
  // deferredStarted tells what becomes of it there).
  virtual void customPropertyKept(std::string_view name, std::uint32_t index) {}
  virtual void declarationDeferred(PropertyId id, std::uint32_t index) {}
  // While a record is merged: deferred entry `index` is resolved for it; the
  // events of its resolution follow (valueResolved, longhandKept with
  // numbers from the sheet's entry count on, ...), then deferredEnded.
  virtual void deferredStarted(std::uint32_t index) {}
  virtual void deferredEnded() {}
  // A longhand the value check refused.
  virtual void valueRefused(PropertyId id, std::string_view value) {}
  // A word of a shorthand that no part took, or a part list of the wrong size.
  virtual void shorthandPartDropped(std::string_view part) {}
  // The parse itself changed what the declaration says (a list of families
  // cut to its first).
  virtual void valueChanged(ValueChange change) {}
  // A longhand kept as longhand number `index` of the sheet.
  virtual void longhandKept(PropertyId id, std::string_view value, std::uint32_t index) {}
  // A selector of the rule being ended, as the sheet knows it: `id` is its
  // number in order of first appearance (the order of the records).
  virtual void selectorAdded(std::uint32_t id) {}
  // `kept`: the rule joined the sheet (it had a prelude and a body).
  virtual void ruleEnded(bool kept) {}

 protected:
  ~ParseObserver() = default;
};

}  // namespace cssfilter
