// Builds the HostDocumentBlock that QM_Export reads, the way a host would:
// from a JSON list of styles (the schema `import --format json` prints, plus
// "basedOn"), or from the records of an import's HostStyleBlock.
//
// The block uses the named-section form: a 14-byte header (version, one
// named section at offset 14, no fixed-form entries), one named section
// "Styles" with no data, then the StyleSection: a 42-byte head (its byte
// size at offset 4, length A = 34 and B = C = 0 so that the records start at
// offset 42, the record count at offset 40) followed by the records.  Record
// names follow the host's convention: UTF-16LE with a terminating zero code
// unit, which the name length at offset 246 counts.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "block_decoder.h"
#include "block_format.h"

namespace cssfilter_cli {

// A style list that cannot be turned into records; the message says which
// style and which field.
struct StyleListError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct StyleList {
  std::uint16_t version = written::kDefaultVersion;
  std::vector<Json> styles;
};

// Accepts an array of styles, or an object with "styles" (and optionally
// "version"; every other key of the object is informational and ignored).
StyleList styleListFromJson(const Json &document);

// One host record (name with terminator) for one style of the list; `all`
// resolves "basedOn" given as a style name.
std::vector<std::uint8_t> recordFromStyle(const Json &style, std::size_t index, const std::vector<Json> &all);

// An import record (name without terminator) as the host stores it: the
// same fixed part and sub-records, the name followed by a zero code unit,
// the name length and record length 2 bytes larger.  With `hostDefaults`,
// a field the import left invalid (its flag bit clear) and whose import
// placeholder means something else to the host gets the host's own "none":
// that is the list type, which the import leaves at 0 and the export reads
// as a bullet list, so it becomes 1 (no list).  Without it the record is
// passed through as the import wrote it.
std::vector<std::uint8_t> hostRecordFromImport(const DecodedRecord &importRecord, bool hostDefaults);

// The HostDocumentBlock around finished records.
std::vector<std::uint8_t> documentBlock(std::uint16_t version,
                                        const std::vector<std::vector<std::uint8_t>> &records);

std::vector<std::uint8_t> documentBlockFromJson(const Json &document);

}  // namespace cssfilter_cli
