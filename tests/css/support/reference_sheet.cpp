/*
 * Turns CSS text into an ordered list of rules, merges that list into one set of values per
 * selector text, and prints rules and entries as text. Parsing fills one pending rule: the prelude
 * gives its selectors, the body its entries, and the end of the block moves it into the list.
 * Merging only reads the list: it settles the root's font size first, then each selector's own
 * size, then its longhands. One Variables object serves the whole merge and owns the texts that
 * var() resolves to.
 */
#include "css/support/reference_sheet.h"

#include <cctype>
#include <cmath>
#include <deque>
#include <optional>

#include "css/properties.h"
#include "css/properties.h"
#include "css/property_dispatch.h"
#include "css/selector_parser.h"
#include "css/value_resolver.h"
#include "values/length.h"
#include "css/rule_driver.h"
#include "css/scanner.h"

namespace cssfilter::testing {

// Nothing here clears rules_, so a second call adds its rules after those of the first.
int ReferenceSheet::parse(const char* text) {
  Scanner scanner;
  if (!scanner.setInput(text)) return -1;
  driveRules(scanner, *this);
  return 0;
}

// Starts from a fresh pending rule and copies the names into it, since the prelude is only a view.
void ReferenceSheet::beginPrelude(std::string_view prelude) {
  pending_ = ReferenceRule{};
  hasPrelude_ = !prelude.empty();
  forEachSelectorName(prelude, scratch_,
                      [&](std::string_view name) { pending_.selectors.emplace_back(name); });
}

// The list gets neither variables nor sizes here, unlike in merged(), which resolves the deferred
// entries later. A second body for the same block would replace the entries of the first.
void ReferenceSheet::addBody(std::string_view body) {
  hasBody_ = !body.empty();
  if (!hasPrelude_ || !hasBody_) return;
  LonghandList list;
  parseDeclarations(body, list);
  pending_.entries = std::move(list.entries);
}

void ReferenceSheet::endBlock() {
  // A body that yields no entries still leaves a rule, which dumps as "h1{}"; only an empty
  // prelude or an empty body drops it.
  if (hasPrelude_ && hasBody_) rules_.push_back(std::move(pending_));
  pending_ = ReferenceRule{};
  hasPrelude_ = false;
  hasBody_ = false;
}

namespace {

// The root element's selectors: ":root" and "html" (any case); under
// conditions, one compound that begins with either and goes on with ":",
// "[", "." or "#".
bool isPlainRoot(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == ":root" || lower == "html";
}
bool isConditionalRoot(const std::string& name) {
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The stem is the length of the beginning that matched: "html.dark" gives 4, and the byte there
  // is ".". A bare "html" stops at the size test and is left to isPlainRoot, and "html5" fails
  // because "5" is none of the four bytes.
  std::size_t stem = name.rfind(":root", 0) == 0 ? 5 : lower.rfind("html", 0) == 0 ? 4 : 0;
  if (stem == 0 || name.size() == stem || std::string(":[.#").find(name[stem]) == std::string::npos) return false;
  return selectorCompounds(name).size() == 1;
}

// Custom properties by name, the last declaration winning.
using Customs = std::map<std::string, std::string, std::less<>>;

class Sizes final : public FontSizes {
 public:
  Sizes(double rem, double em) : rem_(rem), em_(em) {}
  double remPoints() override { return rem_; }
  double emPoints() override { return em_; }

 private:
  double rem_, em_;
};

// The rules' entries in order, for the rules whose selectors `names` takes.
template <class Names>
std::vector<const ReferenceEntry*> entriesOf(const std::vector<ReferenceRule>& rules, Names names) {
  // The pointers lead into `rules`, which must stay unchanged while they are in use. The flag
  // makes a rule count once even when it lists the same selector twice.
  std::vector<const ReferenceEntry*> entries;
  for (const ReferenceRule& rule : rules) {
    bool named = false;
    for (const std::string& name : rule.selectors) named = named || names(name);
    if (!named) continue;
    for (const ReferenceEntry& entry : rule.entries) entries.push_back(&entry);
  }
  return entries;
}

Customs customsOf(const std::vector<const ReferenceEntry*>& entries) {
  Customs customs;
  for (const ReferenceEntry* entry : entries) {
    if (entry->kind == ReferenceEntry::Custom) customs[entry->name] = entry->value;
  }
  return customs;
}

// var() over the whole sheet by plain recursion, without a memo.  A scope
// is a selector text ("@root" and "@conditional" for the root's); a name
// is looked up in the scope's chain (the scope itself, inheritedScopes, "*",
// the root's two) and resolved in the scope that declares it.  The names
// being resolved are on a stack; a name met again there closes a cycle, and
// every name of the cycle fails, a fallback or not.
class Variables {
 public:
  // The two root scopes are filled up front because their keys are not selector texts, so
  // customs() could not build them by comparing names.
  explicit Variables(const std::vector<ReferenceRule>& rules) : rules_(rules) {
    scopes_["@root"] = customsOf(entriesOf(rules, isPlainRoot));
    scopes_["@conditional"] = customsOf(entriesOf(rules, isConditionalRoot));
  }

