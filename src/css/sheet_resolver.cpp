#include "css/sheet_resolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "css/properties.h"
#include "css/property_dispatch.h"
#include "css/selector_parser.h"
#include "css/value_resolver.h"
#include "values/length.h"
#include "values/length_math.h"

namespace cssfilter {
namespace {

// The size of 16px, the initial font size.
constexpr double kInitialFontPoints = 12;

// Fixed sizes for rem and em.
class FixedSizes final : public FontSizes {
 public:
  explicit FixedSizes(double points) : points_(points) {}
  double remPoints() override { return points_; }
  double emPoints() override { return points_; }

 private:
  double points_;
};

}  // namespace

// The hash of a custom property's name, worked out once for a lookup along
// a whole chain of scopes: eight bytes at a time.
std::uint64_t nameHash(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = name.size() * kMultiplier;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, sizeof word);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t k = 0; i + k < name.size(); ++k) {
    tail |= std::uint64_t{static_cast<unsigned char>(name[i + k])} << (8 * k);
  }
  hash = (hash ^ tail) * kMultiplier;
  return hash ^ (hash >> 32);
}

// The custom properties of one scope: those of the rules naming one
// selector text (or, for the root, several), each resolved once, when first
// asked for, in this scope.  var() in it looks here first, then in the
// scopes of its chain in order, taking the first that declares the name.
class SheetResolver::Scope final : public VariableSource {
 public:
  explicit Scope(SheetResolver& resolver) : resolver_(resolver) {}

  // Only while the scope is made, before anything is looked up in it: the
  // declarations then stay where they are.
  void declare(std::string_view name, std::string_view value, std::uint32_t entry) {
    const std::uint64_t hash = nameHash(name);
    Declared* declared = find(name, hash);
    if (declared == nullptr) {
      declared = &declared_.emplace_back();
      declared->name = name;
      declared->hash = hash;
      if (slots_.size() < 2 * declared_.size()) {
        rehash();
      } else {
        place(declared_.size() - 1);
      }
    }
    declared->value = value;  // a later declaration wins
    declared->entry = entry;
  }
  std::vector<Scope*> chain;

  VariableValue variable(std::string_view name) override {
    const std::uint64_t hash = nameHash(name);
    if (Declared* found = find(name, hash)) return own(*found);
    for (Scope* scope : chain) {
      if (Declared* found = scope->find(name, hash)) return scope->own(*found);
    }
    return {};
  }

  std::size_t budget() const override { return resolver_.budget_; }
  void spend(std::size_t bytes) override {
    resolver_.budget_ -= std::min(bytes, resolver_.budget_);
  }

 private:
  enum class State : std::uint8_t { Unread, InProgress, Done, Failed };
  struct Declared {
    std::string_view name;
    std::uint64_t hash = 0;
    std::string_view value;
    std::uint32_t entry = kNoEntry;
    State state = State::Unread;
    bool cycle = false;  // part of a cycle of references
    Unresolved why{};
    std::string text;
  };

  // The value of a name this scope declares, its references resolved here.
  VariableValue own(Declared& declared) {
    switch (declared.state) {
      case State::Done: return {&declared.text, declared.entry};
      case State::Failed: return {nullptr, declared.entry, declared.why};
      case State::InProgress: {
        // A cycle: every name from this one up the stack is in it, and
        // fails whatever fallback it has.
        auto from = std::find(resolver_.open_.begin(), resolver_.open_.end(), &declared.cycle);
        for (; from != resolver_.open_.end(); ++from) **from = true;
        return {nullptr, declared.entry, Unresolved::VariableCycle};
      }
      case State::Unread: break;
    }
    // "initial" is the value that is none: var() takes its fallback.
    if (valueIdIgnoringCase(declared.value) == kw::Initial) {
      declared.state = State::Failed;
      declared.why = Unresolved::UndefinedVariable;
      return {nullptr, declared.entry, declared.why};
    }
    declared.state = State::InProgress;
    resolver_.open_.push_back(&declared.cycle);
    std::string text;
    const Substitution result =
        substituteVariables(declared.value, *this, text, std::min(kMaxSubstitutedValue, budget()));
    spend(text.size());
    resolver_.open_.pop_back();
    // `declared` stays where it is: no scope gains declarations once made.
    if (declared.cycle) {
      declared.state = State::Failed;
      declared.why = Unresolved::VariableCycle;
      return {nullptr, declared.entry, declared.why};
    }
    if (result.ok || result.why == Unresolved::EmptyValue) {
      declared.state = State::Done;
      declared.text = result.ok ? std::move(text) : std::string();
      return {&declared.text, declared.entry};
    }
    declared.state = State::Failed;
    declared.why = result.why;
    return {nullptr, declared.entry, declared.why};
  }

