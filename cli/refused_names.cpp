#include "refused_names.h"

#include <cstring>

#include "block_format.h"

namespace cssfilter_cli {

char firstRefusedCharacter(std::string_view name) {
  for (char c : name)
    if (c != 0 && std::strchr(kRefusedNameCharacters, c)) return c;
  return 0;
}

std::vector<RefusedStyle> refusedStyles(ByteSpan bytes, const DecodedBlock &block) {
  namespace R = host::record;
  std::vector<RefusedStyle> refused;
  for (const DecodedRecord &r : block.records) {
    if (r.kind != host::record::kParagraphStyle && r.kind != host::record::kCharacterStyle) continue;
    ByteReader record(r.raw, "record");
    if (record.u16(R::NameLength) < 3) continue;  // an empty name: skipped by the export
    // The ANSI conversion keeps ASCII as it is and turns no other character
    // into ASCII, so the UTF-8 name holds a refused character exactly when
    // the converted one does.
    if (char c = firstRefusedCharacter(r.name))
      refused.push_back({r.number, r.name, c, static_cast<std::size_t>(r.raw.data() - bytes.data())});
  }
  return refused;
}

void leaveOut(std::vector<std::uint8_t> &bytes, const std::vector<RefusedStyle> &styles) {
  for (const RefusedStyle &s : styles) {
    std::size_t at = s.offset + host::record::Kind;
    if (at + 2 > bytes.size()) continue;
    bytes[at] = 0;
    bytes[at + 1] = 0;
  }
}

std::string describe(const RefusedStyle &style) {
  return "style " + std::to_string(style.number) + " (\"" + style.name + "\")";
}

}  // namespace cssfilter_cli
