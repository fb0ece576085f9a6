// The import's style sheet: a compact form of the rules that the import
// needs and nothing else.
//
// Every longhand of the sheet lives in one array as (property id, value
// span) with its value bytes in one text arena; a rule is a range of that
// array.  The same array holds the rule's custom properties and the
// declarations kept as written to be resolved record by record
// (css/sheet_resolver.h); a rule without them is marked so, and the merge
// of a selector whose rules have none walks the longhands alone.  Each selector text is interned once, when its rule is added: the
// id it gets serves the merge, the duplicate test and the record name.  Ids
// are given in the order in which texts first appear, which is the order in
// which the import produces its records.  Building and freeing the sheet are
// a few large allocations, whatever the number of rules.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

  // The bytes of the texts parsed so far.
  std::size_t textLength() const { return textLength_; }
  // Rules kept, selector-less ones included (a prelude of commas only).
  std::size_t ruleCount() const { return rules_.size(); }
  std::size_t selectorCount() const { return selectors_.size(); }
  std::string_view selectorName(SelectorId id) const;
  // Whether some selector text holds a byte 0x80-0xFF.
  bool hasHighBytes() const { return highBytes_; }

  // Calls visit(PropertyId, std::string_view value) for every longhand of
  // every rule that names selector `id`, in rule order and within a rule in
  // source order.  Custom properties and deferred declarations are not
  // longhands: a selector whose rules hold them (needsResolving) is merged
  // through a SheetResolver.
  template <class Visit>
  void forEachLonghand(SelectorId id, Visit&& visit) const;
  // The same, calling visit(PropertyId, std::string_view value, index) with
  // the longhand's number in the sheet (as longhandKept told it).
  template <class Visit>
  void forEachNumberedLonghand(SelectorId id, Visit&& visit) const;

  // One entry of a rule: a checked longhand, a custom property (its name
  // and value), or a declaration kept as written (its declared property,
  // which may be a shorthand, and value).  `index` numbers entries over the
  // whole sheet, as the observer was told.
  enum class EntryKind : std::uint8_t { Longhand, Custom, Deferred };
  struct Entry {
    EntryKind kind;
    PropertyId id;           // 0 for a custom property
    std::string_view name;   // a custom property's name
    std::string_view value;
    std::uint32_t index;
  };
  // Calls visit(const Entry&) for every entry of every rule that names
  // selector `id`, in the order of forEachLonghand.
  template <class Visit>
  void forEachEntry(SelectorId id, Visit&& visit) const;
  // Whether a rule that names `id` holds a custom property or a deferred
  // declaration; a custom property.
  bool needsResolving(SelectorId id) const;
  bool declaresCustom(SelectorId id) const;
  // Entries in the sheet: the first number free for longhands that are made
  // later, record by record.
  std::uint32_t entryCount() const { return static_cast<std::uint32_t>(longhands_.size()); }
  // The selector of the text `name`, if a rule names it.
  std::optional<SelectorId> findSelector(std::string_view name) const;
  // The selectors that stand for the root element, in id order: ":root"
  // and "html" (in any letter case); with `conditional`, those of one
  // compound that begin with them and add conditions (":root:not(.x)",
  // "html[lang]").
  std::vector<SelectorId> rootSelectors(bool conditional = false) const;
  // Calls visit(const Entry&) for the entries of all rules that name any of
  // `selectors`, in rule order (a rule naming several of them once).
  template <class Visit>
  void forEachEntryOf(const std::vector<SelectorId>& selectors, Visit&& visit) const;

  // The parser's hooks, one rule at a time: the prelude, then the body, then
  // the end of the block, which keeps the rule when both were non-empty.
  void beginPrelude(std::string_view prelude);
  void addBody(std::string_view body);
  void endBlock();

  // LonghandSink: one longhand of the rule being read, a custom property,
  // a declaration to resolve record by record.
  void add(PropertyId id, std::string_view value) override;
  void addCustom(std::string_view name, std::string_view value) override;
  void addDeferred(PropertyId id, std::string_view value) override;

 private:
  // `tag` tells the kinds apart: kLonghand, kDeferred, or for a custom
  // property the length of its name, which the value follows in values_.
  struct Longhand {
    std::uint32_t offset;  // in values_
    std::uint32_t length;  // of the value (after the name, for a custom property)
    PropertyId id;
    std::uint16_t tag;
  };
  static constexpr std::uint16_t kLonghand = 0;
  static constexpr std::uint16_t kDeferred = 0xFFFF;
  static constexpr std::size_t kMaxCustomName = kDeferred - 1;
  struct RuleSpan {
    std::uint32_t first;  // in longhands_
    std::uint32_t count;
    bool resolvable;      // holds a custom property or a deferred declaration
    bool custom;          // holds a custom property
  };
  Entry entryAt(std::uint32_t index) const;
  void keep(PropertyId id, std::uint16_t tag, std::string_view name, std::string_view value);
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
  std::size_t textLength_ = 0;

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
      if (longhand.tag != kLonghand) continue;
      visit(longhand.id, std::string_view(values_.data() + longhand.offset, longhand.length), i);
    }
  }
}

template <class Visit>
void ImportSheet::forEachEntry(SelectorId id, Visit&& visit) const {
  for (std::uint32_t n = selectors_[id].firstNaming; n != kNone; n = namings_[n].next) {
    const RuleSpan& rule = rules_[namings_[n].rule];
    for (std::uint32_t i = rule.first; i < rule.first + rule.count; ++i) visit(entryAt(i));
  }
}

template <class Visit>
void ImportSheet::forEachEntryOf(const std::vector<SelectorId>& selectors, Visit&& visit) const {
  // The rules of each selector come in rule order; merge the lists.
  std::vector<std::uint32_t> next;
  for (const SelectorId id : selectors) next.push_back(selectors_[id].firstNaming);
  std::uint32_t lastRule = kNone;
  while (true) {
    std::size_t pick = next.size();
    for (std::size_t k = 0; k < next.size(); ++k) {
      if (next[k] == kNone) continue;
      if (pick == next.size() || namings_[next[k]].rule < namings_[next[pick]].rule) pick = k;
    }
    if (pick == next.size()) return;
    const std::uint32_t ruleIndex = namings_[next[pick]].rule;
    next[pick] = namings_[next[pick]].next;
    if (ruleIndex == lastRule) continue;
    lastRule = ruleIndex;
    const RuleSpan& rule = rules_[ruleIndex];
    for (std::uint32_t i = rule.first; i < rule.first + rule.count; ++i) visit(entryAt(i));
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
