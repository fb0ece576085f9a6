// The reference that the import's compact sheet is held to: the rules of a
// text exactly as the shipped parse path cuts them (scanner, selector
// splitting, declaration parser), kept in order with nothing interned, and a
// merge of them into a map per selector text, the declarations kept as
// written resolved in the scopes of the selector and the root by a plain
// walk over the rules (no interning, no memo).  A compact text form of both,
// for tables of {CSS text -> expected dump}: each rule prints as its
// selector names joined by "," and its entries in braces joined by ";":
// longhands as name:value, custom properties as --name:value, declarations
// kept as written as ?name:value, e.g. "h1,h2{color:red;?margin-top:1em}";
// rules follow each other without a separator.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "css/declaration_parser.h"
#include "css/selector_parser.h"
#include "css/vocabulary_ids.h"

namespace cssfilter::testing {

using Longhands = std::vector<std::pair<PropertyId, std::string>>;

// One entry of a rule, as LonghandSink hands it over.
struct ReferenceEntry {
  enum Kind { Longhand, Custom, Deferred } kind;
  PropertyId id;  // 0 for a custom property
  std::string name;
  std::string value;
};

// Every longhand handed to it, in order, and every entry.
class LonghandList final : public LonghandSink {
 public:
  void add(PropertyId id, std::string_view value) override {
    longhands.emplace_back(id, value);
    entries.push_back({ReferenceEntry::Longhand, id, {}, std::string(value)});
  }
  void addCustom(std::string_view name, std::string_view value) override {
    entries.push_back({ReferenceEntry::Custom, 0, std::string(name), std::string(value)});
  }
  void addDeferred(PropertyId id, std::string_view value) override {
    entries.push_back({ReferenceEntry::Deferred, id, {}, std::string(value)});
  }
  Longhands longhands;
  std::vector<ReferenceEntry> entries;
};

struct ReferenceRule {
  std::vector<std::string> selectors;  // as named, a text listed twice twice
  std::vector<ReferenceEntry> entries;
};

// A selector text's merged style: for each property the value of its last
// longhand over the rules that name the text.
using MergedValues = std::map<PropertyId, std::string>;

class ReferenceSheet {
 public:
  // -1 for an empty text (nothing is added), else 0.
  int parse(const char* text);

  const std::vector<ReferenceRule>& rules() const { return rules_; }
  // Rules in order into a map per selector text.
  std::map<std::string, MergedValues> merged() const;

  // The parser's hooks.
  void beginPrelude(std::string_view prelude);
  void addBody(std::string_view body);
  void endBlock();

 private:
  std::vector<ReferenceRule> rules_;
  ReferenceRule pending_;
  bool hasPrelude_ = false;
  bool hasBody_ = false;
  SelectorScratch scratch_;
};

std::string dumpLonghands(const Longhands& longhands);
std::string dumpEntries(const std::vector<ReferenceEntry>& entries);
std::string dumpRules(const ReferenceSheet& sheet);

// Parses `css` into a fresh sheet and dumps its rules; "-1" when the parse
// reports an empty text.
std::string parseToDump(std::string_view css);

// The longhands that one block body yields, e.g. "margin:1px" ->
// "margin-top:1px;margin-bottom:1px;margin-right:1px;margin-left:1px";
// "(none)" for an empty body.
std::string declarationsOf(std::string_view body);

}  // namespace cssfilter::testing
