// Rule preludes -> selector objects: the class chosen for each piece, its
// element and rest, and the tidying of spaces and combinators.
#include <gtest/gtest.h>

#include <string>

#include "css/parser.h"
#include "css/selector_parser.h"
#include "css/stylesheet.h"
#include "css/support/stylesheet_dump.h"

namespace cssfilter {
namespace {

struct SelectorCase {
  const char* piece;
  const char* name;  // normalised text
  int kind;          // 1 simple, 2 wildcard, 3 dot, 4 hash
  const char* element;
  const char* rest;  // className or idName
};

TEST(ParserSelector, PiecesBecomeSelectorsOfTheRightClass) {
  const SelectorCase cases[] = {
      {"h1", "h1", 1, "h1", ""},
      {"*", "*", 2, "*", ""},
      {".note", ".note", 3, "", "note"},
      {"p.note", "p.note", 3, "p", "note"},
      {"#main", "#main", 4, "", "main"},
      {"div#main", "div#main", 4, "div", "main"},
      {"div  >  p.note", "div>p.note", 3, "div>p", "note"},
      {"ul li", "ul li", 1, "ul li", ""},
      {"a:hover", "a:hover", 1, "a:hover", ""},
      {"#main.wide", "#main.wide", 3, "#main", "wide"},
      {"*.x", "*.x", 3, "*", "x"},
      // Only exactly "*" is the universal selector.
      {" * ", "*", 2, "*", ""},
      {"* p", "* p", 1, "* p", ""},
      // The first marker splits; the rest keeps further markers and spaces.
      {"p.a.b", "p.a.b", 3, "p", "a.b"},
      {"div.a p", "div.a p", 3, "div", "a p"},
      {"a#b#c", "a#b#c", 4, "a", "b#c"},
      {"p.", "p.", 3, "p", ""},
      {"H1", "H1", 1, "H1", ""},
  };
  for (const SelectorCase& c : cases) {
    SCOPED_TRACE(c.piece);
    const auto list = parseSelectorGroup(c.piece);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    const Selector* selector = (*list)[0];
    EXPECT_EQ(selector->name(), c.name);
    EXPECT_EQ(selector->kind(), c.kind);
    const auto* simple = dynamic_cast<const SimpleSelector*>(selector);
    ASSERT_NE(simple, nullptr);
    EXPECT_EQ(simple->element(), c.element);
    if (const auto* dot = dynamic_cast<const DotSelector*>(selector)) {
      EXPECT_EQ(dot->className(), c.rest);
    }
    if (const auto* hash = dynamic_cast<const HashSelector*>(selector)) {
      EXPECT_EQ(hash->idName(), c.rest);
    }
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
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.prelude);
    const auto list = parseSelectorGroup(c.prelude);
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), c.count);
    std::string names;
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i > 0) names += '|';
      names += (*list)[i]->name();
      EXPECT_EQ((*list)[i]->kind(), 1);
    }
    EXPECT_EQ(names, c.names);
  }
  EXPECT_FALSE(parseSelectorGroup(""));
}

TEST(ParserSelector, NormalisingTidiesSpacesAndCombinators) {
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
    std::string piece = in;
    normalizeSelector(piece);
    EXPECT_EQ(piece, out) << "piece: '" << in << "'";
  }
}

TEST(ParserSelector, SelectorTextsReachTheStyleSheetAsWritten) {
  using testing::parseToDump;
  EXPECT_EQ(parseToDump("h1, h2 {color:red}"), "h1,h2{color:red}");
  EXPECT_EQ(parseToDump(",,{color:red}"), "{color:red}");
  EXPECT_EQ(parseToDump("x; {color:red}"), "{color:red}");
  EXPECT_EQ(parseToDump("div > p , a + b , ul  li{color:red}"), "div>p,a+b,ul li{color:red}");

  Stylesheet sheet;
  ASSERT_EQ(parseStylesheet("H1{color:red} h1{color:blue}", sheet), 0);
  EXPECT_EQ(sheet.styleFor("H1").getValue(prop::Color), "red");
  EXPECT_EQ(sheet.styleFor("h1").getValue(prop::Color), "blue");
}

}  // namespace
}  // namespace cssfilter
