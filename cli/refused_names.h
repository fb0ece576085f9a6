// The style names the export refuses.  It turns each exported style's name
// into a selector text in the ANSI code page and stops the whole export
// (status 11, bad style name) at the first one that holds "#", "{", "}", "/",
// "@" or "\": characters that would make the text something other than one
// simple selector (an id, a block, a comment, an at-rule, an escape).  The
// tool can instead leave those styles out and export the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "block_decoder.h"

namespace cssfilter_cli {

struct RefusedStyle {
  std::size_t number = 0;  // record number, from 1
  std::string name;        // UTF-8
  char character = 0;      // the first refused character of the name
  std::size_t offset = 0;  // of the record in the block
};

// The characters no exported style name may hold.
inline constexpr char kRefusedNameCharacters[] = "#{}/@\\";

// The first character of `name` (UTF-8) that the export refuses, or 0.
char firstRefusedCharacter(std::string_view name);

// The records of a decoded HostDocumentBlock that the export would refuse:
// paragraph and character styles (the kinds it exports) whose name (a name
// length of at least 3 bytes) holds a refused character.  `bytes` are the
// block's bytes, which `block` was decoded from.
std::vector<RefusedStyle> refusedStyles(ByteSpan bytes, const DecodedBlock &block);

// Leaves the records out of the export by giving them kind 0, which the
// export skips.  The records stay in place, so that the record numbers other
// styles name as their base keep pointing at the same records.
void leaveOut(std::vector<std::uint8_t> &bytes, const std::vector<RefusedStyle> &styles);

// "style 3 (\"#main\")": for messages.
std::string describe(const RefusedStyle &style);

}  // namespace cssfilter_cli
