// Declaration blocks and the value check: which bytes reach a value, and which
// values each longhand keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "css/property_dispatch.h"
#include "css/support/reference_sheet.h"
#include "css/value_check.h"
#include "css/vocabulary_ids.h"

namespace cssfilter {
namespace {

using testing::declarationsOf;

// Pins down how the text of a declaration block turns into stored declarations and which values a
// property id accepts. Whole bodies go through declarationsOf and are compared as a text dump,
// while isValidValue, addDeclaration, withoutOuterQuotes, isLengthValue and isAllDigits are called
// directly. The tests are mostly tables of input and expected result. They share no state, so they
// can run in any order.
TEST(ParserValues, BlockBodiesBecomeDeclarations) {
  // Left is the body, right the expected dump: name:value pairs joined by ";", or an empty text
  // when nothing is stored. Names come out in lower case and values keep theirs, so "Margin-Top :
  // 2PX" gives "margin-top:2PX". In the row with an escaped ";" the value runs on to the end of
  // the body and its second colon is then dropped as a byte outside the alphabet, which leaves
  // "colorred".
  const std::pair<const char*, const char*> cases[] = {
      {"color: Red ;", "color:Red"},  // checked lowered and trimmed, kept as written
      {"color:red;margin-top:1px", "color:red;margin-top:1px"},
      {"color:red;;margin-top:1px;", "color:red;margin-top:1px"},
      {"COLOR:red", "color:red"},
      {"Margin-Top : 2PX", "margin-top:2PX"},
      {"background-color:#FfF", "background-color:#FfF"},
      // No colon, empty name or empty value: nothing.
      {"color", ""},
      {"color:", ""},
      {"color:  ;", ""},
      {":red", ""},
      {"color red; margin-top:1px", "margin-top:1px"},
      // Bytes outside the value alphabet are removed from inside the value.
      {"color:r_e+d", "color:red"},
      {"font-family:a:b", "font-family:ab"},
      {"font-family:a[b]=c!", "font-family:abc"},
      // Bytes 0x80-0xFF are letters of the ANSI code page.
      {"font-family:Caf\xe9", "font-family:Caf\xe9"},
      {"font-family:\xa0\xff", "font-family:\xa0\xff"},
      // A priority marker ends the value; the rest of the declaration goes.
      {"color:red !important", "color:red"},
      {"font-family:Arial !important", "font-family:Arial"},
      {"color:red!IMPORTANT;margin-top:1px", "color:red;margin-top:1px"},
      {"color:red ! important x y;margin-top:1px", "color:red;margin-top:1px"},
      {"margin-top:1px !important:x", "margin-top:1px"},
      {"font-family:a !importantly", "font-family:a importantly"},
      {"font-family:a!imp", "font-family:aimp"},
      // The word ends the marker only where no name byte follows it: "_",
      // "-", a digit, a letter or a byte 0x80-0xFF makes it part of the value.
      {"font-family:a !important_b", "font-family:a importantb"},
      {"font-family:a !important-b", "font-family:a important-b"},
      {"font-family:a !important1", "font-family:a important1"},
      {"font-family:a !important\xe9", "font-family:a important\xe9"},
      {"font-family:a !important\t;margin-top:1px", "font-family:a;margin-top:1px"},
      {"font-family:a !important", "font-family:a"},
      {"font-family:a !importan", "font-family:a importan"},
      {"font-family:a !importanx", "font-family:a importanx"},
      {"font-family:a !xmportant", "font-family:a xmportant"},
      {"font-family:a !\n\timportant", "font-family:a"},
      // A backslash stays, with the byte it escapes; an escaped ";" or ":"
      // neither ends the declaration nor the name.
      {"font-family:a\\_b\\!important\\", "font-family:a\\_b\\!important\\"},
      {"font-family:a\\3b b", "font-family:a\\3b b"},
      {"font-family:a\\;color:red", "font-family:a\\;colorred"},
      {"font\\:family:a;color:red", "color:red"},
      // Declarations end at a ";" outside strings and brackets; the name at
      // the first ":" outside them.  Strings keep every byte, and no
      // priority marker is looked for in them.
      {"font-family:\"a;b:c\";color:red", "font-family:a;b:c;color:red"},
      {"font-family:'a !important_&+';color:red", "font-family:a !important_&+;color:red"},
      {"color:red;x:f(a;color:blue)", "color:red"},
      {"color:red;x:[a;color:blue]", "color:red"},
      {"color:red;x:{a;color:blue", "color:red"},
      {"color:red;x:(];color:blue);y:(", "color:red"},
      {"color:red;x:url(data:image/png;base64,AA==)", "color:red"},
      {"x:(a:b;c);color:red", "color:red"},
      // A string left open at a line break drops its declaration only.
      {"font-family:\"a\n;color:red", "color:red"},
      {"color:red;font-family:'a;b\n", "color:red"},
      // Name bytes are letters, digits, "-" and "*"; the rest is dropped.
      {"mar gin-top:1px", "margin-top:1px"},
      {"*color:red", ""},
      {"c_olor:red", "color:red"},
      // Unknown properties and "outline" store nothing.
      {"border-radius:2px", ""},
      {"outline:1px solid red", ""},
      {"list-style-image:url(x.png)", ""},
      // Values keep their inner spaces one for one; outer quotes are removed.
      {"quotes:'a'  'b'", "quotes:a'  'b"},
      {"font-family:inherit", "font-family:inherit"},
      {"color:inherit", ""},
  };
  for (const auto& [body, dump] : cases) {
    // A mismatch does not stop the loop, so the body is printed to tell which row failed.
    EXPECT_EQ(declarationsOf(body), dump) << "body: " << body;
  }
  // An empty body and a body that merely stores nothing dump differently: "(none)" for the first,
  // an empty text for the single space below.
  EXPECT_EQ(declarationsOf(""), "(none)");
  EXPECT_EQ(declarationsOf(" "), "");
}

// One row is a cross product: each id in it must keep every accepted value and refuse every
// refused one. An empty list leaves that side unchecked, and an id may stand in several rows whose
// demands add up.
struct AcceptanceRow {
  std::vector<int> ids;
  std::vector<const char*> accepted;
  std::vector<const char*> refused;
};

TEST(ParserValues, EachLonghandKeepsItsOwnValues) {
  // Ids are plain numbers, which lets the last row try ones that keep nothing, even -1. They have
  // to stay in step with the vocabulary ids. Id 2 shows how rows add up: it shares the colour row
  // with 8 to 11, 24 and 76, then alone accepts "transparent", which the others must refuse. Near
  // misses matter as much as hits: "re" is only the start of a colour name, and the margin-like
  // row with id 47 refuses a "0" without a unit.
  const AcceptanceRow rows[] = {
      {{1}, {"fixed", "scroll", "SCROLL"}, {"inherit", "auto", "local"}},
      {{2, 8, 9, 10, 11, 24, 76},
       {"red", "Red", "#abc", "#A0B0C0", "rgb(1,2,3)", "RGBA(1 2 3 / 50%)", "hsl(0, 0%, 0%)", "window"},
       {"inherit", "12px", "#abcd", "re", "currentcolor"}},
      // Only a background can be none.
      {{2}, {"transparent", "Transparent"}, {}},
      {{8, 9, 10, 11, 24, 76}, {}, {"transparent"}},
      {{3, 4, 5, 23, 25, 26, 27, 28}, {}, {"none", "url(x)", "auto", "repeat", "inherit", ""}},
      {{6}, {"collapse", "separate"}, {"none", "inherit"}},
      {{7}, {"2px", "1.5em"}, {"2", "auto"}},
      {{12, 13, 14, 15, 58},
       {"none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset", "SOLID"},
       {"thin", "inherit", "1px"}},
      {{16, 17, 18, 19, 59}, {"medium", "thick", "thin", "1px", "1PX", "0px"}, {"1", "auto", "none"}},
      {{20, 40, 41, 71, 80}, {"auto", "1px", "-2em", "50%"}, {"1", "none", "inherit"}},
      {{21}, {"top", "bottom"}, {"left"}},
      {{22}, {"none", "left", "right", "both"}, {"top"}},
      {{29}, {"ltr", "rtl"}, {"auto"}},
      {{30},
       {"none", "inline", "block", "list-item", "run-in", "table", "inline-table", "table-row-group",
        "table-header-group", "table-footer-group", "table-row", "table-column-group", "table-column",
        "table-cell", "table-caption", "inline-block", "inline-flex", "inline-grid", "flex", "grid",
        "flow-root", "BLOCK"},
       {"compact", "marker", "inherit", "contents"}},
      {{31}, {"show", "hide"}, {"none"}},
      {{32}, {"none", "left", "right"}, {"both", "center"}},
      {{33}, {"Arial", "inherit", "", "!"}, {}},
      {{34}, {"12px", "12", "50%", "", "12PT"}, {"small", "12e", "medium", "-1"}},
      {{37}, {"italic", "oblique", "normal"}, {"bold"}},
      {{38}, {"normal", "small-caps"}, {"italic"}},
      {{39},
       {"normal", "bold", "bolder", "lighter", "light", "100", "200", "300", "400", "500", "600", "700", "800",
        "900", "Bold"},
       {"950", "italic", "1000"}},
      {{42, 43}, {"normal", "1px", "120%"}, {"1", "1.2", "auto"}},
      {{45}, {"inside", "outside"}, {"none"}},
      {{46},
       {"none", "disc", "circle", "square", "decimal", "decimal-leading-zero", "lower-roman", "upper-roman",
        "lower-greek", "lower-alpha", "lower-latin", "upper-alpha", "upper-latin", "armenian", "georgian"},
       {"hebrew", "cjk-ideographic", "hiragana", "katakana", "hiragana-iroha", "katakana-iroha", "inherit"}},
      {{47, 48, 49, 50, 52, 53, 54, 55, 61, 62, 63, 64, 77}, {"1px", "-1px", "0px", "10%"}, {"0", "auto", "none"}},
      {{56, 85}, {"2", "0", ""}, {"-1", "2px", "auto"}},
      {{57}, {"invert", "red", "#000"}, {"auto", "none"}},
      {{60}, {"hidden", "auto", "visible", "scroll"}, {"none"}},
      {{66, 67}, {"left", "right", "auto", "always", "avoid"}, {"none"}},
      {{68}, {"auto", "avoid"}, {"always"}},
      {{69}, {"absolute", "fixed", "relative", "static"}, {"sticky"}},
      {{70}, {"x", "inherit", "'a' 'b'"}, {""}},
      {{73}, {"auto", "fixed"}, {"none"}},
      {{74}, {"left", "right", "center", "justify"}, {"-x-center", "middle"}},
      {{75}, {"overline", "inherit", "", "anything"}, {}},
      {{79}, {"none", "capitalize", "uppercase", "lowercase"}, {"small-caps"}},
      {{81}, {"normal", "bidi-override", "embed"}, {"none"}},
      {{82}, {"baseline", "sub", "super", "top", "text-top", "middle", "bottom", "text-bottom"},
       {"center", "1px"}},
      {{83}, {"hidden", "visible", "collapse"}, {"none"}},
      {{84}, {"normal", "nowrap", "pre"}, {"pre-wrap"}},
      {{86}, {"1px", "50%"}, {"auto"}},
      {{87}, {"1px", "normal"}, {"auto"}},
      {{88}, {"1", "10", "auto"}, {"-1", "1px"}},
      // Properties the filter does not carry, the shorthands and "outline".
      {{0, 35, 36, 44, 51, 65, 72, 78, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, -1},
       {},
       {"red", "1px", "1", "auto", "normal", "inherit", "none", "url(x)", ""}},
  };
  for (const AcceptanceRow& row : rows) {
    for (const int id : row.ids) {
      for (const char* value : row.accepted) {
        // The check takes a string it may change, so each call gets a fresh copy. Sharing one
        // across ids would hand the later ones text that was already lowered.
        std::string text = value;
        EXPECT_TRUE(isValidValue(static_cast<PropertyId>(id), text)) << "id " << id << " value '" << value << "'";
      }
      for (const char* value : row.refused) {
        std::string text = value;
        EXPECT_FALSE(isValidValue(static_cast<PropertyId>(id), text)) << "id " << id << " value '" << value << "'";
      }
    }
  }
}

TEST(ParserValues, InheritPassesOnlyWhereAnyTextDoes) {
  // The range runs past 103, the highest id in the table above, so numbers beyond the known ones
  // must be refused as well. Upper case shows that the word is matched without regard to case.
  for (int id = 0; id <= 110; ++id) {
    std::string text = "INHERIT";
    // These are the properties that take any text, ids 33, 70 and 75 in the table above. A further
    // property that accepts free text has to be added here, or the loop fails at its id.
    const bool anything = id == prop::FontFamily || id == prop::Quotes || id == prop::TextDecoration;
    EXPECT_EQ(isValidValue(static_cast<PropertyId>(id), text), anything) << "id " << id;
  }
}

TEST(ParserValues, AddDeclarationTrimsTheEndAndKeepsTheCase) {
  // The list acts as the sink: it collects what addDeclaration lets through, in the order of the
  // calls.
  testing::LonghandList list;
  // Only the end is trimmed here. The two leading spaces survive into the expected dump, so a
  // caller that wants them gone has to remove them first.
  addDeclaration(list, "font-family", "  Arial \t ");
  addDeclaration(list, "COLOR", "Red");
  // Blank after trimming, so nothing is stored and the earlier "Red" is neither replaced nor
  // cleared.
  addDeclaration(list, "color", " \t");
  addDeclaration(list, "font-size", "12PT ");
  addDeclaration(list, "outline", "red");
  addDeclaration(list, "no-such-property", "red");
  // Six calls leave three entries: the blank value, "outline" and the unknown name add nothing.
  // "Red" and "12PT" keep their case although the check itself works on lowered text.
  EXPECT_EQ(testing::dumpLonghands(list.longhands), "font-family:  Arial;color:Red;font-size:12PT");
}

TEST(ParserValues, OnePairOfOuterQuotesIsTakenOff) {
  // The two quotes need not be of the same kind, but both ends must be quotes: "x'" stays whole.
  // Just one pair goes, so ''x'' becomes 'x'. A lone quote is first and last byte at once and
  // gives an empty text, a case where blindly cutting two bytes would run below zero length.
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
    EXPECT_EQ(withoutOuterQuotes(input), expected) << input;
  }
  // The sink is handed the value without them.
  testing::LonghandList list;
  // This call passes the property id instead of the name used in the test above, and the quotes
  // are still taken off before the value is stored.
  addDeclaration(list, prop::FontFamily, "'Times New Roman\"");
  EXPECT_EQ(testing::dumpLonghands(list.longhands), "font-family:Times New Roman");
}

TEST(ParserValues, TheCheckLowersItsCopy) {
  std::string text = "12PX";
  // The argument is an output too: the check leaves the lowered text in it. That is why "12PX"
  // passes here while isLengthValue refuses it further down, and why a caller that wants the
  // original case must keep its own copy.
  EXPECT_TRUE(isValidValue(prop::MarginTop, text));
  EXPECT_EQ(text, "12px");
}

TEST(ParserValues, LengthsAndDigits) {
  // The number is not parsed strictly: "1.2.3px" and "-px" pass, as a run of digits, points and a
  // leading minus followed by a unit is enough. What follows the unit is ignored, so "12px/14px"
  // and "1pxx" pass as well.
  for (const char* yes : {".5em", "1.2.3px", "10%", "50%x", "-px", "1cm", "1em", "1in", "1mm", "1pt", "1px",
                          "1pc", "1pxx", "-.5em", "0px", "12px/14px", "1%"}) {
    EXPECT_TRUE(isLengthValue(yes)) << yes;
  }
  // Something must come before the unit, so "px" fails, and a number without a unit fails even
  // when it is zero. Units are matched in lower case only, which makes lowering the text first a
  // precondition.
  for (const char* no : {"", "12", "12e", "12ex", "+3px", "px", "12PX", "0", "-", ".", "1p", "--1px", "1 px",
                         "1vh", "\xb2px"}) {
    EXPECT_FALSE(isLengthValue(no)) << no;
  }
  // An empty text counts as all digits, which agrees with ids 34, 56 and 85 accepting "" in the
  // table. A caller that needs at least one digit has to test for that itself.
  for (const char* yes : {"", "0", "123", "0042"}) EXPECT_TRUE(isAllDigits(yes)) << yes;
  // Only the bytes 0 to 9 count. A sign, a point, a space or a byte above 0x7F is enough to refuse
  // the text.
  for (const char* no : {"-1", "1.0", "12px", " 1", "\xb2", "1a"}) EXPECT_FALSE(isAllDigits(no)) << no;
}

}  // namespace
}  // namespace cssfilter
