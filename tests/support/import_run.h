// QM_Import of test text through the public interface, and the block it
// returns read back as records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "support/style_block_reader.h"

namespace cssfilter::testing {

// Imports NUL-terminated CSS text (8-bit, or UTF-16 with a byte-order mark);
// a failure, and an empty view, when the import fails or the block is not
// well formed.
StyleBlockView importStyleText(const void* text);
inline StyleBlockView importStyleText(const std::string& css) { return importStyleText(css.c_str()); }

// The FNV-1a 64 digest of `size` bytes, as the corpus digests pin them.
std::uint64_t fnv1a(const void* data, std::size_t size);

// Every record as "name {dump}", separated by spaces.
std::string blockDump(const StyleBlockView& view);

// A table row: CSS text and the blockDump of what it imports as.
struct ImportCase {
  const char* css;
  const char* records;
};

// Checks every row, naming the CSS of a row that fails.
void expectRecords(std::initializer_list<ImportCase> cases);

}  // namespace cssfilter::testing
