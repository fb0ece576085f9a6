// QM_Import on the value forms of today's CSS: colour functions with alpha
// and spaces, transparent backgrounds, the display types of flex and grid
// layout, quoted family names, print and layer blocks.  Each table is {CSS text -> every record of
// the block} (support/style_block_reader.h explains the dump).
#include <gtest/gtest.h>

#include "support/import_run.h"

namespace cssfilter::testing {
namespace {

// Most converted records carry two-line widow control and field 214: the
// dumps end in "pflags=0x20 f214=1 ... B=0x101000".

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

}  // namespace
}  // namespace cssfilter::testing