  // The declaration of `name` (of hash `hash`), or null.
  Declared* find(std::string_view name, std::uint64_t hash) {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const std::uint32_t slot = slots_[i];
      if (slot == 0) return nullptr;  // the table is at most half full
      Declared& declared = declared_[slot - 1];
      if (declared.hash == hash && declared.name == name) return &declared;
    }
  }
  void place(std::size_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = declared_[index].hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = static_cast<std::uint32_t>(index + 1);
  }
  void rehash() {
    std::size_t size = 8;
    while (size < 4 * declared_.size()) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t index = 0; index < declared_.size(); ++index) place(index);
  }

  SheetResolver& resolver_;
  // The declared names in the order first declared, and an open-addressing
  // table of them (index + 1; 0 is an empty slot), a power of two in size.
  std::vector<Declared> declared_;
  std::vector<std::uint32_t> slots_;
};

// The scope of one selector, found when var() first asks for it: most
// deferred declarations need only font sizes (rem, em), and a scope's chain
// costs a look at the selector's text.
class SheetResolver::LazyScope final : public VariableSource {
 public:
  LazyScope(SheetResolver& resolver, SelectorId id) : resolver_(resolver), id_(id) {}
  VariableValue variable(std::string_view name) override {
    ++lookups;
    return scope().variable(name);
  }
  std::size_t budget() const override { return resolver_.budget_; }
  void spend(std::size_t bytes) override {
    spent += bytes;
    resolver_.budget_ -= std::min(bytes, resolver_.budget_);
  }
  Scope& scope() {
    if (scope_ == nullptr) scope_ = &resolver_.scopeOf(id_);
    return *scope_;
  }

  // Counted for resolveDeferred.
  std::size_t lookups = 0;
  std::size_t spent = 0;

 private:
  SheetResolver& resolver_;
  SelectorId id_;
  Scope* scope_ = nullptr;
};

// rem and em of one record; its own size is worked out when first needed.
class SheetResolver::Sizes final : public FontSizes {
 public:
  Sizes(SheetResolver& resolver, VariableSource& scope, SelectorId id)
      : resolver_(resolver), scope_(scope), id_(id) {}
  double remPoints() override { return resolver_.rootFontPoints(); }
  double emPoints() override {
    ++asked;
    if (!own_) {
      const double root = resolver_.rootFontPoints();
      own_ = resolver_.lastFontSize({id_}, scope_, root).value_or(root);
    }
    return *own_;
  }

 private:
  SheetResolver& resolver_;
  VariableSource& scope_;
  SelectorId id_;
  std::optional<double> own_;

 public:
  std::size_t asked = 0;  // emPoints calls, counted for resolveDeferred
};

// Keeps the longhands a deferred declaration gives: all of them, in the
// resolver's record lists, or only the last font size.
class SheetResolver::Collector final : public LonghandSink {
 public:
  explicit Collector(SheetResolver* resolver) : resolver_(resolver) {}

  void add(PropertyId id, std::string_view value) override {
    if (resolver_ == nullptr) {
      if (id == prop::FontSize) {
        fontSize.assign(value);
        found = true;
      }
      return;
    }
    const std::string_view text = resolver_->texts_.keep(value);
    const std::uint32_t index = resolver_->nextIndex_++;
    resolver_->longhands_.push_back(Longhand{id, text, index});
    if (diagnostics != nullptr) diagnostics->longhandKept(id, text, index);
  }

  std::string fontSize;
  bool found = false;

 private:
  SheetResolver* resolver_;  // null: only the font size is kept
};

std::string_view SheetResolver::TextStore::keep(std::string_view text) {
  while (block_ < blocks_.size() && blocks_[block_].size - used_ < text.size()) {
    ++block_;
    used_ = 0;
  }
  if (block_ == blocks_.size()) {
    const std::size_t size = std::max(kBlockSize, text.size());
    blocks_.push_back(Block{std::unique_ptr<char[]>(new char[size]), size});  // not zeroed
    used_ = 0;
  }
  char* const out = blocks_[block_].bytes.get() + used_;
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  used_ += text.size();
  return std::string_view(out, text.size());
}

SheetResolver::SheetResolver(const ImportSheet& sheet, ParseObserver* observer)
    : sheet_(sheet),
      observer_(observer),
      // Far more than any real sheet substitutes, and linear in its size.
      budget_((std::size_t{16} << 20) + 8 * std::min(sheet.textLength(), std::size_t{1} << 40)),
      nextIndex_(sheet.entryCount()) {}

