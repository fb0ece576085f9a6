// Shorthand expansion: which longhands each shorthand produces, with which
// values and in which order.  Every expansion still passes the value check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/parse_observer.h"
#include "css/property_dispatch.h"
#include "css/shorthands.h"
#include "css/support/reference_sheet.h"
#include "css/value_resolver.h"

namespace cssfilter {
namespace {

using testing::declarationsOf;
using testing::dumpLonghands;
using testing::LonghandList;

struct Case {
  const char* body;
  const char* dump;
};

void expectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(declarationsOf(c.body), c.dump) << "body: " << c.body;
}

TEST(ParserShorthand, FontFamilyKeepsTheFirstFamily) {
  expectAll({
      {"font-family:Arial, Helvetica, sans-serif", "font-family:Arial"},
      {"font-family:'Times New Roman', serif", "font-family:Times New Roman"},
      {"font-family:\"Courier New\", monospace", "font-family:Courier New"},
      {"font-family:'Times, New' x", "font-family:Times, New"},
      {"font-family:'Unclosed, x", "font-family:Unclosed, x"},
      {"font-family:'a\" b', c", "font-family:a\" b"},
      {"font-family:a b,c", "font-family:a b"},
      {"font-family:, x", ""},
      {"FONT-FAMILY:Verdana", "font-family:Verdana"},
  });

  // Only a quote at the very start opens a quoted name; after blanks it stays
  // in the name, and addDeclaration removes the outer pair.
  const std::pair<const char*, const char*> direct[] = {
      {"  'Times New Roman', serif", "font-family:Times New Roman"},
      {"  'Times New Roman' x, serif", "font-family:'Times New Roman' x"},
      {"' '", ""},
      {"'  Arial  '", "font-family:Arial"},
      {"   ", ""},
      {"", ""},
  };
  for (const auto& [value, dump] : direct) {
    LonghandList list;
    shorthand::fontFamily(list, value);
    EXPECT_EQ(dumpLonghands(list.longhands), dump) << "value: '" << value << "'";
  }
}

TEST(ParserShorthand, FontSplitsIntoLonghandsWordByWord) {
  expectAll({
      {"font:bold 12px/14px Verdana, sans-serif",
       "font-weight:bold;font-size:12px;line-height:14px;font-family:Verdana"},
      {"font:italic small-caps 10pt Arial",
       "font-style:italic;font-variant:small-caps;font-size:10pt;font-family:Arial"},
      {"font:12 Arial", "font-size:12;font-family:Arial"},
      {"font:100 Arial", "font-weight:100;font-family:Arial"},
      {"font:large Arial", "font-family:large"},
      {"font:inherit", "font-family:inherit"},
      {"font:12PX Arial", "font-size:12px;font-family:Arial"},
      {"font:BOLD Oblique 12pt Arial", "font-weight:bold;font-style:oblique;font-size:12pt;font-family:Arial"},
      {"font:normal", "font-style:normal"},
      {"font:12px/normal Arial", "font-size:12px;line-height:normal;font-family:Arial"},
      // A size/line-height pair must itself look like a length.
      {"font:12/14 Arial", "font-family:12/14"},
      // A bare line-height is a multiple of the size.
      {"font:12px/1.25 Arial", "font-size:12px;line-height:125%;font-family:Arial"},
      // A quoted family spans words; its words are still examined one by one.
      {"font:12pt 'Times New Roman', serif", "font-size:12pt;font-family:Times New Roman"},
      {"font:12pt 'My Bold Font' italic", "font-size:12pt;font-family:My Bold Font;font-weight:bold;font-style:italic"},
      {"font:12pt \"Arial 10px\"", "font-size:12pt;font-family:Arial 10px;font-size:10px\""},
      {"font:'Unclosed Name", "font-family:Unclosed Name"},
      {"font:bold x-large", "font-weight:bold;font-family:x-large"},
  });
}

TEST(ParserShorthand, MarginAndPaddingDistributeOverSides) {
  expectAll({
      {"margin:1px", "margin-top:1px;margin-bottom:1px;margin-right:1px;margin-left:1px"},
      {"margin:1px 2px", "margin-top:1px;margin-bottom:1px;margin-right:2px;margin-left:2px"},
      {"margin:1px 2px 3px", "margin-top:1px;margin-right:2px;margin-left:2px;margin-bottom:3px"},
      {"margin:1px 2px 3px 4px", "margin-top:1px;margin-right:2px;margin-bottom:3px;margin-left:4px"},
      {"margin:1px 2px 3px 4px 5px", ""},
      {"margin:1px  2px", "margin-top:1px;margin-bottom:1px;margin-right:2px;margin-left:2px"},
      // A bare zero is a zero length; another bare number is refused.
      {"margin:0 2", "margin-top:0pt;margin-bottom:0pt"},
      {"margin:1px auto", "margin-top:1px;margin-bottom:1px"},
      {"margin:'1px 2px'", "margin-top:1px;margin-bottom:1px;margin-right:2px;margin-left:2px"},
      {"padding:1pc 2mm", "padding-top:1pc;padding-bottom:1pc;padding-right:2mm;padding-left:2mm"},
      {"PADDING:5%", "padding-top:5%;padding-bottom:5%;padding-right:5%;padding-left:5%"},
  });
}

TEST(ParserShorthand, BorderGroupsDistributeTheirWordsAsWritten) {
  expectAll({
      {"border-width:thin",
       "border-top-width:thin;border-bottom-width:thin;border-right-width:thin;border-left-width:thin"},
      {"border-width:1px thick",
       "border-top-width:1px;border-bottom-width:1px;border-right-width:thick;border-left-width:thick"},
      {"border-style:solid dotted dashed double",
       "border-top-style:solid;border-right-style:dotted;border-bottom-style:dashed;border-left-style:double"},
      // A misspelt style is passed on and refused there.
      {"border-style:solid soild", "border-top-style:solid;border-bottom-style:solid"},
      {"border-color:red green blue",
       "border-top-color:red;border-right-color:green;border-left-color:green;border-bottom-color:blue"},
      {"border-color:red green blue white black", ""},
  });
}

TEST(ParserShorthand, BorderSortsWordsIntoWidthsStylesAndColours) {
  const char* fourSolid =
      "border-top-style:solid;border-bottom-style:solid;border-right-style:solid;border-left-style:solid";
  expectAll({
      {"border:1px solid Red",
       (std::string("border-top-width:1px;border-bottom-width:1px;border-right-width:1px;border-left-width:1px;") +
        fourSolid +
        ";border-top-color:red;border-bottom-color:red;border-right-color:red;border-left-color:red")
           .c_str()},
      {"border:thin solid",
       (std::string("border-top-width:2px;border-bottom-width:2px;border-right-width:2px;border-left-width:2px;") +
        fourSolid)
           .c_str()},
      {"border:1px 2px solid",
       (std::string("border-top-width:1px;border-bottom-width:1px;border-right-width:2px;border-left-width:2px;") +
        fourSolid)
           .c_str()},
      {"border:solid red blue",
       (std::string(fourSolid) +
        ";border-top-color:red;border-bottom-color:red;border-right-color:blue;border-left-color:blue")
           .c_str()},
      // Words of no kind are ignored, including a length in capitals.
      {"border:1PX soild solid", fourSolid},
      {"border:none", "border-top-style:none;border-bottom-style:none;border-right-style:none;border-left-style:none"},
      {"border:1px 2px 3px 4px 5px solid", fourSolid},
      {"border:solid red green blue white black", fourSolid},
  });
}

TEST(ParserShorthand, BorderSideSetsOneSide) {
  expectAll({
      {"border-left:2px dashed #00f", "border-left-width:2px;border-left-style:dashed;border-left-color:#00f"},
      {"border-top:medium", "border-top-width:4px"},
      {"border-right:THICK Solid", "border-right-width:6px;border-right-style:Solid"},
      {"border-bottom:Red thin", "border-bottom-color:red;border-bottom-width:2px"},
      {"border-top:1px 2px", "border-top-width:1px;border-top-width:2px"},
      {"border-top:soild 1PX", ""},
      {"BORDER-TOP:1px", "border-top-width:1px"},
  });
}

TEST(ParserShorthand, TextDecorationListStyleAndBackground) {
  expectAll({
      {"text-decoration:underline line-through", "text-decoration:underline line-through"},
      {"text-decoration:overline", ""},
      {"text-decoration:none", "text-decoration:none"},
      // Keywords count in any letter case and keep the case they were written in.
      {"text-decoration:UNDERLINE Line-Through", "text-decoration:UNDERLINE Line-Through"},
      {"text-decoration:blink underline", "text-decoration:underline"},
      {"text-decoration:inherit", ""},

      {"list-style:square inside", "list-style-type:square;list-style-position:inside"},
      {"list-style:outside disc", "list-style-position:outside;list-style-type:disc"},
      {"list-style:url(bullet.png)", ""},  // offered, but no list-style-image is kept
      {"list-style:none", ""},
      {"list-style:hebrew", ""},
      {"list-style:Square INSIDE", "list-style-type:Square;list-style-position:INSIDE"},
      {"list-style:georgian armenian", "list-style-type:georgian;list-style-type:armenian"},

      {"background:#fff url(x.png) no-repeat", "background-color:#fff"},
      {"background:Red", "background-color:red"},
      {"background:transparent", "background-color:transparent"},
      {"background:rgba(0, 0, 0, 0.5) url(x.png)", "background-color:rgba(0, 0, 0, 0.5)"},
      {"background:red blue", "background-color:red;background-color:blue"},
      // Without a colour the shorthand resets it, unless a word is no part of a
      // background layer (position, size, repetition, attachment, box, image).
      {"background:none", "background-color:transparent"},
      {"background:NONE", "background-color:transparent"},
      {"background:url(a.png) no-repeat fixed", "background-color:transparent"},
      {"background:center/cover", "background-color:transparent"},
      {"background:0 0 / 10px auto round space", "background-color:transparent"},
      {"background:url(a.png), linear-gradient(red, blue) 50%", "background-color:transparent"},
      {"background:-webkit-linear-gradient(top, red, blue) content-box", "background-color:transparent"},
      {"background:url(a.png) sideways", ""},
      {"background:left/wide", ""},
      {"background:inherit", ""},
      {"background:", ""},
  });

  // list-style hands its image word on under list-style-image.
  LonghandList list;
  shorthand::listStyle(list, "url(bullet.png) square");
  EXPECT_EQ(dumpLonghands(list.longhands), "list-style-type:square");
}

TEST(ParserShorthand, HelpersSplitAndClassifyWords) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(splitValue("1px  solid red"), (Words{"1px", "solid", "red"}));
  EXPECT_EQ(splitValue("'a b'"), (Words{"a", "b"}));
  EXPECT_EQ(splitValue("\"a b'"), (Words{"a", "b"}));
  EXPECT_EQ(splitValue("a\tb"), (Words{"a\tb"}));
  EXPECT_EQ(splitValue("a \tb"), (Words{"a", "b"}));
  EXPECT_EQ(splitValue(" a"), (Words{"", "a"}));
  EXPECT_EQ(splitValue(""), (Words{""}));
  EXPECT_EQ(splitValue("'"), (Words{""}));
  EXPECT_EQ(splitValue("a "), (Words{"a"}));
  // A function is one word; one left open at the end is no word at all.
  EXPECT_EQ(splitValue("1px rgb(0, 0, 0) x"), (Words{"1px", "rgb(0, 0, 0)", "x"}));
  EXPECT_EQ(splitValue("1px rgb(0, 0"), (Words{"1px"}));
  EXPECT_EQ(splitValue("a) b"), (Words{"a)", "b"}));

