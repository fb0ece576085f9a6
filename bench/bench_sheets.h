// Style sheets and host documents shared by the benchmark programs: the
// shared corpus (located, never copied), generated sheets of distinct or
// repeated selectors, and host documents of many styles for the export.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cssfilter/host_memory.h"
#include "support/document_builder.h"

namespace cssfilter::bench {

// The directory of real style sheets: $CSSFILTER_CORPUS, else the
// directory the build was configured with.
inline std::filesystem::path corpusDirectory() {
  if (const char* fromEnvironment = std::getenv("CSSFILTER_CORPUS"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  return CSSFILTER_CORPUS_DIR;
}

// The corpus's .css files in name order (empty when there is no corpus).
inline std::vector<std::filesystem::path> corpusFiles() {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(corpusDirectory(), error))
    if (entry.path().extension() == ".css") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One rule of a generated sheet: a class selector numbered `selector` and
// the declarations every generated rule carries.
inline void appendRule(std::string& css, std::size_t selector) {
  css += "p.c";
  css += std::to_string(selector);
  css += " { font: bold 12pt Arial; margin: 1pt 2pt; color: #123456 }\n";
}

// `rules` rules over `selectors` distinct selector texts, taken in turn.
inline std::string generatedSheet(std::size_t rules, std::size_t selectors) {
  std::string css;
  css.reserve(rules * 72);
  for (std::size_t i = 0; i < rules; ++i) appendRule(css, i % selectors);
  return css;
}

// A host document of `count` styles of about 200 bytes of CSS each,
// alternating paragraph and character styles with a face, a size, a
// weight, a text colour and character flags, the paragraph styles also with
// a left indent, space after and line spacing, the character styles with a
// background colour, each based on one of the first styles.
inline HGLOBAL documentOfStyles(std::size_t count) {
  using namespace cssfilter::testing;
  DocumentBuilder document;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string name = u"Style ";
    for (char c : std::to_string(i)) name += static_cast<char16_t>(c);
    const bool paragraph = i % 2 == 0;
    RecordBuilder record(name, paragraph ? 1 : 2);
    record.basedOn(static_cast<std::uint16_t>(i % 7))
        .i16(10, static_cast<std::int16_t>(-200 - 20 * (i % 5)))
        .i16(18, i % 3 == 0 ? 700 : 400)
        .face(paragraph ? "Times New Roman" : "Arial")
        .u32(142, static_cast<std::uint32_t>(0x1F3B73 + 0x10101 * (i % 9)));
    if (paragraph) {
      record.charFlags(0xFF)
          .i16(152, static_cast<std::int16_t>(360 * (i % 3)))  // left indent, twips
          .i16(160, 120)                                         // space after
          .u16(162, 115)                                         // line spacing, percent
          .u32(252, (1u << 1) | (1u << 5) | (1u << 6));
    } else {
      record.u32(146, 0xF8F9FA).charFlags(0x1FF);  // and a background colour
    }
    document.add(record);
  }
  return toGlobal(document.bytes());
}

}  // namespace cssfilter::bench
