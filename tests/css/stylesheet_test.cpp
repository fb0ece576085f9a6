// Selectors, declarations, the factory's ownership rules and the merging of
// declarations per selector text.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "css/stylesheet.h"

namespace cssfilter {
namespace {

// Exercises the stylesheet model from single selectors up to the merged style of a selector text.
// The shared factory builds selectors, declarations and their lists, createRule moves two lists
// into a rule, and a Stylesheet takes the rule over. styleFor then merges the declarations of the
// rules that carry exactly the asked text and keeps the result for later calls. Rules therefore
// have to be added before the first lookup of a text they should affect. Tests build their own
// sheets, but the log of destroyed objects is shared and must be cleared before use.
StyleFactory& factory() { return StyleFactory::instance(); }

using Decls = std::initializer_list<std::pair<PropertyId, const char*>>;

// Adds one rule: a group of simple selectors and its declarations in order.
void addRule(Stylesheet& sheet, std::initializer_list<const char*> selectors, Decls decls) {
  // The lists are named variables because createRule takes them by reference and empties the
  // caller's pointers. After the last line of this helper both are null.
  auto list = factory().createSelectorList();
  for (const char* text : selectors) list->push_back(factory().createSimpleSelector(text));
  auto declarations = factory().createDeclarationList();
  for (const auto& [id, value] : decls) declarations->push_back(factory().createDeclaration(id, value));
  sheet.addRule(factory().createRule(list, declarations));
}

TEST(SelectorTest, NamesAndKinds) {
  // Each row owns its selector through a unique_ptr and so cannot be copied. A plain array builds
  // its rows in place, where a vector filled from a braced list would need copies.
  struct Case {
    std::unique_ptr<Selector> selector;
    const char* name;
    int kind;
  };
  // The name is the element, the mark and the identifier joined, so "p" and "note" give "p.note"
  // and an empty element gives ".note". An absent text still yields a selector, with an empty name
  // and kind 1.
  Case cases[] = {
      {factory().createSimpleSelector("h1"), "h1", 1},
      {factory().createSimpleSelector(std::nullopt), "", 1},
      {factory().createWildcardSelector(), "*", 2},
      {factory().createDotSelector("", "note"), ".note", 3},
      {factory().createDotSelector("p", "note"), "p.note", 3},
      {factory().createHashSelector("p", "x"), "p#x", 4},
      {factory().createHashSelector("", "top"), "#top", 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.selector->name(), c.name);
    EXPECT_EQ(c.selector->kind(), c.kind) << c.name;
  }
}

TEST(SelectorTest, EqualityIsByTextOnly) {
  auto dot = factory().createDotSelector("p", "x");
  auto simple = factory().createSimpleSelector("p.x");
  auto wildcard = factory().createWildcardSelector();
  EXPECT_TRUE(dot->equals(simple.get()));
  EXPECT_TRUE(simple->equals(dot.get()));
  // The temporary selector lives until the end of the full expression, so the raw pointer taken
  // from it stays valid during the call.
  EXPECT_TRUE(wildcard->equals(factory().createSimpleSelector("*").get()));
  // The comparison is byte for byte: a capital letter or a trailing space makes a different
  // selector.
  EXPECT_FALSE(simple->equals(factory().createSimpleSelector("P.x").get()));
  EXPECT_FALSE(simple->equals(factory().createSimpleSelector("p.x ").get()));
  EXPECT_FALSE(dot->equals(nullptr));
}

TEST(DeclarationTest, FactoryStripsOnePairOfOuterQuotes) {
  // The same rows as the table for withoutOuterQuotes in the value tests, so a change to the quote
  // rule has to show in both places.
  const std::pair<const char*, const char*> cases[] = {
      {"'Times New Roman\"", "Times New Roman"},
      {"\"a'b\"", "a'b"},
      {"''x''", "'x'"},
      {"''", ""},
      {"'", ""},
      {"", ""},
      {"\"unclosed", "\"unclosed"},
      {"x'", "x'"},
      {"plain", "plain"},
  };
  for (const auto& [input, expected] : cases) {
    auto declaration = factory().createDeclaration(prop::FontFamily, input);
    // An assertion that ends the test, since the next line dereferences the pointer.
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->value(), expected) << input;
  }
  // An absent value gives no declaration at all, whereas the empty text in the table above gives a
  // declaration with an empty value.
  EXPECT_EQ(factory().createDeclaration(prop::Color, std::nullopt), nullptr);
}

TEST(DeclarationTest, FactoryPicksTheClassById) {
  auto color = factory().createDeclaration(prop::Color, "red");
  auto background = factory().createDeclaration(prop::BackgroundColor, "red");
  auto display = factory().createDeclaration(prop::Display, "block");
  auto family = factory().createDeclaration(prop::FontFamily, "serif");
  // typeid on the dereferenced pointer reports the dynamic type and demands an exact match.
  // Font-family must thus be a bare Declaration, and a new subclass for it would fail below.
  EXPECT_EQ(typeid(*color), typeid(ColorDecl));
  EXPECT_EQ(typeid(*background), typeid(ColorDecl));
  EXPECT_EQ(typeid(*display), typeid(DisplayDecl));
  EXPECT_EQ(typeid(*family), typeid(Declaration));
  EXPECT_EQ(display->propertyId(), prop::Display);
}

TEST(DeclarationTest, EqualityAndValueComparison) {
  Declaration block(prop::Display, "block");
  // equals needs the same id and the same bytes, so "Block" differs from "block". valueEquals
  // looks at the value alone and ignores case.
  EXPECT_TRUE(block.equals(Declaration(prop::Display, "block")));
  EXPECT_FALSE(block.equals(Declaration(prop::Display, "Block")));
  EXPECT_FALSE(block.equals(Declaration(prop::Float, "block")));
  EXPECT_TRUE(block.valueEquals("BLOCK"));
  EXPECT_TRUE(block.valueEquals("bLoCk"));
  // The lengths must agree as well: neither a beginning of the value nor a longer text that starts
  // with it is a match.
  EXPECT_FALSE(block.valueEquals("blo"));
  EXPECT_FALSE(block.valueEquals("blocks"));
  EXPECT_FALSE(block.valueEquals(nullptr));
  EXPECT_TRUE(Declaration(prop::Color, "").valueEquals(""));

  // Replaces id and value together in the existing object.
  block.set(prop::Float, "left");
  EXPECT_EQ(block.toPair(), std::make_pair(prop::Float, std::string("left")));
}

TEST(RuleTest, CreateRuleTakesOverBothListsOrNeither) {
  auto selectors = factory().createSelectorList();
  selectors->push_back(factory().createSimpleSelector("h1"));
  // A null entry is kept as an element, which is why the sizes below are 3 and why matching has to
  // step over it.
  selectors->push_back(nullptr);
  selectors->push_back(factory().createSimpleSelector("h2"));
  auto declarations = factory().createDeclarationList();
  declarations->push_back(factory().createDeclaration(prop::Color, "red"));

  std::unique_ptr<DeclarationList> absent;
  // With one list missing, the other is left alone: the rule comes back empty and the caller still
  // owns its three selectors, which the second createRule call then uses.
  auto empty = factory().createRule(selectors, absent);
  EXPECT_TRUE(empty->selectors().empty());
  EXPECT_TRUE(empty->declarations().empty());
  ASSERT_NE(selectors, nullptr);
  EXPECT_EQ(selectors->size(), 3u);

  // Both lists are present, so both move into the rule and the caller's pointers become null.
  auto rule = factory().createRule(selectors, declarations);
  EXPECT_EQ(selectors, nullptr);
  EXPECT_EQ(declarations, nullptr);
  ASSERT_EQ(rule->selectors().size(), 3u);
  EXPECT_EQ(rule->declarations().size(), 1u);

  // Absent selectors are skipped; an absent probe matches nothing.
  EXPECT_TRUE(rule->matches(factory().createSimpleSelector("h2").get()));
  EXPECT_FALSE(rule->matches(factory().createSimpleSelector("h3").get()));
  EXPECT_FALSE(rule->matches(nullptr));
}

TEST(StyleForTest, LaterDeclarationsWinWithinAndAcrossRules) {
  Stylesheet sheet;
  addRule(sheet, {"h1"}, {{prop::Color, "red"}, {prop::MarginTop, "1pt"}, {prop::FontSize, "9pt"}});
  addRule(sheet, {"h1"}, {{prop::Color, "blue"}, {prop::FontSize, "10pt"}, {prop::FontSize, "11pt"}});
  // Font-size passes through 9pt, 10pt and 11pt and ends at the last one, blue replaces red, and
  // margin-top survives from the first rule because nothing later sets it.
  const SelectorStyle& style = sheet.styleFor("h1");
  EXPECT_EQ(style.name, "h1");
  EXPECT_EQ(style.values, (std::map<PropertyId, std::string>{
                              {prop::Color, "blue"}, {prop::FontSize, "11pt"}, {prop::MarginTop, "1pt"}}));
  EXPECT_EQ(style.getValue(prop::Color), "blue");
  EXPECT_EQ(style.getValue(prop::Display), "");

  auto found = style.getDeclaration(prop::MarginTop);
  EXPECT_EQ(found->toPair(), std::make_pair(prop::MarginTop, std::string("1pt")));
  // An id without a value still yields an object to dereference, holding id 0 and an empty text,
  // so a caller tells absence by the id and not by a null pointer.
  auto missing = style.getDeclaration(prop::Display);
  EXPECT_EQ(missing->toPair(), std::make_pair(PropertyId{0}, std::string()));
}

TEST(StyleForTest, OnlyTheExactTextMatches) {
  Stylesheet sheet;
  // A null rule is accepted and must not disturb the lookups that follow.
  sheet.addRule(nullptr);
  addRule(sheet, {"p"}, {{prop::Color, "red"}});
  addRule(sheet, {"p.note"}, {{prop::FontStyle, "italic"}});
  addRule(sheet, {"div p"}, {{prop::FontWeight, "bold"}});
  addRule(sheet, {"h1", "h2"}, {{prop::Display, "block"}});
  // A class selector made by the parser merges with the same text written as
  // a simple selector: the kind plays no part.
  auto list = factory().createSelectorList();
  list->push_back(factory().createDotSelector("p", "note"));
  auto decls = factory().createDeclarationList();
  decls->push_back(factory().createDeclaration(prop::TextAlign, "center"));
  sheet.addRule(factory().createRule(list, decls));

  // Neither "p.note" nor "div p" adds to "p": the lookup compares whole texts and does no
  // cascading by element or ancestor.
  EXPECT_EQ(sheet.styleFor("p").values, (std::map<PropertyId, std::string>{{prop::Color, "red"}}));
  EXPECT_EQ(sheet.styleFor("p.note").values,
            (std::map<PropertyId, std::string>{{prop::FontStyle, "italic"}, {prop::TextAlign, "center"}}));
  EXPECT_EQ(sheet.styleFor("div p").values.size(), 1u);
  EXPECT_EQ(sheet.styleFor("h1").getValue(prop::Display), "block");
  EXPECT_EQ(sheet.styleFor("h2").getValue(prop::Display), "block");
  // A text that no rule carries still returns a style, one with no values.
  EXPECT_TRUE(sheet.styleFor("H1").values.empty());
  EXPECT_TRUE(sheet.styleFor("h1 ").values.empty());
  EXPECT_TRUE(sheet.styleFor("").values.empty());
}

TEST(StyleForTest, EntriesAreCachedAndNeverRecomputed) {
  Stylesheet sheet;
  addRule(sheet, {"h1"}, {{prop::Color, "red"}});
  const SelectorStyle& first = sheet.styleFor("h1");
  // Added after "h1" was looked up, so its blue never reaches that entry. "h3" is first asked for
  // later and does see it.
  addRule(sheet, {"h1", "h3"}, {{prop::Color, "blue"}});
  const SelectorStyle& again = sheet.styleFor(std::string("h1"));
  // The addresses are compared, not just the contents: a reference from an earlier call stays good
  // while rules are added and further lookups run.
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(again.getValue(prop::Color), "red");
  EXPECT_EQ(sheet.styleFor("h3").getValue(prop::Color), "blue");
}

TEST(CollectDeclarationsTest, RuleOrderThenSourceOrderEachRuleOnce) {
  Stylesheet sheet;
  // The selector is named twice in one rule, yet the rule counts once: "red" and "left" appear a
  // single time in the result.
  addRule(sheet, {"h1", "h1"}, {{prop::Color, "red"}, {prop::Float, "left"}});
  addRule(sheet, {"h2"}, {{prop::Color, "green"}});
  addRule(sheet, {"h2", "h1"}, {{prop::Color, "blue"}});
  std::vector<std::string> values;
  for (const Declaration* d : sheet.collectDeclarations("h1")) values.push_back(d->value());
  EXPECT_EQ(values, (std::vector<std::string>{"red", "left", "blue"}));
  EXPECT_TRUE(sheet.collectDeclarations("h3").empty());
  // The same object is expected, not an equal copy, so the returned pointers are good only as long
  // as the sheet keeps its rules.
  EXPECT_EQ(sheet.collectDeclarations("h2")[0], sheet.rules()[1]->declarations()[0]);
}

// Records the order in which model objects are destroyed.
std::vector<std::string> destroyed;

// The destructor body runs before the base part is torn down, so name() can still be read there.
struct TracedSelector : SimpleSelector {
  using SimpleSelector::SimpleSelector;
  ~TracedSelector() override { destroyed.push_back(name()); }
};
struct TracedDeclaration : Declaration {
  using Declaration::Declaration;
  ~TracedDeclaration() override { destroyed.push_back(value()); }
};

TEST(StylesheetTest, DestroysRulesLastToFirstDeclarationsBeforeSelectors) {
  // The log lives at namespace scope and would otherwise carry entries over when the test is
  // repeated in one process.
  destroyed.clear();
  {
    Stylesheet sheet;
    for (const char* r : {"A", "B"}) {
      auto selectors = factory().createSelectorList();
      auto declarations = factory().createDeclarationList();
      for (const char* n : {"s1", "s2"}) selectors->push_back(std::make_unique<TracedSelector>(std::string(r) + n));
      for (const char* n : {"d1", "d2"})
        declarations->push_back(std::make_unique<TracedDeclaration>(prop::Color, std::string(r) + n));
      sheet.addRule(factory().createRule(selectors, declarations));
    }
    // Creates a cached style before the sheet goes. The log must still hold each traced object
    // exactly once, so the lookup may not destroy or take over any of them.
    sheet.styleFor("As1");
  }
  // Rule B goes before rule A, and inside each the declarations go before the selectors, both from
  // last to first. A plain std::vector promises no order for destroying its elements, so a change
  // of container or of member order can break this.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"Bd2", "Bd1", "Bs2", "Bs1", "Ad2", "Ad1", "As2", "As1"}));
}

}  // namespace
}  // namespace cssfilter