SheetResolver::~SheetResolver() = default;

SheetResolver::Scope& SheetResolver::rootScope() {
  if (!root_) {
    // The plain root first, then the root under conditions (":root:not(.x)"),
    // each looking in the other.
    root_ = std::make_unique<Scope>(*this);
    conditionalRoot_ = std::make_unique<Scope>(*this);
    const auto fill = [&](Scope& scope, const std::vector<SelectorId>& selectors) {
      sheet_.forEachEntryOf(selectors, [&](const ImportSheet::Entry& entry) {
        if (entry.kind == ImportSheet::EntryKind::Custom) scope.declare(entry.name, entry.value, entry.index);
      });
    };
    fill(*root_, rootSelectors());
    fill(*conditionalRoot_, sheet_.rootSelectors(true));
    root_->chain = {conditionalRoot_.get()};
    conditionalRoot_->chain = {root_.get()};
  }
  return *root_;
}

SheetResolver::Scope& SheetResolver::scopeOf(SelectorId id) {
  if (scopes_.empty()) scopes_.resize(sheet_.selectorCount(), nullptr);
  Scope*& slot = scopes_[id];
  if (slot != nullptr) return *slot;
  // What reaches the selector's elements: its wider selectors and
  // ancestors that declare custom properties, the universal selector, the
  // root.  Each is shorter than the selector, so building the chain ends.
  // The selectors are found first: finding the scope of one may ask for
  // the scopes of more, which reuses `inherited_`, and which stacks its own
  // on `others_` above these (read by index, as the vector may move).
  const std::size_t base = others_.size();
  const auto consider = [&](std::string_view text) {
    const std::optional<SelectorId> other = sheet_.findSelector(text);
    if (other && *other != id && sheet_.declaresCustom(*other)) others_.push_back(*other);
  };
  for (const std::string_view text : inherited_.of(sheet_.selectorName(id))) consider(text);
  if (sheet_.selectorName(id) != "*") consider("*");
  std::vector<Scope*> chain;
  if (const std::size_t count = others_.size() - base; count != 0) {
    chain.reserve(count);
    for (std::size_t k = 0; k < count; ++k) chain.push_back(&scopeOf(others_[base + k]));
    others_.resize(base);
  }
  Scope& root = rootScope();
  // A selector that declares nothing looks where others of its chain do
  // (where the root does, when the root alone reaches it).
  const bool declares = sheet_.declaresCustom(id);
  if (!declares && chain.empty()) return *(slot = &root);
  if (!declares) {
    if (const auto shared = byChain_.find(chain); shared != byChain_.end()) {
      return *(slot = shared->second);
    }
  }
  owned_.push_back(std::make_unique<Scope>(*this));
  Scope& scope = *owned_.back();
  scope.chain.reserve(chain.size() + 2);
  scope.chain.assign(chain.begin(), chain.end());
  scope.chain.push_back(root_.get());
  scope.chain.push_back(conditionalRoot_.get());
  if (declares) {
    sheet_.forEachEntry(id, [&](const ImportSheet::Entry& entry) {
      if (entry.kind == ImportSheet::EntryKind::Custom) scope.declare(entry.name, entry.value, entry.index);
    });
  } else {
    byChain_.emplace(std::move(chain), &scope);
  }
  return *(slot = &scope);
}

const std::vector<SelectorId>& SheetResolver::rootSelectors() {
  if (!roots_) roots_ = sheet_.rootSelectors();
  return *roots_;
}

double SheetResolver::rootFontPoints() {
  if (!rootPoints_) {
    const std::vector<SelectorId>& roots = rootSelectors();
    rootPoints_ = kInitialFontPoints;
    if (!roots.empty()) {
      rootPoints_ = lastFontSize(roots, rootScope(), kInitialFontPoints).value_or(kInitialFontPoints);
    }
  }
  return *rootPoints_;
}

