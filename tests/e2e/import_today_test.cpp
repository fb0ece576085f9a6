// QM_Import on the value forms of today's CSS: custom properties and var(),
// rem and em, calc() and its kin, unitless values, colour functions with
// alpha and spaces, transparent backgrounds, the display types of flex and
// grid layout, quoted family names, print and layer blocks.  Each table is {CSS text -> every record of
// the block} (support/style_block_reader.h explains the dump).
#include <gtest/gtest.h>

#include "support/import_run.h"

namespace cssfilter::testing {
namespace {

// Most converted records carry two-line widow control and field 214: the
// dumps end in "pflags=0x20 f214=1 ... B=0x101000".

TEST(ImportToday, CustomPropertiesAndVar) {
  expectRecords({
      // From the root, declared before or after the rule.
      {":root { --c: #123456 } p { color: var(--c) }",
       ":root {-} p {kind=1 color=0x563412 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: var(--c) } :root { --c: #123456 }",
       "p {kind=1 color=0x563412 pflags=0x20 f214=1 A=0x80 B=0x101000} :root {-}"},
      // The selector's own custom properties first, from any of its rules;
      // a later root declaration wins over an earlier one, html or :root,
      // in any group.
      {"p { --c: red; color: var(--c) } :root { --c: blue }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} :root {-}"},
      {"p { margin-left: var(--x) } p { --x: 4pt } q { margin-left: var(--x, 1pt) }",
       "p {kind=1 pflags=0x20 left=80 f214=1 B=0x101002 | 3(4,3,0;80)} "
       "q {kind=1 pflags=0x20 left=20 f214=1 B=0x101002 | 3(4,3,0;20)}"},
      {"html { --c: blue } :root, .x { --c: green } p { color: var(--c) }",
       "html {-} :root {-} .x {-} p {kind=1 color=0x8000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // A rule of two selectors resolves for each.
      {".a { --x: 4pt } .a, .b { margin-left: var(--x, 2pt) }",
       ".a {kind=1 pflags=0x20 left=80 f214=1 B=0x101002 | 3(4,3,0;80)} "
       ".b {kind=1 pflags=0x20 left=40 f214=1 B=0x101002 | 3(4,3,0;40)}"},
      // Undefined, cyclic or malformed without fallback: the declaration is
      // dropped and an earlier one stands.
      {"p { color: red; color: var(--nope) }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {":root { --a: var(--b); --b: var(--a) } p { color: red; color: var(--a) }",
       ":root {-} p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { margin-left: var(-x); margin-top: var(--x }", "p {-}"},
      // Fallbacks, nested ones too; a name in a cycle fails even with one of
      // its own, so the outer fallback is taken.
      {"p { color: var(--nope, var(--c2, teal)) }",
       "p {kind=1 color=0x808000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {":root { --a: var(--b); --b: var(--a, red) } p { color: var(--b, olive) }",
       ":root {-} p {kind=1 color=0x8080 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {":root { --a: var(--a) } p { color: var(--a, green) }",
       ":root {-} p {kind=1 color=0x8000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // Variables refer to others; an empty one adds nothing.
      {":root { --w: 2pt; --s: solid; --b: var(--w) var(--s) } p { display: block; border-top: var(--b) }",
       ":root {-} p {kind=1 pflags=0x20 border=0x24 bwidth=40 f214=1 B=0x101180 | 1(7,0,0)}"},
      {":root { --e: var(--missing,) } p { margin-top: 1pt var(--e) }",
       ":root {-} p {kind=1 pflags=0x20 before=20 f214=1 B=0x101010 | 3(5,3,0;20)}"},
      // Inside colour functions and font lists; a face that stays a
      // function is none.
      {":root { --o: 0.5; --h: 120; --s: 100% } p { color: rgba(255, 0, 0, var(--o)) } "
       "q { color: hsl(var(--h) var(--s) 25%) }",
       ":root {-} p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} "
       "q {kind=1 color=0x8000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {":root { --f: \"Helvetica Neue\", sans-serif } p { font-family: var(--f) } "
       "q { font-family: var(--nope) }",
       ":root {-} p {kind=1 face=\"Helvetica Neue\" wface=\"Helvetica Neue\" pflags=0x20 f214=1 "
       "A=0x1 B=0x101000} q {-}"},
  });
}

TEST(ImportToday, RemAndEm) {
  expectRecords({
      // Without a root size, 1rem is 16px (12pt).
      {"p { margin-top: 1rem; font-size: 1.25rem }",
       "p {kind=1 size=-300 pflags=0x20 before=240 f214=1 A=0x2 B=0x101010 | 3(5,3,0;240)}"},
      // A percentage root is of 16px; a root size may come from var().
      {"html { font-size: 62.5% } p { margin-top: 1.5rem; font-size: 2rem }",
       "html {kind=1 pflags=0x20 f214=1 B=0x101000 | 2(5,3,0;62)} "
       "p {kind=1 size=-300 pflags=0x20 before=225 f214=1 A=0x2 B=0x101010 | 3(5,3,0;225)}"},
      {"html { font-size: var(--root) } :root { --root: 10pt } p { margin-left: 2rem }",
       "html {kind=1 size=-200 pflags=0x20 f214=1 A=0x2 B=0x101000} :root {-} "
       "p {kind=1 pflags=0x20 left=400 f214=1 B=0x101002 | 3(4,3,0;400)}"},
      // em against the rule's own size, declared in any of its rules; a
      // relative own size counts against the root's.
      {"p { font-size: 20pt; margin-bottom: 0.5em }",
       "p {kind=1 size=-400 pflags=0x20 after=200 f214=1 A=0x2 B=0x101020 | 3(7,3,0;200)}"},
      {"p { margin-top: 1em } p { font-size: 10pt }",
       "p {kind=1 size=-200 pflags=0x20 before=200 f214=1 A=0x2 B=0x101010 | 3(5,3,0;200)}"},
      {"h1 { font-size: 2em; margin: 0.67em 0 }",
       "h1 {kind=1 pflags=0x20 before=321 after=321 f214=1 B=0x101036 | 3(4,3,0;0) 3(5,3,0;321) "
       "3(6,3,0;0) 3(7,3,0;321) 2(5,3,0;200)}"},
      {"p { font: bold 1.5rem/1.2 Georgia; margin-top: 1em }",
       "p {kind=1 size=-360 weight=700 face=\"Georgia\" wface=\"Georgia\" pflags=0x20 before=360 "
       "spacing=120 f214=1 A=0x7 B=0x101050 | 3(5,3,0;360)}"},
      // font-size, line-height and text-indent keep em as they always did.
      {"p { text-indent: 2em; line-height: 1.2em; font-size: 1.5em }",
       "p {kind=1 pflags=0x20 spacing=120 f214=1 B=0x101040 | 12(5,3,0;200) 2(5,3,0;150)}"},
      {"q { display: block; border-top: 0.125rem solid }",
       "q {kind=1 pflags=0x20 border=0x24 bwidth=30 f214=1 B=0x101180 | 1(7,0,0)}"},
  });
}

TEST(ImportToday, MathFunctions) {
  expectRecords({
      {"p { margin-top: calc(1rem + 2px); width: calc(2in - 10%); padding-left: calc(10px * 3); "
       "height: min(10pt, 2rem); left: clamp(1pt, 5pt, 3pt) }",
       "p {kind=1 pflags=0x20 before=270 f214=1 B=0x101010 | "
       "1(19,0,0){b=0,0,0,0 p=450,0,30,0 bg=0x50000000 va=0 fl=0x310} 3(5,3,0;270) 18(4,3,0;200) "
       "15(4,3,0;60)}"},
      // Nested, with var(); em of a font size counts against the root's.
      {"p { margin-top: calc(2rem - 4pt) }",
       "p {kind=1 pflags=0x20 before=400 f214=1 B=0x101010 | 3(5,3,0;400)}"},
      {":root { --r: 0 } p { margin-top: calc(0.5rem * calc(1 - var(--r))) }",
       ":root {-} p {kind=1 pflags=0x20 before=120 f214=1 B=0x101010 | 3(5,3,0;120)}"},
      {"p { font-size: calc(1em + 2pt) } html { font-size: 10pt }",
       "p {kind=1 size=-240 pflags=0x20 f214=1 A=0x2 B=0x101000} "
       "html {kind=1 size=-200 pflags=0x20 f214=1 A=0x2 B=0x101000}"},
      // What does not give one length is dropped; an earlier value stands.
      {"p { margin-top: 1em; margin-top: calc(1px * 2px) }",
       "p {kind=1 pflags=0x20 before=240 f214=1 B=0x101010 | 3(5,3,0;240)}"},
      {"p { margin-top: calc(1px + 2) } q { margin-top: calc(5vw) } r { margin-top: calc(1px / 0) } "
       "s { margin-top: calc(1pt + ) } t { margin-top: calc(2) } u { margin-top: calc(1foo) }",
       "p {-} q {-} r {-} s {-} t {-} u {-}"},
      {"p { line-height: calc(1 + .5) }", "p {kind=1 pflags=0x20 spacing=150 f214=1 B=0x101040}"},
  });
}

TEST(ImportToday, UnitlessValues) {
  expectRecords({
      // A bare 0 is a zero length, so it overrides an earlier margin.
      {"p { margin-top: 12pt } p { margin: 0 }", "p {kind=1 pflags=0x20 f214=1 B=0x101036}"},
      {"p { margin: 0; margin-left: 2pt } r { text-indent: 0 } s { width: 0 }",
       "p {kind=1 pflags=0x20 left=40 f214=1 B=0x101036 | 3(4,3,0;40) 3(5,3,0;0) 3(6,3,0;0) "
       "3(7,3,0;0)} r {kind=1 pflags=0x20 f214=1 B=0x101008} "
       "s {kind=1 pflags=0x20 f214=1 B=0x101000 | 9(4,3,0;0)}"},
      // In a shorthand too: the later zero width hides the line.
      {"p { display: block; border-top: 2pt solid; border-top: 0 }",
       "p {kind=1 pflags=0x20 f214=1 B=0x101100 | 1(7,0,0)}"},
      // Other bare numbers are no lengths; font-size keeps its digits.
      {"p { margin-top: 2; font-size: 0 }", "p {kind=1 pflags=0x20 f214=1 B=0x101000}"},
      // A bare line-height is a multiple: n x 100 %.
      {"p { line-height: 1.5 } q { line-height: 1.15 } r { line-height: -1 } "
       "s { font: 12px/1.25 serif }",
       "p {kind=1 pflags=0x20 spacing=150 f214=1 B=0x101040} "
       "q {kind=1 pflags=0x20 spacing=115 f214=1 B=0x101040} r {-} "
       "s {kind=1 size=-180 face=\"Times New Roman\" wface=\"Times New Roman\" pflags=0x20 "
       "spacing=125 f214=1 A=0x3 B=0x101040}"},
  });
}

TEST(ImportToday, ColourFunctions) {
  expectRecords({
      // The alpha is dropped; commas or spaces, "/" before the alpha.
      {"p { color: rgba(255, 0, 0, 0.5) }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: rgb(0 128 255 / 50%) }",
       "p {kind=1 color=0xff8000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: HSL(120 100% 25%) }",
       "p {kind=1 color=0x8000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: hsla(240, 100%, 50%, .3) }",
       "p {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // Fractions are numbers, rounded (once read as per cent: #32ffff).
      {"p { color: rgb(19.78, 104.06, 159.96) }",
       "p {kind=1 color=0xa06814 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // Math inside a colour function: percentages of lightness; a length
      // there is no colour.
      {"p { color: hsl(0 100% calc(40% + 10%)) } q { color: hsl(0 50% calc(4rem + 2px)) }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} q {-}"},
      // A function with spaces is one word of a shorthand.
      {"p { display: block; border: 1px solid rgba(0, 0, 0, 0.5); "
       "background: hsla(0, 100%, 50%, .5) url(x.png) }",
       "p {kind=1 back=0xff pflags=0x20 border=0x2f bwidth=15 f214=1 A=0x100 B=0x101180 | "
       "1(7,0,0)}"},
  });
}

TEST(ImportToday, NoColourOverridesOnlyABackground) {
  expectRecords({
      // A background of no colour is the host's "no background", and wins
      // over an earlier one of the same selector.
      {"p { background-color: red; background-color: transparent }",
       "p {kind=1 pflags=0x20 f214=1 A=0x100 B=0x101000}"},
      {"p { background: red } p { background: rgb(0 0 0 / 0) }",
       "p {kind=1 pflags=0x20 f214=1 A=0x100 B=0x101000}"},
      {"p { background: TRANSPARENT }", "p {kind=1 pflags=0x20 f214=1 A=0x100 B=0x101000}"},
      // The shorthand without a colour sets it to its initial value, none;
      // with a word that is no part of a background it sets nothing.
      {"p { background: red } p { background: none }", "p {kind=1 pflags=0x20 f214=1 A=0x100 B=0x101000}"},
      {"p { background: red; background: url(a.png) no-repeat center / cover, linear-gradient(red, blue) }",
       "p {kind=1 pflags=0x20 f214=1 A=0x100 B=0x101000}"},
      {"p { background: red } p { background: url(a.png) sideways } p { background: inherit }",
       "p {kind=1 back=0xff pflags=0x20 f214=1 A=0x100 B=0x101000}"},
      // A table cell's background of none is what it has without one.
      {"td { padding: 1pt; background-color: red; background: transparent }",
       "td {kind=1 pflags=0x20 f214=1 A=0x100 B=0x101000 | "
       "1(19,0,0){b=0,0,0,0 p=20,20,20,20 bg=0x50000000 va=0 fl=0x3f0}}"},
      // A text colour of none, or currentColor, is dropped: the earlier
      // colour stands.
      {"p { color: red; color: transparent; color: rgba(0,0,0,0); color: currentColor }",
       "p {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"p { color: currentcolor }", "p {-}"},
  });
}

TEST(ImportToday, OuterDisplayType) {
  expectRecords({
      {"span { display: inline-block; font-weight: bold }",
       "span {kind=2 weight=700 pflags=0x20 f214=1 A=0x4 B=0x101000 | 1(6,0,0)}"},
      {"i { display: Inline-Flex; font-style: italic } b { display: inline-grid }",
       "i {kind=2 italic=1 pflags=0x20 f214=1 A=0x8 B=0x101000 | 1(6,0,0)} "
       "b {kind=2 pflags=0x20 f214=1 B=0x101000 | 1(6,0,0)}"},
      {"div { display: flex; margin-top: 6pt } g { display: grid } f { display: flow-root }",
       "div {kind=1 pflags=0x20 before=120 f214=1 B=0x101010 | 1(7,0,0) 3(5,3,0;120)} "
       "g {kind=1 pflags=0x20 f214=1 B=0x101000 | 1(7,0,0)} "
       "f {kind=1 pflags=0x20 f214=1 B=0x101000 | 1(7,0,0)}"},
      // Block-level, so a border is the paragraph's, not a table cell's.
      {"div { display: flex; border-top: 2pt solid }",
       "div {kind=1 pflags=0x20 border=0x24 bwidth=40 f214=1 B=0x101180 | 1(7,0,0)}"},
  });
}

TEST(ImportToday, QuotedFamiliesAreNames) {
  expectRecords({
      {"p { font-family: 'serif' }",
       "p {kind=1 face=\"serif\" wface=\"serif\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
      {"p { font-family: \"Sans-Serif\", serif }",
       "p {kind=1 face=\"Sans-Serif\" wface=\"Sans-Serif\" pflags=0x20 f214=1 A=0x1 "
       "B=0x101000}"},
      {"p { font: 12pt 'monospace' }",
       "p {kind=1 size=-240 face=\"monospace\" wface=\"monospace\" pflags=0x20 f214=1 A=0x3 "
       "B=0x101000}"},
      // Unquoted, the same words are generic families.
      {"p { font: 12pt monospace }",
       "p {kind=1 size=-240 face=\"Courier New\" wface=\"Courier New\" pflags=0x20 f214=1 "
       "A=0x3 B=0x101000}"},
      // A function names no face; quoted, its text is a name.
      {"p { font-family: env(x), serif }", "p {-}"},
      {"p { font: 12pt env(y) }", "p {kind=1 size=-240 pflags=0x20 f214=1 A=0x2 B=0x101000}"},
      {"p { font-family: \"env(x)\" }",
       "p {kind=1 face=\"env(x)\" wface=\"env(x)\" pflags=0x20 f214=1 A=0x1 B=0x101000}"},
  });
}

TEST(ImportToday, PrintAndLayerBlocksHoldRules) {
  expectRecords({
      // Print rules merge with the others in source order.
      {"@media print { h1 { color: red } } h1 { font-size: 12pt }",
       "h1 {kind=1 size=-240 color=0xff pflags=0x20 f214=1 A=0x82 B=0x101000}"},
      {"h1 { color: red } @media print { h1 { color: blue } }",
       "h1 {kind=1 color=0xff0000 pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // Nested blocks follow the same rule.
      {"@layer base { @media print { p { margin-top: 6pt } } "
       "@media (min-width: 1px) { p { margin-top: 99pt } } } p { color: red }",
       "p {kind=1 color=0xff pflags=0x20 before=120 f214=1 A=0x80 B=0x101010 | 3(5,3,0;120)}"},
      {"@media only print { .x { color: red } } @media print and (color) { .y { color: red } } "
       "@media screen, print { .z { color: red } }",
       ".x {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000} "
       ".z {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      // The skip of any other block respects strings: no record named "} b".
      {"@media x { a { content: \"}\" } } b { color: red }",
       "b {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
      {"@media x { a { content: \"open\n } } b { color: red }",
       "b {kind=1 color=0xff pflags=0x20 f214=1 A=0x80 B=0x101000}"},
  });
}

// A sheet that uses none of the forms above imports as it did before the
// resolving step existed, byte for byte: the size and digest below are
// what the import made of it then.  (examples/letter.css and tables.css
// are pinned the same way by the corpus digests.)
TEST(ImportToday, ASheetOfCss2FormsImportsAsBefore) {
  const char* const css =
    "/* A style sheet of CSS2 forms only: every value a length with its unit, a\n"
    "   colour by name, hex or rgb(), a keyword or a number where one belongs. */\n"
    "@import url(print-only.css);\n"
    "@media screen { h1 { color: gray } }\n"
    "@font-face { font-family: Body; src: url(body.woff) }\n"
    "body, p { font: 11pt/1.4em Georgia, \"Times New Roman\", serif; color: #222; margin: 0.5in 1in }\n"
    "h1 { font-size: 2em; font-weight: bold; color: rgb(31, 59, 115); margin-top: 24pt; margin-bottom: 6pt;\n"
    "     page-break-after: avoid; text-align: center; letter-spacing: 1px }\n"
    "h2 { font: italic small-caps 600 14pt Arial, sans-serif; border-bottom: 1pt solid navy; padding-bottom: 2pt }\n"
    "h3 { font-size: 120%; text-decoration: underline; text-transform: uppercase }\n"
    "p.note { margin-left: 18pt; text-indent: -9pt; line-height: 120%; background-color: #ffffcc;\n"
    "         border: 2px dotted #804000; color: rgb(50%, 25%, 0%) }\n"
    "blockquote { display: block; margin: 6pt 36pt; padding: 4pt; border-left: thick double #888;\n"
    "             font-style: italic; widows: 3; orphans: 3 }\n"
    "ul.square { list-style: square inside } ol.roman { list-style-type: upper-roman; margin-left: 2cm }\n"
    "li { page-break-inside: avoid; line-height: normal }\n"
    "table.grid { display: table; border-collapse: collapse; width: 80%; margin-left: 1in }\n"
    "td, th { display: table-cell; border: 1px solid black; padding: 3pt 5pt; vertical-align: middle;\n"
    "         background-color: ButtonFace }\n"
    "tr.total td { font-weight: bolder; border-top-width: medium; border-top-style: double }\n"
    "span.key { display: inline; font-family: \"Courier New\", monospace; font-size: 9pt; color: #c00 }\n"
    "em { font-style: italic !important } strong { font-weight: 700 }\n"
    ".box { position: absolute; top: 1in; left: 2in; width: 3in; height: 40mm; float: right }\n"
    ".pre { white-space: pre; font-family: monospace } .hidden { display: none; color: red }\n"
    "a:link { color: blue; text-decoration: none } a:visited { color: purple }\n"
    ".break { page-break-before: always } .keep { page-break-after: avoid; widows: 1; orphans: 1 }\n";
  const StyleBlockView view = importStyleText(css);
  EXPECT_EQ(view.bytes.size(), 7916u);
  EXPECT_EQ(fnv1a(view.bytes.data(), view.bytes.size()), 0x1448f8cd1269b7e6ull) << blockDump(view);
}

}  // namespace
}  // namespace cssfilter::testing
