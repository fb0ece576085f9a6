// The way back: a structure-aware host block is exported, the text
// imported, the import's records turned back into a host block (as a host
// stores them: each name followed by a zero code unit, the host's normal
// style first, and the list type the import leaves at 0 for "no list" given
// the host's own "none", 1) and exported again, and that once more.
// Invariants:
//   - the import takes the export's text (status 0);
//   - names survive: when no rule's selector holds what splits or cuts
//     selectors ("," or ";", "<!--" or "-->", which the export writes as
//     escapes) and no face holds one that ends a declaration or a block,
//     there is one record per distinct rule selector, named with what the
//     rule's selector says once its escapes are decoded;
//   - faces survive: then each rule of the second text has the font-family
//     declaration of its rule in the first, for faces of ASCII letters,
//     digits, inner spaces, "-" and "." other than the generic families;
//   - the second trip changes nothing: the third text equals the second
//     (when the second text's selectors are distinct and kept whole; for
//     one input in four, to keep the rate up).
// What the first trip does not keep today, and the check therefore leaves
// to the fixpoint: text that begins with the bytes FF FE or FE FF (a first
// style named "\xFF\xFE..." exports text that the import must read as
// UTF-16; skipped), the widow control of two lines that the import gives
// every rule stating none, negative margins (not stored by the import),
// list and margin interplay, and faces with quotes, backslashes or bytes
// 0x80-0xFF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "conversion_checks.h"
#include "document_generator.h"
#include "platform/win32.h"
#include "values/font_family.h"

namespace {

using namespace cssfilter::fuzzing;
using cssfilter::testing::ByteVector;

// The selectors of the export's rules, in order: each rule is written as
// "selector {", its declarations, and "\r\n}\r\n".
std::vector<std::string> ruleSelectors(const std::string& text) {
  std::vector<std::string> selectors;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t open = text.find(" {", start);
    const std::size_t close = text.find("\r\n}\r\n", start);
    if (open == std::string::npos || close == std::string::npos || open > close) __builtin_trap();
    selectors.push_back(text.substr(start, open - start));
    start = close + 5;
  }
  return selectors;
}

// The UTF-16 name bytes of each import record, and the records rebuilt as
// the host stores them.
struct ImportedRecords {
  std::vector<std::string> names;  // UTF-16LE bytes
  ByteVector document;
};

ImportedRecords rebuild(const std::vector<std::uint8_t>& block) {
  ImportedRecords out;
  cssfilter::testing::DocumentBuilder document;
  // The host's own normal style comes first; the export skips the first
  // style so named, as it skipped the one of the first block (a later one,
  // if any, was exported and imported under that name).
  document.add(cssfilter::testing::RecordBuilder(u"[Normal]", 1));
  const std::uint32_t count = loadU32(block.data() + 12);
  std::size_t offset = 16;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* record = block.data() + offset;
    const std::size_t length = loadU32(record);
    const std::size_t nameLength = loadU16(record + 246);
    out.names.emplace_back(reinterpret_cast<const char*>(record + 274), nameLength);
    ByteVector name(record + 274, record + 274 + nameLength);
    name.push_back(0);
    name.push_back(0);
    cssfilter::testing::RecordBuilder host;
    for (std::size_t at = 4; at < 274; ++at) {
      if (at != 246 && at != 247) host.u8(at, record[at]);
    }
    host.rawName(name, static_cast<std::uint16_t>(nameLength + 2));
    if ((loadU32(record + 252) & (1u << 11)) == 0) host.u16(212, 1);
    document.add(host);
    offset += length;
  }
  out.document = document.bytes();
  return out;
}

// ANSI text as UTF-16LE bytes, the way the import names a record after its
// selector.
std::string ansiToUtf16Bytes(const std::string& ansi) {
  if (ansi.empty()) return {};
  std::u16string wide(ansi.size(), u'\0');  // one unit per byte in the ANSI code page
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                                        static_cast<int>(wide.size()));
  if (units <= 0) __builtin_trap();
  std::string bytes;
  for (int i = 0; i < units; ++i) {
    bytes.push_back(static_cast<char>(wide[i] & 0xFF));
    bytes.push_back(static_cast<char>(wide[i] >> 8));
  }
  return bytes;
}

// Whether a selector reaches the import unchanged: a comma splits it in
// two, a semicolon cuts what precedes it, and "<!--" and "-->" are skipped
// as the comment marks of style sheets inside HTML.
bool keptWhole(const std::string& selector) {
  return !selector.empty() && selector.find_first_of(",;") == std::string::npos &&
         selector.find("<!--") == std::string::npos && selector.find("-->") == std::string::npos;
}

// The font-family declaration of each rule ("" for none), by selector.
std::vector<std::pair<std::string, std::string>> facesByRule(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> faces;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t open = text.find(" {", start);
    const std::size_t close = text.find("\r\n}\r\n", start);
    const std::string body = text.substr(open, close - open);
    // The declaration runs to the end of its line, less its ";".
    const std::size_t face = body.find("\r\n\tfont-family: ");
    std::string declaration;
    if (face != std::string::npos) {
      const std::size_t end = body.find("\r\n", face + 2);
      declaration = body.substr(face, (end == std::string::npos ? body.size() : end) - face - 1);
    }
    faces.emplace_back(text.substr(start, open - start), declaration);
    start = close + 5;
  }
  return faces;
}