std::optional<double> SheetResolver::lastFontSize(const std::vector<SelectorId>& selectors,
                                                  VariableSource& scope, double relativeTo) {
  std::vector<ImportSheet::Entry> setters;
  sheet_.forEachEntryOf(selectors, [&](const ImportSheet::Entry& entry) {
    const bool longhand = entry.kind == ImportSheet::EntryKind::Longhand && entry.id == prop::FontSize;
    const bool deferred = entry.kind == ImportSheet::EntryKind::Deferred &&
                          (entry.id == prop::FontSize || entry.id == prop::Font);
    if (longhand || deferred) setters.push_back(entry);
  });
  FixedSizes sizes(relativeTo);
  for (auto it = setters.rbegin(); it != setters.rend(); ++it) {
    std::string value(it->value);
    if (it->kind == ImportSheet::EntryKind::Deferred) {
      // Resolved quietly: the record that holds it tells of it.
      Collector collector(nullptr);
      collector.variables = &scope;
      collector.sizes = &sizes;
      declareProperty(collector, it->id, it->value);
      if (!collector.found) continue;
      value = collector.fontSize;
    }
    const CssLength length = parseLength(value);
    double points = 0;
    if (isAbsoluteUnit(length.unit)) {
      points = exactTwips(length.number, length.unit) / 20;
    } else if (length.unit == LengthUnit::Em) {
      points = length.number * relativeTo;
    } else if (length.unit == LengthUnit::Percent) {
      points = length.number / 100 * relativeTo;
    } else {
      return std::nullopt;  // a size that counts against nothing known
    }
    if (!(points > 0) || !std::isfinite(points)) return std::nullopt;
    return points;
  }
  return std::nullopt;
}

const std::vector<SheetResolver::Longhand>& SheetResolver::resolve(SelectorId id) {
  longhands_.clear();
  texts_.clear();
  LazyScope own(*this, id);
  Sizes sizes(*this, own, id);
  if (!collector_) collector_ = std::make_unique<Collector>(this);
  Collector& collector = *collector_;
  collector.variables = &own;
  collector.sizes = &sizes;
  collector.diagnostics = observer_;
  sheet_.forEachEntry(id, [&](const ImportSheet::Entry& entry) {
    switch (entry.kind) {
      case ImportSheet::EntryKind::Longhand:
        longhands_.push_back(Longhand{entry.id, entry.value, entry.index});
        break;
      case ImportSheet::EntryKind::Custom:
        break;
      case ImportSheet::EntryKind::Deferred:
        if (observer_ != nullptr) {
          // Told of afresh for every record.
          observer_->deferredStarted(entry.index);
          declareProperty(collector, entry.id, entry.value);
          observer_->deferredEnded();
        } else {
          resolveDeferred(entry, own, sizes, collector);
        }
        break;
    }
  });
  // `own` and `sizes` end here.
  collector.variables = nullptr;
  collector.sizes = nullptr;
  return longhands_;
}

void SheetResolver::resolveDeferred(const ImportSheet::Entry& entry, LazyScope& own, Sizes& sizes,
                                    Collector& collector) {
  // Resolving the declaration again would give the same when its var() look
  // in the same scope (whose custom properties are each resolved once, the
  // first time), when it counts no em against this record's own size (rem
  // and the root's size are the sheet's), and when substitution has its
  // full length to fill both times (the budget holds more than the
  // longest value).  It would then spend again only what its own
  // substitution produced.
  const bool budgetFull = budget_ >= kMaxSubstitutedValue;
  if (givenOf_.empty()) givenOf_.resize(sheet_.entryCount(), 0);
  const bool numbered = entry.index < givenOf_.size();
  if (numbered && budgetFull && givenOf_[entry.index] != 0) {
    const Given& given = given_[givenOf_[entry.index] - 1];
    if (given.scope == nullptr || given.scope == &own.scope()) {
      own.spend(given.spent);
      for (std::uint32_t k = given.first; k < given.first + given.count; ++k) {
        const GivenLonghand& longhand = givenLonghands_[k];
        collector.add(longhand.id, std::string_view(givenText_).substr(longhand.offset, longhand.size));
      }
      return;
    }
  }
  const std::size_t lookups = own.lookups;
  const std::size_t spent = own.spent;
  const std::size_t asked = sizes.asked;
  const std::size_t before = longhands_.size();
  declareProperty(collector, entry.id, entry.value);
  if (!numbered || !budgetFull || sizes.asked != asked || givenOf_[entry.index] != 0) return;
  Given given{own.lookups != lookups ? &own.scope() : nullptr, own.spent - spent,
              static_cast<std::uint32_t>(givenLonghands_.size()),
              static_cast<std::uint32_t>(longhands_.size() - before)};
  for (std::size_t k = before; k < longhands_.size(); ++k) {
    const std::string_view value = longhands_[k].value;
    givenLonghands_.push_back(GivenLonghand{longhands_[k].id, static_cast<std::uint32_t>(givenText_.size()),
                                            static_cast<std::uint32_t>(value.size())});
    givenText_.append(value);
  }
  given_.push_back(given);
  givenOf_[entry.index] = static_cast<std::uint32_t>(given_.size());
}

}  // namespace cssfilter
