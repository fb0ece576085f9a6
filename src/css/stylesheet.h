// The in-memory style sheet: rules of selectors and declarations, merged per
// selector text on demand.
//
// Ownership: a Stylesheet owns its rules and its cache of merged styles; a
// Rule owns its selectors and declarations.  Destruction order is fixed:
// rules from the last to the first (each destroying its declarations from the
// last to the first, then its selectors from the last to the first), then the
// cache entries, then the containers.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "css/vocabulary_ids.h"

namespace cssfilter {

// A growable array of owned pointers whose elements are destroyed from the
// last to the first.
template <class T>
class OwningList {
 public:
  OwningList() = default;
  OwningList(OwningList&&) noexcept = default;
  OwningList& operator=(OwningList&& other) noexcept {
    if (this != &other) {
      clear();
      items_ = std::move(other.items_);
    }
    return *this;
  }
  ~OwningList() { clear(); }

  void push_back(std::unique_ptr<T> item) { items_.push_back(std::move(item)); }
  void clear() {
    while (!items_.empty()) items_.pop_back();
  }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* operator[](std::size_t i) const { return items_[i].get(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  // Hands every element over, in order, leaving this list empty.
  std::vector<std::unique_ptr<T>> release() { return std::exchange(items_, {}); }

 private:
  std::vector<std::unique_ptr<T>> items_;
};

// ---- Selectors -------------------------------------------------------------

class Selector {
 public:
  virtual ~Selector();
  // The selector's full text.
  virtual const std::string& name() const = 0;
  // True when `other` is present and its name() has the same bytes as ours.
  virtual bool equals(const Selector* other) const = 0;
  virtual int kind() const;  // 0
};

class SimpleSelector : public Selector {
 public:
  explicit SimpleSelector(std::string element);
  ~SimpleSelector() override;
  const std::string& name() const override;  // element
  bool equals(const Selector* other) const override;
  int kind() const override;  // 1
  const std::string& element() const { return element_; }

 protected:
  std::string element_;
};

class WildcardSelector : public SimpleSelector {
 public:
  WildcardSelector();  // element "*"
  ~WildcardSelector() override;
  const std::string& name() const override;
  bool equals(const Selector* other) const override;
  int kind() const override;  // 2
};

class DotSelector : public SimpleSelector {
 public:
  DotSelector(std::string element, std::string className);
  ~DotSelector() override;
  const std::string& name() const override;  // element + "." + className
  bool equals(const Selector* other) const override;
  int kind() const override;  // 3
  const std::string& className() const { return className_; }

 private:
  std::string className_;
  std::string fullName_;
};

class HashSelector : public SimpleSelector {
 public:
  HashSelector(std::string element, std::string idName);
  ~HashSelector() override;
  const std::string& name() const override;  // element + "#" + idName
  bool equals(const Selector* other) const override;
  int kind() const override;  // 4
  const std::string& idName() const { return idName_; }

 private:
  std::string idName_;
  std::string fullName_;
};

// ---- Declarations ----------------------------------------------------------

class Declaration {
 public:
  Declaration(PropertyId id, std::string value);
  virtual ~Declaration();
  // Same propertyId and byte-for-byte equal values.
  virtual bool equals(const Declaration& other) const;
  // value() equals `text` ignoring the case of ASCII letters.
  virtual bool valueEquals(const char* text) const;

  PropertyId& propertyId() { return propertyId_; }
  const PropertyId& propertyId() const { return propertyId_; }
  std::string& value() { return value_; }
  const std::string& value() const { return value_; }
  void set(PropertyId id, std::string value);
  std::pair<PropertyId, std::string> toPair() const;

 private:
  PropertyId propertyId_;
  std::string value_;
};

// "color" and "background-color".
class ColorDecl : public Declaration {
 public:
  using Declaration::Declaration;
  ~ColorDecl() override;
};

// "display".
class DisplayDecl : public Declaration {
 public:
  using Declaration::Declaration;
  ~DisplayDecl() override;
};

// Where the declaration parser and the shorthand handlers put the longhands
// they keep: a property and its checked value, trimmed, as written (outer
// quotes still on).
class ImportDiagnostics;

class LonghandSink {
 public:
  virtual void add(PropertyId id, std::string_view value) = 0;

  // Told what becomes of each declaration and longhand, when set.
  ImportDiagnostics* diagnostics = nullptr;

 protected:
  ~LonghandSink() = default;
};

// One pair of outer quotes (either kind, not necessarily matching) taken
// off; a lone quote is both the first and the last character.
std::string_view withoutOuterQuotes(std::string_view value);

class SelectorList : public OwningList<Selector> {};
class DeclarationList final : public OwningList<Declaration>, public LonghandSink {
 public:
  // Appends the Declaration that StyleFactory::createDeclaration makes.
  void add(PropertyId id, std::string_view value) override;
};

// Declarations borrowed from rules (collectDeclarations); not owned.
using DeclarationRefs = std::vector<const Declaration*>;

// ---- Rules and the style sheet ----------------------------------------------

class Rule {
 public:
  Rule() = default;
  Rule(SelectorList selectors, DeclarationList declarations);

  SelectorList& selectors() { return selectors_; }
  const SelectorList& selectors() const { return selectors_; }
  DeclarationList& declarations() { return declarations_; }
  const DeclarationList& declarations() const { return declarations_; }

  // True as soon as one of our selectors (absent entries skipped), in order,
  // equals the probe; false for an absent probe.
  bool matches(const Selector* probe) const;

 private:
  // Declared in this order so that the declarations are destroyed first.
  SelectorList selectors_;
  DeclarationList declarations_;
};

// The merged style of one selector text.
class SelectorStyle {
 public:
  explicit SelectorStyle(std::string name) : name(std::move(name)) {}

  // A copy of the value stored for `id`, or the empty text.
  std::string getValue(PropertyId id) const;
  // A new plain Declaration: (id, value) when `id` has an entry, else (0, "").
  std::unique_ptr<Declaration> getDeclaration(PropertyId id) const;

  std::string name;
  std::map<PropertyId, std::string> values;
};

class Stylesheet {
 public:
  Stylesheet();
  virtual ~Stylesheet();
  Stylesheet(const Stylesheet&) = delete;
  Stylesheet& operator=(const Stylesheet&) = delete;

  // Appends the rule and takes ownership; an absent rule is ignored.  The
  // rule's selectors are indexed now, so they must be complete when it is
  // added (declarations may still be appended later).
  void addRule(std::unique_ptr<Rule> rule);
  const std::vector<std::unique_ptr<Rule>>& rules() const { return rules_; }

  // The declarations of every rule that names `text`, in rule order and
  // within each rule in source order.
  DeclarationRefs collectDeclarations(std::string_view text) const;

  // The merged style of `text`: later declarations override earlier ones,
  // within and across rules.  Computed once per text and cached; the entry
  // lives as long as the style sheet.
  const SelectorStyle& styleFor(std::string_view text);

 private:
  // Indexes, in rule order, of the rules that name a selector text; kept in
  // step with addRule so that merging never scans all rules.
  const std::vector<std::size_t>* rulesNaming(std::string_view text) const;

  std::vector<std::unique_ptr<Rule>> rules_;
  std::map<std::string, std::unique_ptr<SelectorStyle>, std::less<>> cache_;
  std::unordered_map<std::string, std::vector<std::size_t>> index_;
};

// ---- The factory -------------------------------------------------------------

// Stateless; every model object is created through instance().
class StyleFactory {
 public:
  static StyleFactory& instance();

  std::unique_ptr<SimpleSelector> createSimpleSelector(std::optional<std::string_view> element);
  std::unique_ptr<WildcardSelector> createWildcardSelector();
  std::unique_ptr<DotSelector> createDotSelector(std::string_view element, std::string_view className);
  std::unique_ptr<HashSelector> createHashSelector(std::string_view element, std::string_view idName);
  std::unique_ptr<SelectorList> createSelectorList();
  std::unique_ptr<DeclarationList> createDeclarationList();

  // When both lists are present the rule takes over their elements and both
  // list objects are freed (the pointers are reset).  When either is absent
  // the rule is empty and neither argument is touched.
  std::unique_ptr<Rule> createRule(std::unique_ptr<SelectorList>& selectors,
                                   std::unique_ptr<DeclarationList>& declarations);

  // Strips one pair of outer quotes (either kind, not necessarily matching)
  // and picks ColorDecl, DisplayDecl or Declaration by id.  Null for an
  // absent value.
  std::unique_ptr<Declaration> createDeclaration(PropertyId id, std::optional<std::string_view> value);

 private:
  StyleFactory() = default;
};

}  // namespace cssfilter
