// What the import tells an observer about the code page: each character of
// UTF-16 text that the ANSI code page lacks, where its default character
// stands in the 8-bit text, and where each selector's piece of a prelude
// lies in that text, so that selectors the code page made the same name can
// be told apart.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cssfilter/host_memory.h"
#include "filter/observed_import.h"
#include "import/import_diagnostics.h"

namespace cssfilter {
namespace {

class Recorder final : public ImportDiagnostics {
 public:
  void characterReplaced(std::size_t offset, char32_t character) override {
    replaced.emplace_back(offset, character);
  }
  void textStarted(std::string_view text) override { this->text.assign(text); }
  void selectorNamed(std::string_view name, std::size_t begin, std::size_t end) override {
    std::string piece = text.substr(begin, end - begin);
    while (!piece.empty() && piece.front() == ' ') piece.erase(0, 1);
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    selectors.emplace_back(std::string(name), piece);
  }

  std::string text;
  std::vector<std::pair<std::size_t, char32_t>> replaced;
  std::vector<std::pair<std::string, std::string>> selectors;  // name, its piece of the text
};

// The import of `text` as UTF-16 (little-endian, or big-endian) with its
// byte-order mark, observed.
Recorder observe(const std::u16string& text, bool bigEndian = false) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : text + u'\0') {
    const char lo = static_cast<char>(unit & 0xFF), hi = static_cast<char>(unit >> 8);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  Recorder recorder;
  HGLOBAL block = nullptr;
  EXPECT_EQ(0, importObserved(bytes.data(), &block, &recorder));
  if (block != nullptr) GlobalFree(block);
  return recorder;
}

using Replaced = std::vector<std::pair<std::size_t, char32_t>>;
using Named = std::vector<std::pair<std::string, std::string>>;

TEST(ImportDiagnostics, CharactersTheCodePageLacksAreToldWhereTheyStand) {
  struct Case {
    const char* what;
    std::u16string text;
    Replaced replaced;
    Named selectors;
  };
  const Case cases[] = {
      {"two selectors that become one name", u".\u015B{color:red} .\u017A{font-size:20pt}",
       {{1, U'\u015B'}, {15, U'\u017A'}}, {{".?", ".?"}, {".?", ".?"}}},
      {"characters the code page holds", u".caf\u00E9, .\u20AC { color: red }", {}, {{".caf\xE9", ".caf\xE9"}, {".\x80", ".\x80"}}},
      {"a character of two code units, in one byte", u"p.\U0001F600x, \U0001F600 { color: red }",
       {{2, U'\U0001F600'}, {6, U'\U0001F600'}}, {{"p.?x", "p.?x"}, {"?", "?"}}},
      {"in a value and in a group after a comment", u"a /* \u65E5 */ .b, .\u672C { font-family: \"\u5FAE\" }",
       {{5, U'\u65E5'}, {15, U'\u672C'}, {33, U'\u5FAE'}}, {{"a .b", "a /* ? */ .b"}, {".?", ".?"}}},
  };
  for (const Case& c : cases) {
    for (const bool bigEndian : {false, true}) {
      const Recorder seen = observe(c.text, bigEndian);
      EXPECT_EQ(c.replaced, seen.replaced) << c.what;
      EXPECT_EQ(c.selectors, seen.selectors) << c.what;
      for (const auto& [offset, character] : seen.replaced) EXPECT_EQ('?', seen.text[offset]) << c.what;
    }
  }
}

TEST(ImportDiagnostics, EightBitTextHasNothingReplaced) {
  Recorder recorder;
  HGLOBAL block = nullptr;
  ASSERT_EQ(0, importObserved(".caf\xE9 { color: red } .? { color: blue }", &block, &recorder));
  GlobalFree(block);
  EXPECT_TRUE(recorder.replaced.empty());
  EXPECT_EQ((Named{{".caf\xE9", ".caf\xE9"}, {".?", ".?"}}), recorder.selectors);
}

}  // namespace
}  // namespace cssfilter
