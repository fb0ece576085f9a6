// Rule preludes -> selector names: the name of each piece, the split at
// commas, and the tidying of spaces and combinators.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/import_sheet.h"
#include "css/selector_parser.h"
#include "css/support/reference_sheet.h"

namespace cssfilter {
namespace {

// The names forEachSelectorName gives for a prelude, in order.
std::vector<std::string> namesOf(std::string_view prelude) {
  std::vector<std::string> names;
  SelectorScratch scratch;
  forEachSelectorName(prelude, scratch, [&](std::string_view name) { names.emplace_back(name); });
  return names;
}

TEST(ParserSelector, EachPieceNamesItsTidiedText) {
  const std::pair<const char*, const char*> cases[] = {
      {"h1", "h1"},
      {"*", "*"},
      {".note", ".note"},
      {"p.note", "p.note"},
      {"#main", "#main"},
      {"div#main", "div#main"},
      {"div  >  p.note", "div>p.note"},
      {"ul li", "ul li"},
      {"a:hover", "a:hover"},
      {"#main.wide", "#main.wide"},
      {"*.x", "*.x"},
      {" * ", "*"},
      {"* p", "* p"},
      {"p.a.b", "p.a.b"},
      {"div.a p", "div.a p"},
      {"a#b#c", "a#b#c"},
      {"p.", "p."},
      {"H1", "H1"},
  };
  for (const auto& [piece, name] : cases) {
    SCOPED_TRACE(piece);
    const std::vector<std::string> names = namesOf(piece);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], name);
  }
}

TEST(ParserSelector, GroupsSplitAtCommas) {
  struct GroupCase {
    const char* prelude;
    std::size_t count;
    const char* names;  // joined by "|"
  };
  const GroupCase cases[] = {
      {"h1 ,  h2 ", 2, "h1|h2"},
      {"h1,,h2,", 2, "h1|h2"},
      {",,", 0, ""},
      {"a\n,\tb", 2, "a|b"},  // control characters are ignored
      // Pieces of spaces only name nothing.
      {" ", 0, ""},
      {"  ", 0, ""},
      {"x , ", 1, "x"},
      {"a , , b", 2, "a|b"},
      {"a, ", 1, "a"},
      // A backslash escapes the byte after it, a comma or a control
      // character (which is dropped all the same), near and far from the
      // start of the prelude.
      {"a\\,b", 1, "a,b"},
      {"a\\\n.c,d", 2, "a.c|d"},
      {"a\\", 1, "a"},
      {".a-very-long-class\\,name-x, .second-long-class\tname", 2,
       ".a-very-long-class,name-x|.second-long-classname"},
      {".a-very-long-class-name\\\n.x,y", 2, ".a-very-long-class-name.x|y"},
      // Tidying knows no escapes: an escaped space at the end is trimmed.
      {"a\\ ,b", 2, "a|b"},
      {".a-very-long-class-name\\ ,b", 2, ".a-very-long-class-name|b"},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.prelude);
    const std::vector<std::string> list = namesOf(c.prelude);
    ASSERT_EQ(list.size(), c.count);
    std::string names;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) names += '|';
      names += list[i];
    }
    EXPECT_EQ(names, c.names);
  }
  EXPECT_TRUE(namesOf("").empty());
}

TEST(ParserSelector, TidyingShrinksSpacesAndTakesThemFromCombinators) {
  const std::pair<const char*, const char*> cases[] = {
      {" h1 ", "h1"},
      {"ul   li", "ul li"},
      {"a\t\tb", "a\tb"},  // a run keeps its first byte
      {"a \t b", "a b"},
      {"a  >  b", "a>b"},
      {"a+ b", "a+b"},
      {"a +b", "a+b"},
      {"a > > b", "a>>b"},
      {"a >+ b", "a>+b"},
      {"> a", ">a"},
      {"a >", "a>"},
      {"a\t>\tb", "a>b"},
      {"a ~ b", "a ~ b"},  // no other combinator is tidied
      {"a , b", "a , b"},
      {" ", " "},
      {"  ", ""},
      {"x", "x"},
      {">", ">"},
      {" >", ">"},
  };
  for (const auto& [in, out] : cases) {
    std::string tidied;
    const bool names = tidySelector(in, tidied);
    EXPECT_EQ(tidied, out) << "piece: '" << in << "'";
    EXPECT_EQ(names, tidied.find_first_not_of(" \t") != std::string::npos) << "piece: '" << in << "'";
  }
}