  // The source for declarations of selector `scope`.
  class In final : public VariableSource {
   public:
    In(Variables& variables, std::string scope) : variables_(variables), scope_(std::move(scope)) {}
    VariableValue variable(std::string_view name) override { return variables_.lookup(name, scope_); }
    // The budget does not shrink, as spend does nothing; the length of a result is bounded by the
    // limit that resolve passes on.
    std::size_t budget() const override { return std::size_t{1} << 40; }
    void spend(std::size_t) override {}

   private:
    Variables& variables_;
    std::string scope_;
  };

 private:
  // Null means that no rule names the scope or that it declares no custom property. Scopes are
  // built on first use, and the map keeps its elements in place, so values passed down the
  // recursion stay valid while further scopes are added.
  const Customs* customs(const std::string& scope) {
    auto found = scopes_.find(scope);
    if (found != scopes_.end()) return found->second.empty() ? nullptr : &found->second;
    bool named = false;
    for (const ReferenceRule& rule : rules_)
      for (const std::string& name : rule.selectors) named = named || name == scope;
    if (!named) return nullptr;
    Customs& made = scopes_[scope] = customsOf(entriesOf(rules_, [&](const std::string& n) { return n == scope; }));
    return made.empty() ? nullptr : &made;
  }

  std::vector<std::string> chain(const std::string& scope) {
    if (scope == "@root") return {"@root", "@conditional"};
    if (scope == "@conditional") return {"@conditional", "@root"};
    std::vector<std::string> chain{scope};
    for (const std::string_view wider : inheritedScopes(scope)) chain.emplace_back(wider);
    // The scope "*" already stands at the front of its own chain, so it is not added twice.
    if (scope != "*") chain.push_back("*");
    chain.push_back("@root");
    chain.push_back("@conditional");
    return chain;
  }

  // The nearest scope that declares the name decides, even if its value then fails to resolve;
  // wider scopes are not tried after that.
  VariableValue lookup(std::string_view name, const std::string& scope) {
    for (const std::string& candidate : chain(scope)) {
      const Customs* declared = customs(candidate);
      if (declared == nullptr) continue;
      const auto found = declared->find(name);
      if (found != declared->end()) return resolve(name, candidate, found->second);
    }
    return {};
  }

  // With --a:var(--b) and --b:var(--a) on h1, the stack holds "h1 --a" and "h1 --b" when --a is
  // met again at index 0, so both are marked. Frames below that index stay unmarked: a name that
  // only refers to the cycle can still use its fallback.
  VariableValue resolve(std::string_view name, const std::string& scope, const std::string& value) {
    const std::string key = scope + " " + std::string(name);
    for (std::size_t i = 0; i < stack_.size(); ++i) {
      if (stack_[i].key != key) continue;
      for (std::size_t j = i; j < stack_.size(); ++j) stack_[j].cycle = true;
      return {nullptr, kNoEntry, Unresolved::VariableCycle};
    }
    if (valueIdIgnoringCase(value) == kw::Initial) return {nullptr, kNoEntry, Unresolved::UndefinedVariable};
    stack_.push_back({key});
    In source(*this, scope);
    std::string text;
    const Substitution result = substituteVariables(value, source, text, kMaxSubstitutedValue);
    // The mark is read before the frame goes, and it overrules a substitution that succeeded
    // through a fallback.
    const bool cycle = stack_.back().cycle;
    stack_.pop_back();
    if (cycle) return {nullptr, kNoEntry, Unresolved::VariableCycle};
    // A variable that comes out empty is not a failure: it is kept as an empty text, so a
    // reference to it can stand beside other text.
    if (!result.ok && result.why != Unresolved::EmptyValue) return {nullptr, kNoEntry, result.why};
    // A deque leaves its elements in place when it grows, so the pointers handed out earlier stay
    // good; a vector would move the strings.
    texts_.push_back(result.ok ? text : std::string());
    return {&texts_.back(), kNoEntry};
  }