  EXPECT_TRUE(isBorderStyle("SOLID"));
  EXPECT_TRUE(isBorderStyle("none"));
  EXPECT_TRUE(isBorderStyle("Outset"));
  EXPECT_FALSE(isBorderStyle("thin"));
  EXPECT_FALSE(isBorderStyle("inherit"));

  EXPECT_EQ(borderWidthPixels("thin"), 2);
  EXPECT_EQ(borderWidthPixels("Medium"), 4);
  EXPECT_EQ(borderWidthPixels("THICK"), 6);
  EXPECT_EQ(borderWidthPixels("1px"), 0);
  EXPECT_EQ(borderWidthPixels("thinner"), 0);
}

// What became of each longhand's value, in order.
class FateRecorder final : public ParseObserver {
 public:
  void valueResolved(PropertyId id, std::string_view from, std::string_view to) override {
    log += "resolved " + std::to_string(id) + " " + std::string(from) + " > " + std::string(to) + "; ";
  }
  void valueUnresolved(PropertyId id, std::string_view value, Unresolved why, std::string_view) override {
    log += "unresolved " + std::to_string(id) + " " + std::string(value) + " " +
           std::to_string(static_cast<int>(why)) + "; ";
  }
  void valueRefused(PropertyId id, std::string_view value) override {
    log += "refused " + std::to_string(id) + " " + std::string(value) + "; ";
  }
  std::string log;
};