// Each compound with the combinator that joins it to the one before
// ("" for the first), as "<combinator>text" joined by "|".
std::string compoundsOf(std::string_view selector) {
  std::string out;
  for (const SelectorCompound& part : selectorCompounds(selector)) {
    if (!out.empty()) out += '|';
    if (part.combinator != 0) out += part.combinator;
    out += selector.substr(part.begin, part.end - part.begin);
  }
  return out;
}

TEST(ParserSelector, CompoundsAreCutAtCombinatorsOutsideBracketsQuotesAndEscapes) {
  const std::pair<const char*, const char*> cases[] = {
      {"a", "a"},
      {"div.note p", "div.note| p"},
      {"a>b+c~d", "a|>b|+c|~d"},
      {"a > b ~ c", "a|>b|~c"},
      {"ul.nav-list li:not(.x > .y) a[href~='a b']", "ul.nav-list| li:not(.x > .y)| a[href~='a b']"},
      {"a[title=\"x > y\"] + b", "a[title=\"x > y\"]|+b"},
      {"a\\ b c", "a\\ b| c"},
      {"a:is([x], (y z)) b", "a:is([x], (y z))| b"},
      {"p ", "p"},
      {"a-long-class-name-with-no-combinator-in-it", "a-long-class-name-with-no-combinator-in-it"},
  };
  for (const auto& [selector, expected] : cases) EXPECT_EQ(compoundsOf(selector), expected) << selector;
}

TEST(ParserSelector, SelectorTextsReachTheStyleSheetAsWritten) {
  using testing::parseToDump;
  EXPECT_EQ(parseToDump("h1, h2 {color:red}"), "h1,h2{color:red}");
  EXPECT_EQ(parseToDump(",,{color:red}"), "{color:red}");
  EXPECT_EQ(parseToDump("x; {color:red}"), "{color:red}");
  EXPECT_EQ(parseToDump("div > p , a + b , ul  li{color:red}"), "div>p,a+b,ul li{color:red}");

  // Texts that differ in letter case are different selectors.
  ImportSheet sheet;
  ASSERT_EQ(sheet.parse("H1{color:red} h1{color:blue}"), 0);
  ASSERT_EQ(sheet.selectorCount(), 2u);
  const std::pair<const char*, const char*> expected[] = {{"H1", "red"}, {"h1", "blue"}};
  for (SelectorId id = 0; id < 2; ++id) {
    EXPECT_EQ(sheet.selectorName(id), expected[id].first);
    std::string values;
    sheet.forEachLonghand(id, [&](PropertyId property, std::string_view value) {
      EXPECT_EQ(property, prop::Color);
      values += value;
    });
    EXPECT_EQ(values, expected[id].second);
  }
}

}  // namespace
}  // namespace cssfilter

namespace cssfilter {
namespace {

// The selectors whose custom properties reach a selector's elements.
TEST(ParserSelector, InheritedScopesNearestFirst) {
  const std::pair<const char*, std::vector<std::string_view>> cases[] = {
      {"p", {}},
      {"p.note:hover", {"p.note", "p"}},
      {".modal-close::before", {".modal-close"}},
      {".a b", {"b", ".a"}},
      {".table>:not(caption)>*>*", {"*", ".table>:not(caption)>*", ".table>:not(caption)", ".table"}},
      {".navbar-dark .navbar-nav .nav-link.active",
       {".navbar-dark .navbar-nav .nav-link", ".nav-link.active", ".nav-link", ".navbar-dark .navbar-nav",
        ".navbar-dark"}},
      // Siblings pass nothing on; the sibling compound's own ancestors do.
      {".x+.y", {".y"}},
      {".p .x ~ .y", {".y", ".p"}},
      // Conditions in parentheses, brackets and quotes are not cut.
      {"a[title=\"a b.c\"]:not(.x .y)", {"a[title=\"a b.c\"]", "a"}},
      {":root:not([data-theme=dark])", {":root"}},
  };
  for (const auto& [selector, scopes] : cases) EXPECT_EQ(inheritedScopes(selector), scopes) << selector;
}

}  // namespace
}  // namespace cssfilter