// Whether a face declaration is one the import takes back today: not a
// generic family (which the import maps to a face of its own).
bool plainFace(const std::string& declaration) {
  const std::string prefix = "\r\n\tfont-family: '";
  if (declaration.size() < prefix.size() + 2) return false;  // an empty face stores nothing
  std::string face = declaration.substr(prefix.size(), declaration.size() - prefix.size() - 1);
  for (char& c : face) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* generic : {"serif", "sans-serif", "cursive", "fantasy", "monospace"}) {
    if (face == generic) return false;
  }
  if (face.front() == ' ' || face.back() == ' ') return false;  // the import trims spaces
  for (std::size_t i = prefix.size(); i + 1 < declaration.size(); ++i) {
    const char c = declaration[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '-' && c != '.') return false;
  }
  return declaration.back() == '\'';
}

// Whether no face holds what changes it on the way back today: ";", "{",
// "}", "/" (which cut and make rules), quotes or backslashes (escapes).
bool cleanFaces(const std::vector<std::pair<std::string, std::string>>& faces) {
  return std::all_of(faces.begin(), faces.end(), [](const auto& rule) {
    const std::size_t inside = rule.second.find('\'');
    return rule.second.empty() ||
           rule.second.substr(inside + 1, rule.second.size() - inside - 2).find_first_of(";{}/\\\"'") ==
               std::string::npos;
  });
}

// Stops the run on a broken invariant, saying which, with both texts.
[[noreturn]] void broken(const char* invariant, const std::string& first, const std::string& second = {}) {
  std::fprintf(stderr, "round trip: %s\n--- first text ---\n%s\n--- second text ---\n%s\n", invariant,
               first.c_str(), second.c_str());
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  int status = 0;
  const std::string first = exportChecked(generateDocument(in, false, 4), &status);
  if (status != 0 || first.empty()) return 0;
  // A first style named "\xFF\xFE" or "\xFE\xFF" makes text that opens with a
  // byte-order mark, which the import reads as UTF-16 by design.
  if (startsWithMark(first)) return 0;

  std::string text = first;
  text.push_back('\0');
  const std::vector<std::uint8_t> block = importChecked(text.data(), &status);
  if (status != 0) broken("the import refuses the export's text", first);
  const ImportedRecords records = rebuild(block);

  const std::vector<std::string> rules = ruleSelectors(first);
  std::vector<std::string> unique;
  for (const std::string& rule : rules) {
    if (std::find(unique.begin(), unique.end(), rule) == unique.end()) unique.push_back(rule);
  }
  // A face with structure in it ("}" or ";" inside the quotes) can cut and
  // make rules on the way back today, a face with quotes or escapes changes
  // with each trip, and a selector with a "," or ";" is split or cut: the rest is
  // compared only without any of these.
  const auto faces = facesByRule(first);
  if (!std::all_of(rules.begin(), rules.end(), keptWhole) || !cleanFaces(faces)) return 0;
  if (records.names.size() != unique.size()) broken("records and distinct rules differ in number", first);
  for (std::size_t i = 0; i < unique.size(); ++i) {
    if (records.names[i] != ansiToUtf16Bytes(cssfilter::decodeEscapes(unique[i]))) {
      broken("a rule's name did not survive", first);
    }
  }

  const std::string second = exportChecked(records.document, &status);
  if (status != 0) broken("the rebuilt block does not export", first);
  if (unique.size() == rules.size()) {
    const auto after = facesByRule(second);
    for (const auto& [selector, face] : faces) {
      for (const auto& [again, back] : after) {
        if (again != selector) continue;
        if (plainFace(face) && back != face) {
          broken("a face did not survive", first, second);
        }
      }
    }
  }

  // The second trip starts from what the first gave back and keeps it
  // (when its selectors are distinct: records named alike by the first
  // trip, such as the blank selector that "a, {" gives, merge in the second).
  const std::vector<std::string> secondRules = ruleSelectors(second);
  const auto secondFaces = facesByRule(second);
  if (!cleanFaces(secondFaces) || !std::all_of(secondFaces.begin(), secondFaces.end(), [](const auto& rule) {
        return rule.second.empty() || (rule.second.find("' ") == std::string::npos &&
                                       rule.second.find(" '") == std::string::npos);
      })) {
    return 0;  // the import trims the spaces around a face it reads
  }
  for (std::size_t i = 0; i < secondRules.size(); ++i) {
    if (!keptWhole(secondRules[i]) ||
        std::find(secondRules.begin(), secondRules.begin() + i, secondRules[i]) != secondRules.begin() + i) {
      return 0;
    }
  }
  // One input in four (bits 5 and 6 of the first byte clear) makes it.
  if (second.empty() || (data[0] & 0x60) != 0 || startsWithMark(second)) return 0;
  text = second;
  text.push_back('\0');
  const std::vector<std::uint8_t> again = importChecked(text.data(), &status);
  if (status != 0) broken("the import refuses the second text", second);
  const std::string third = exportChecked(rebuild(again).document, &status);
  if (status != 0 || third != second) broken("the second trip changed the text", second, third);
  return 0;
}
