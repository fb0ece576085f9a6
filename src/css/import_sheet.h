// The import's style sheet: a compact form of the rules that the import
// needs and nothing else.
//
// Every longhand of the sheet lives in one array as (property id, value
// span) with its value bytes in one text arena; a rule is a range of that
// array.  Each selector text is interned once, when its rule is added: the
// id it gets serves the merge, the duplicate test and the record name.  Ids
// are given in the order in which texts first appear, which is the order in
// which the import produces its records.  Building and freeing the sheet are
// a few large allocations, whatever the number of rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "css/declaration_parser.h"
#include "css/parse_observer.h"
#include "css/selector_parser.h"
#include "css/vocabulary_ids.h"
#include "platform/large_pages.h"

namespace cssfilter {

using SelectorId = std::uint32_t;

class ImportSheet final : public LonghandSink {
 public:
  ImportSheet() = default;
  ImportSheet(const ImportSheet&) = delete;
  ImportSheet& operator=(const ImportSheet&) = delete;

  // Parses NUL-terminated 8-bit text: each prelude and the block after it
  // become one rule when both are non-empty (preludes without a block,
  // blocks without a prelude, at-rule blocks and empty bodies add nothing);
  // malformed CSS never fails, it is dropped.  -1 for an empty text (the
  // sheet stays as it was), else 0.  `diagnostics`, when
  // given, is told what becomes of every piece of the text.
  int parse(const char* text, ParseObserver* diagnostics = nullptr);

  // Rules kept, selector-less ones included (a prelude of commas only).
  std::size_t ruleCount() const { return rules_.size(); }
  std::size_t selectorCount() const { return selectors_.size(); }
  std::string_view selectorName(SelectorId id) const;
  // Whether some selector text holds a byte 0x80-0xFF.
  bool hasHighBytes() const { return highBytes_; }

  // Calls visit(PropertyId, std::string_view value) for every longhand of
  // every rule that names selector `id`, in rule order and within a rule in
  // source order.
  template <class Visit>
  void forEachLonghand(SelectorId id, Visit&& visit) const;
  // The same, calling visit(PropertyId, std::string_view value, index) with
  // the longhand's number in the sheet (as longhandKept told it).
  template <class Visit>
  void forEachNumberedLonghand(SelectorId id, Visit&& visit) const;

  // The parser's hooks, one rule at a time: the prelude, then the body, then
  // the end of the block, which keeps the rule when both were non-empty.
  void beginPrelude(std::string_view prelude);
  void addBody(std::string_view body);
  void endBlock();

  // LonghandSink: one longhand of the rule being read.
  void add(PropertyId id, std::string_view value) override;

 private:
  struct Longhand {
    std::uint32_t offset;  // in values_
    std::uint32_t length;
    PropertyId id;
  };
  struct RuleSpan {
    std::uint32_t first;  // in longhands_
    std::uint32_t count;
  };
  struct Naming {  // one rule that names a selector
    std::uint32_t rule;
    std::uint32_t next;  // the next Naming of the same selector, or kNone
  };
  struct SelectorEntry {
    std::uint32_t offset;  // in names_
    std::uint32_t length;
    std::uint32_t firstNaming;
    std::uint32_t lastNaming;
    std::size_t hash;
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  static constexpr std::uint64_t kSlotIdMask = 0xFFFFFFFFu;
  static constexpr std::uint64_t slotTag(std::size_t hash) {
    return (static_cast<std::uint64_t>(hash) >> 32) << 32;
  }

  SelectorId intern(std::string_view name);
  void grow();
  void addNaming(SelectorId id, std::uint32_t rule);

  // The arrays that grow with the text.
  platform::LargeVector<Longhand> longhands_;
  platform::LargeString values_;
  platform::LargeVector<RuleSpan> rules_;
  platform::LargeVector<Naming> namings_;
  platform::LargeVector<SelectorEntry> selectors_;
  platform::LargeString names_;
  // Open addressing: each slot holds id + 1 (0 when free) in its low half and
  // the high half of the text's hash in its high half, so that a probe that
  // meets another text seldom has to look at its entry.
  platform::LargeVector<std::uint64_t> slots_;
  bool highBytes_ = false;

  // The rule being read.
  std::string pendingNames_;               // its selector texts, one after another
  std::vector<std::uint32_t> pendingEnds_;  // where each of them ends
  bool hasPrelude_ = false;
  bool hasBody_ = false;
  SelectorScratch scratch_;
  TokenSourceMap sourceMap_;  // only while diagnostics are given
};

template <class Visit>
void ImportSheet::forEachNumberedLonghand(SelectorId id, Visit&& visit) const {
  for (std::uint32_t n = selectors_[id].firstNaming; n != kNone; n = namings_[n].next) {
    const RuleSpan& rule = rules_[namings_[n].rule];
    for (std::uint32_t i = rule.first; i < rule.first + rule.count; ++i) {
      const Longhand& longhand = longhands_[i];
      visit(longhand.id, std::string_view(values_.data() + longhand.offset, longhand.length), i);
    }
  }
}

template <class Visit>
void ImportSheet::forEachLonghand(SelectorId id, Visit&& visit) const {
  forEachNumberedLonghand(id, [&](PropertyId property, std::string_view value, std::uint32_t) {
    visit(property, value);
  });
}

// The merged style of one selector: for each property the value of its last
// declaration over all the rules naming the selector.  Reused from record to
// record; clear() costs only the properties that were set.
class MergedStyle {
 public:
  void clear() {
    for (PropertyId id : set_) present_[static_cast<std::size_t>(id)] = false;
    set_.clear();
  }
  void assign(PropertyId id, std::string_view value) {
    const auto slot = static_cast<std::size_t>(id);
    if (slot >= kSlots) return;
    values_[slot] = value;
    if (!present_[slot]) {
      present_[slot] = true;
      set_.push_back(id);
    }
  }
  bool empty() const { return set_.empty(); }
  bool has(PropertyId id) const {
    const auto slot = static_cast<std::size_t>(id);
    return slot < kSlots && present_[slot];
  }
  // The value of `id`, or the empty text.
  std::string_view value(PropertyId id) const {
    return has(id) ? values_[static_cast<std::size_t>(id)] : std::string_view();
  }

 private:
  static constexpr std::size_t kSlots = kPropertyCount + 1;
  std::array<std::string_view, kSlots> values_{};
  std::array<bool, kSlots> present_{};
  std::vector<PropertyId> set_;
};

}  // namespace cssfilter