  struct Frame {
    std::string key;
    bool cycle = false;
  };
  const std::vector<ReferenceRule>& rules_;
  std::map<std::string, Customs> scopes_;
  std::vector<Frame> stack_;
  std::deque<std::string> texts_;
};

// The last font size the entries set that counts: absolute, or em or a
// percentage of `relativeTo`; none for anything else.
std::optional<double> fontSizeOf(const std::vector<const ReferenceEntry*>& entries,
                                 VariableSource& variables, double relativeTo) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const ReferenceEntry& entry = **it;
    std::string value;
    if (entry.kind == ReferenceEntry::Longhand && entry.id == prop::FontSize) {
      value = entry.value;
    } else if (entry.kind == ReferenceEntry::Deferred &&
               (entry.id == prop::FontSize || entry.id == prop::Font)) {
      LonghandList list;
      // Both units get the same base, so a font size in em and one in rem come out alike here.
      Sizes sizes(relativeTo, relativeTo);
      list.variables = &variables;
      list.sizes = &sizes;
      declareProperty(list, entry.id, entry.value);
      bool found = false;
      for (const auto& [id, text] : list.longhands) {
        if (id == prop::FontSize) value = text, found = true;
      }
      // A deferred declaration that yields no font size is passed over, and the search goes on to
      // earlier entries.
      if (!found) continue;
    } else {
      continue;
    }
    const CssLength length = parseLength(value);
    double points = -1;
    // Twenty twips make a point, so 12pt is 240 twips and comes back as 12. Against a base of 12,
    // both 1.5em and 150% give 18.
    if (isAbsoluteUnit(length.unit)) points = exactTwips(length.number, length.unit) / 20;
    if (length.unit == LengthUnit::Em) points = length.number * relativeTo;
    if (length.unit == LengthUnit::Percent) points = length.number / 100 * relativeTo;
    // The first font size found from the back settles the answer: an unusable one gives none
    // instead of falling back to an earlier entry. The negated test also catches NaN.
    if (!(points > 0) || !std::isfinite(points)) return std::nullopt;
    return points;
  }
  return std::nullopt;
}

}  // namespace

std::map<std::string, MergedValues> ReferenceSheet::merged() const {
  Variables variables(rules_);
  Variables::In rootSource(variables, "@root");
  // Without a usable size on a plain root selector the root is 12 points; conditional root
  // selectors have no say in it.
  const double rootSize = fontSizeOf(entriesOf(rules_, isPlainRoot), rootSource, 12).value_or(12);

  std::map<std::string, MergedValues> styles;
  for (const ReferenceRule& rule : rules_) {
    for (const std::string& selector : rule.selectors) {
      // The entries are gathered from the whole sheet at the first sight of a selector, so later
      // sights have nothing to add.
      if (styles.count(selector) != 0) continue;
      MergedValues& values = styles[selector];
      const std::vector<const ReferenceEntry*> entries =
          entriesOf(rules_, [&](const std::string& name) { return name == selector; });
      Variables::In source(variables, selector);
      // The size must be known before the entries are walked, because a font size may follow the
      // values that depend on it: in "h1{margin-top:1em;font-size:2em}" under a root of 12, em is
      // 24 for the margin as well.
      const double ownSize = fontSizeOf(entries, source, rootSize).value_or(rootSize);
      Sizes sizes(rootSize, ownSize);
      for (const ReferenceEntry* entry : entries) {
        if (entry->kind == ReferenceEntry::Longhand) values[entry->id] = entry->value;
        if (entry->kind != ReferenceEntry::Deferred) continue;
        LonghandList list;
        list.variables = &source;
        list.sizes = &sizes;
        declareProperty(list, entry->id, entry->value);
        // Later values overwrite earlier ones per property, while a declaration that yields no
        // longhand leaves the earlier value standing.
        for (const auto& [id, value] : list.longhands) values[id] = value;
      }
    }
  }
  return styles;
}

std::string dumpLonghands(const Longhands& longhands) {
  std::string out;
  for (std::size_t i = 0; i < longhands.size(); ++i) {
    if (i > 0) out += ';';
    const auto& [id, value] = longhands[i];
    const char* name = propertyNameFromId(id);
    // An id without a name prints as "#" and its number.
    out += name != nullptr ? std::string(name) : "#" + std::to_string(id);
    out += ':';
    out += value;
  }
  return out;
}

std::string dumpEntries(const std::vector<ReferenceEntry>& entries) {
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ';';
    const ReferenceEntry& entry = entries[i];
    if (entry.kind == ReferenceEntry::Custom) {
      out += entry.name;
    } else {
      if (entry.kind == ReferenceEntry::Deferred) out += '?';
      const char* name = propertyNameFromId(entry.id);
      out += name != nullptr ? std::string(name) : "#" + std::to_string(entry.id);
    }
    out += ':';
    out += entry.value;
  }
  return out;
}

std::string dumpRules(const ReferenceSheet& sheet) {
  std::string out;
  for (const ReferenceRule& rule : sheet.rules()) {
    for (std::size_t i = 0; i < rule.selectors.size(); ++i) {
      if (i > 0) out += ',';
      out += rule.selectors[i];
    }
    out += '{';
    out += dumpEntries(rule.entries);
    out += '}';
  }
  return out;
}

std::string parseToDump(std::string_view css) {
  // The parse takes a pointer without a length, and a view need not end in a NUL, so the text is
  // copied first.
  const std::string text(css);
  ReferenceSheet sheet;
  if (sheet.parse(text.c_str()) != 0) return "-1";
  return dumpRules(sheet);
}

std::string declarationsOf(std::string_view body) {
  // Only an empty body gives "(none)"; a body that yields no entries gives an empty text.
  if (body.empty()) return "(none)";
  LonghandList list;
  parseDeclarations(body, list);
  return dumpEntries(list.entries);
}

}  // namespace cssfilter::testing
