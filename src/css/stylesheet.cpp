// Selectors, declarations, rules, the style sheet with its merge cache, and
// the factory through which the parser and the export create them.
#include "css/stylesheet.h"

namespace cssfilter {

// ---- Selectors -------------------------------------------------------------

namespace {

// The equals overrides all end here and compare the full text, not the kind: a SimpleSelector made
// from "p.note" equals a DotSelector made from "p" and "note".
bool sameName(const Selector& self, const Selector* other) {
  return other != nullptr && self.name() == other->name();
}

}  // namespace

Selector::~Selector() = default;
int Selector::kind() const { return 0; }

SimpleSelector::SimpleSelector(std::string element) : element_(std::move(element)) {}
SimpleSelector::~SimpleSelector() = default;
const std::string& SimpleSelector::name() const { return element_; }
bool SimpleSelector::equals(const Selector* other) const { return sameName(*this, other); }
int SimpleSelector::kind() const { return 1; }

WildcardSelector::WildcardSelector() : SimpleSelector("*") {}
WildcardSelector::~WildcardSelector() = default;
const std::string& WildcardSelector::name() const { return element_; }
bool WildcardSelector::equals(const Selector* other) const { return sameName(*this, other); }
int WildcardSelector::kind() const { return 2; }

DotSelector::DotSelector(std::string element, std::string className)
    : SimpleSelector(std::move(element)), className_(std::move(className)) {
  // The text is built once because name() returns a reference and needs a string that lives as
  // long as the selector. Element "p" with class "note" gives "p.note"; an empty element gives
  // ".note".
  fullName_.reserve(element_.size() + 1 + className_.size());
  fullName_.append(element_).append(1, '.').append(className_);
}
DotSelector::~DotSelector() = default;
const std::string& DotSelector::name() const { return fullName_; }
bool DotSelector::equals(const Selector* other) const { return sameName(*this, other); }
int DotSelector::kind() const { return 3; }

HashSelector::HashSelector(std::string element, std::string idName)
    : SimpleSelector(std::move(element)), idName_(std::move(idName)) {
  // Room for the element, the one-byte sign and the id is reserved up front, so the appends need
  // not grow the string.
  fullName_.reserve(element_.size() + 1 + idName_.size());
  fullName_.append(element_).append(1, '#').append(idName_);
}
HashSelector::~HashSelector() = default;
const std::string& HashSelector::name() const { return fullName_; }
bool HashSelector::equals(const Selector* other) const { return sameName(*this, other); }
int HashSelector::kind() const { return 4; }

// ---- Declarations ----------------------------------------------------------

Declaration::Declaration(PropertyId id, std::string value)
    : propertyId_(id), value_(std::move(value)) {}
Declaration::~Declaration() = default;

bool Declaration::equals(const Declaration& other) const {
  return propertyId_ == other.propertyId_ && value_ == other.value_;
}

// The end of the text is tested before each character is compared, so a shorter text is not read
// past its terminator. The last test refuses a longer one: "Red" equals "red", but against "redo"
// the loop passes and the 'o' fails.
bool Declaration::valueEquals(const char* text) const {
  if (text == nullptr) return false;
  // Folds only A to Z, whatever the locale; other bytes must match exactly.
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
  std::size_t i = 0;
  for (; i < value_.size(); ++i) {
    if (text[i] == '\0') return false;
    if (lower(static_cast<unsigned char>(value_[i])) != lower(static_cast<unsigned char>(text[i])))
      return false;
  }
  return text[i] == '\0';
}

// The object keeps its class: a plain Declaration given the id of "display" does not become a
// DisplayDecl.
void Declaration::set(PropertyId id, std::string value) {
  propertyId_ = id;
  value_ = std::move(value);
}

std::pair<PropertyId, std::string> Declaration::toPair() const { return {propertyId_, value_}; }

// The result is a view into the argument and lives no longer than its text. Only one pair comes
// off, so quotes nested inside stay.
std::string_view withoutOuterQuotes(std::string_view value) {
  auto isQuote = [](char c) { return c == '"' || c == '\''; };
  if (value.empty() || !isQuote(value.front()) || !isQuote(value.back())) return value;
  // With a single character, size() - 2 below would wrap round, as the size is unsigned.
  if (value.size() == 1) return {};
  return value.substr(1, value.size() - 2);
}

// A view always makes a present optional, so an empty value is appended too, as a declaration with
// empty text.
void DeclarationList::add(PropertyId id, std::string_view value) {
  if (auto declaration = StyleFactory::instance().createDeclaration(id, value))
    push_back(std::move(declaration));
}

ColorDecl::~ColorDecl() = default;
DisplayDecl::~DisplayDecl() = default;

// ---- Rules -------------------------------------------------------------------

Rule::Rule(SelectorList selectors, DeclarationList declarations)
    : selectors_(std::move(selectors)), declarations_(std::move(declarations)) {}

// This walks the selectors themselves and not the sheet's index, so it also sees selectors
// appended after the rule was added to a sheet.
bool Rule::matches(const Selector* probe) const {
  if (probe == nullptr) return false;
  for (const auto& selector : selectors_) {
    if (selector != nullptr && selector->equals(probe)) return true;
  }
  return false;
}

// ---- Merged styles -------------------------------------------------------------

std::string SelectorStyle::getValue(PropertyId id) const {
  // A property stored with an empty value cannot be told from a missing one by this result.
  auto it = values.find(id);
  return it != values.end() ? it->second : std::string();
}

std::unique_ptr<Declaration> SelectorStyle::getDeclaration(PropertyId id) const {
  // Created before the entry is looked up; set then changes the id and value but not the class, so
  // a stored colour does not come back as a ColorDecl.
  auto declaration = StyleFactory::instance().createDeclaration(0, std::string_view());
  auto it = values.find(id);
  if (it != values.end()) declaration->set(id, it->second);
  return declaration;
}

// ---- The style sheet -------------------------------------------------------------

Stylesheet::Stylesheet() = default;

// The explicit loop is what fixes the order, since std::vector does not specify in which order it
// destroys its elements. Pointers from collectDeclarations and references from styleFor end here.
Stylesheet::~Stylesheet() {
  // Rules from the last to the first (each rule drops its declarations, then
  // its selectors, both from the last to the first), then the merged styles.
  while (!rules_.empty()) rules_.pop_back();
  cache_.clear();
}

// Either the rule and all its index entries are in place afterwards, or an exception leaves
// neither. The index stores subscripts of rules_, so removing or reordering earlier rules would
// make it point at the wrong ones.
void Stylesheet::addRule(std::unique_ptr<Rule> rule) {
  if (rule == nullptr) return;
  const std::size_t position = rules_.size();
  // If this throws, nothing has been indexed yet, so it can stay outside the try block.
  rules_.push_back(std::move(rule));
  const Rule& added = *rules_.back();
  try {
    for (const auto& selector : added.selectors()) {
      if (selector == nullptr) continue;
      // Positions only grow from rule to rule, so looking at the last entry is enough: for "p, p"
      // in rule 3, the second "p" finds 3 at the back and adds nothing.
      std::vector<std::size_t>& naming = index_[selector->name()];
      // A group that lists the same text twice still names the rule once.
      if (naming.empty() || naming.back() != position) naming.push_back(position);
    }
  } catch (...) {
    // Out of memory: take the rule out again, index entries included.
    for (const auto& selector : added.selectors()) {
      if (selector == nullptr) continue;
      // A find does not insert, so the cleanup asks for no new entries while memory is short.
      auto it = index_.find(selector->name());
      if (it == index_.end()) continue;
      // The selector may not have been reached before the exception; its last entry then belongs
      // to an earlier rule and must stay.
      if (!it->second.empty() && it->second.back() == position) it->second.pop_back();
      // The subscript operator above may have created a list that was still empty when push_back
      // threw.
      if (it->second.empty()) index_.erase(it);
    }
    // This must come after the loop, because added refers to the rule destroyed here.
    rules_.pop_back();
    throw;
  }
}

// Null means that no rule names the text. The pointer leads into index_, so a later addRule can
// change the list behind it. The text is copied because the map's default hash takes a
// std::string.
const std::vector<std::size_t>* Stylesheet::rulesNaming(std::string_view text) const {
  auto it = index_.find(std::string(text));
  return it != index_.end() ? &it->second : nullptr;
}

// Nothing is merged or cached, so overridden declarations are included and a later call sees
// declarations appended since. The pointers are valid only while the rules keep those
// declarations.
DeclarationRefs Stylesheet::collectDeclarations(std::string_view text) const {
  DeclarationRefs found;
  if (const auto* naming = rulesNaming(text)) {
    for (std::size_t position : *naming) {
      for (const auto& declaration : rules_[position]->declarations()) {
        if (declaration != nullptr) found.push_back(declaration.get());
      }
    }
  }
  return found;
}

// addRule does not touch the cache, so an entry shows the rules and declarations present when its
// text was first asked for. Load everything that names a text before asking for its style.
const SelectorStyle& Stylesheet::styleFor(std::string_view text) {
  // One walk of the cache: the lower bound is either the entry or the place
  // where the new one goes.
  auto place = cache_.lower_bound(text);
  if (place != cache_.end() && place->first == text) return *place->second;

  auto style = std::make_unique<SelectorStyle>(std::string(text));
  // Rules are walked in order and each value replaces the one before: if rule 0 sets a property to
  // "red" and rule 2 sets it to "blue", "blue" remains. A text that no rule names gets an empty
  // style, which is cached as well.
  if (const auto* naming = rulesNaming(text)) {
    for (std::size_t position : *naming) {
      for (const auto& declaration : rules_[position]->declarations()) {
        if (declaration != nullptr)
          style->values.insert_or_assign(declaration->propertyId(), declaration->value());
      }
    }
  }
  // The hint still holds because nothing since the lookup has changed cache_. The style sits
  // behind a unique_ptr in a std::map, so later insertions do not move it and the returned
  // reference stays good.
  auto inserted = cache_.emplace_hint(place, std::string(text), std::move(style));
  return *inserted->second;
}

// ---- The factory -------------------------------------------------------------

StyleFactory& StyleFactory::instance() {
  // Built on the first call; the language guarantees a single initialisation even with several
  // threads.
  static StyleFactory factory;
  return factory;
}

std::unique_ptr<SimpleSelector> StyleFactory::createSimpleSelector(
    std::optional<std::string_view> element) {
  // An absent element and an empty one give the same selector, whose name is empty.
  return std::make_unique<SimpleSelector>(element ? std::string(*element) : std::string());
}

std::unique_ptr<WildcardSelector> StyleFactory::createWildcardSelector() {
  return std::make_unique<WildcardSelector>();
}

std::unique_ptr<DotSelector> StyleFactory::createDotSelector(std::string_view element,
                                                             std::string_view className) {
  return std::make_unique<DotSelector>(std::string(element), std::string(className));
}

std::unique_ptr<HashSelector> StyleFactory::createHashSelector(std::string_view element,
                                                               std::string_view idName) {
  return std::make_unique<HashSelector>(std::string(element), std::string(idName));
}

std::unique_ptr<SelectorList> StyleFactory::createSelectorList() {
  return std::make_unique<SelectorList>();
}

std::unique_ptr<DeclarationList> StyleFactory::createDeclarationList() {
  return std::make_unique<DeclarationList>();
}

std::unique_ptr<Rule> StyleFactory::createRule(std::unique_ptr<SelectorList>& selectors,
                                               std::unique_ptr<DeclarationList>& declarations) {
  if (selectors == nullptr || declarations == nullptr) return std::make_unique<Rule>();
  // The list objects are freed only once the rule exists, so a failed allocation leaves both with
  // the caller. The diagnostics pointer of the declaration list is carried over into the rule's
  // own list.
  auto rule = std::make_unique<Rule>(std::move(*selectors), std::move(*declarations));
  selectors.reset();
  declarations.reset();
  return rule;
}

std::unique_ptr<Declaration> StyleFactory::createDeclaration(PropertyId id,
                                                             std::optional<std::string_view> value) {
  // Absent and empty differ: no value gives null, while an empty value gives a declaration with
  // empty text.
  if (!value) return nullptr;
  // The text is copied here, so the caller's view need not outlive the call.
  std::string text(withoutOuterQuotes(*value));
  if (id == prop::Color || id == prop::BackgroundColor)
    return std::make_unique<ColorDecl>(id, std::move(text));
  if (id == prop::Display) return std::make_unique<DisplayDecl>(id, std::move(text));
  return std::make_unique<Declaration>(id, std::move(text));
}

}  // namespace cssfilter
