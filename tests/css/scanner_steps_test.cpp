// The scanner's vector step against a reading of one byte at a time: the
// same sheets, padded so that each byte that matters (a comment opener, a
// comment marker, a control byte, a brace, a semicolon, an at sign, a quote,
// a backslash) falls on every place of the 16-byte step and of the 64-byte
// window of a block body, and on both sides of their ends, and cut so that it is the last byte of the text.  Every step's
// token, the offsets its bytes came from and what was passed over must be
// the same.  The texts sit in buffers of exactly their size, so that a read
// past the end shows under AddressSanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "css/scanner.h"
#include "css/support/scan_dump.h"

namespace cssfilter {
namespace {

using testing::bytewiseScanDump;
using testing::scanDump;

// `text` and its terminator in a heap block of exactly that size.
std::unique_ptr<char[]> exact(const std::string& text) {
  auto bytes = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
  return bytes;
}

void expectSameAsBytewise(const std::string& text) {
  const auto bytes = exact(text);
  const std::string vector = scanDump<Scanner>(bytes.get());
  const std::string bytewise = bytewiseScanDump(bytes.get());
  ASSERT_EQ(vector, bytewise) << "text: \"" << text << "\" (" << text.size() << " bytes)";
}

// What may matter to the scanner, alone or as the start of what it opens.
const char* const kMarkers[] = {
    "/*c*/", "/*", "/", "*/", "/**/", "/*/", "<!--", "<!-", "<!", "<", "-->", "--", "-",
    "\x01",  "\x1f", "\x7f", "\t", "\n", "{", "}", ";", "@", "@m{", "'", "\"", "\\",
    "\\}", "'}'", "\"{\"", "!important", "!_", "\x80", "\xff",
};

// Where a marker may stand: in a prelude, in a body, in an at-rule's
// prelude and in the block it skips.  PAD is where the padding goes, M the
// marker.
const char* const kContexts[] = {
    "aPADM b{color:red}p{x:y}",
    "p{PADMcolor:red}q{x:y}",
    "p{color:redPADM}",
    // A body that goes on for more than a window after the marker.
    "p{PADMcolor:red;margin:0 1px 2px 3px;padding:4px 5px 6px 7px;border:1px solid #abcdef;font:12px serif}q{x:y}",
    "@media xPADM{a{b:c}}p{q:r}",
    "@media x{PADM a{b:c}}p{q:r}",
    "@page{PADM}p{q:r}",
    // An at-rule block that goes on for more than a window after the marker.
    "@media x{PADM a{b:c} b{c:d;e:f;g:h} c{d:e;f:g} d{e:f;g:h;i:j} e{f:g;h:i;j:k;l:m}}p{q:r}",
    "PADM",
};

std::string fill(const char* context, const std::string& pad, const std::string& marker) {
  std::string text = context;
  const std::size_t at = text.find("PADM");
  text.replace(at, 4, pad + marker);
  return text;
}

TEST(ScannerSteps, EveryMarkerOnEveryPlaceOfTheVectorStep) {
  for (const char* context : kContexts) {
    for (const char* marker : kMarkers) {
      for (std::size_t n = 0; n <= 136; ++n) {
        const std::string text = fill(context, std::string(n, 'x'), marker);
        expectSameAsBytewise(text);
        // The same text cut right after the marker, and in the middle of it.
        const std::size_t end = text.find(marker, n) + std::strlen(marker);
        expectSameAsBytewise(text.substr(0, end));
        if (std::strlen(marker) > 1) expectSameAsBytewise(text.substr(0, end - 1));
      }
    }
  }
}

// Two markers a step apart, where the second one's first byte ends one
// vector round and its second byte starts the next.
TEST(ScannerSteps, MarkersAcrossTheEndOfARound) {
  const char* const pairs[] = {"/*", "<!--", "-->", "--", "*/"};
  for (const char* pair : pairs) {
    for (std::size_t n = 10; n <= 136; ++n) {
      for (const char* context : kContexts) {
        expectSameAsBytewise(fill(context, std::string(n, 'y'), std::string(pair) + "z" + pair));
        expectSameAsBytewise(fill(context, std::string(n, '-'), pair));
        expectSameAsBytewise(fill(context, std::string(n, '/'), pair));
      }
    }
  }
}

// Longer runs: the markers of a real sheet, shifted by one byte at a time.
TEST(ScannerSteps, ARealSheetAtEveryShift) {
  const std::string sheet =
      "<!--\n/* header */ h1, h2 > a.x { color: red; /* c */ margin: 0 1px }\n"
      "@media print { p { color: \"}\" } /* { */ } @import url(x.css);\n"
      "p\x01q { font-family: 'a;b', \"c}d\" ; --x: y } -->\n"
      "stray; @charset \"x\";} b{ widows: 2 !important; x:y\\;z }\x7f{}";
  for (std::size_t n = 0; n <= 136; ++n) {
    const std::string text = std::string(n, ' ') + std::string(n % 17, 'a') + sheet;
    expectSameAsBytewise(text);
    for (std::size_t cut = text.size() - 40; cut < text.size(); ++cut) expectSameAsBytewise(text.substr(0, cut));
  }
}

}  // namespace
}  // namespace cssfilter