// A value that several sides share is resolved and checked once for them:
// each side is still told and given what it would be on its own.
TEST(ParserShorthand, ASharedSideValueFaresAsOnEachSideAlone) {
  struct Group {
    void (*handler)(LonghandSink&, std::string_view);
    PropertyId top, right, bottom, left;
  };
  const Group groups[] = {
      {shorthand::padding, prop::PaddingTop, prop::PaddingRight, prop::PaddingBottom, prop::PaddingLeft},
      {shorthand::margin, prop::MarginTop, prop::MarginRight, prop::MarginBottom, prop::MarginLeft},
      {shorthand::borderWidth, prop::BorderTopWidth, prop::BorderRightWidth, prop::BorderBottomWidth,
       prop::BorderLeftWidth},
      {shorthand::borderColor, prop::BorderTopColor, prop::BorderRightColor, prop::BorderBottomColor,
       prop::BorderLeftColor},
  };
  const char* const words[] = {"1rem",      "2EM",         "0",    "12",          "calc(1px + 1rem)",
                               "calc(5vw)", "5vw",         "thin", "transparent", "currentColor",
                               "RED",       "hsl(0 0% 0% / 0)", "bogus"};
  for (const Group& g : groups) {
    for (const char* word : words) {
      for (const bool two : {false, true}) {
        const std::string value = two ? std::string("1pt ") + word : std::string(word);
        LonghandList shared;
        FateRecorder sharedFates;
        shared.diagnostics = &sharedFates;
        g.handler(shared, value);
        LonghandList alone;
        FateRecorder aloneFates;
        alone.diagnostics = &aloneFates;
        addDeclaration(alone, g.top, two ? "1pt" : word);
        addDeclaration(alone, g.bottom, two ? "1pt" : word);
        addDeclaration(alone, g.right, word);
        addDeclaration(alone, g.left, word);
        EXPECT_EQ(dumpLonghands(shared.longhands), dumpLonghands(alone.longhands)) << value;
        EXPECT_EQ(sharedFates.log, aloneFates.log) << value;
      }
    }
  }
}

}  // namespace
}  // namespace cssfilter
