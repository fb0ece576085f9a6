// The command-line tool's readers: its block decoder (either kind of block,
// printed as a table and as JSON) and its JSON style-list reader (the block
// it builds is decoded again and must hold together).  The first byte
// chooses the reader; the rest is the file.  A reader may refuse its input
// with an exception; anything else (a crash, an overrun, a hang) is a
// finding.  The target calls only the tool's public reader functions, so it
// follows the tool's internals wherever they move.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "block_builder.h"
#include "block_decoder.h"

namespace {

void decode(std::span<const std::uint8_t> bytes) {
  const cssfilter_cli::DecodedBlock block = cssfilter_cli::decodeBlock(bytes);
  (void)cssfilter_cli::blockToTable(block);
  (void)cssfilter_cli::blockToJson(block).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  if (data[0] % 2 == 0) {
    try {
      decode(file);
    } catch (const std::exception&) {
    }
    return 0;
  }
  std::vector<std::uint8_t> document;
  try {
    const auto json = cssfilter_cli::Json::parse(file.begin(), file.end());
    document = cssfilter_cli::documentBlockFromJson(json);
  } catch (const std::exception&) {
    return 0;
  }
  // What the tool built from a style list is a block its own decoder reads.
  try {
    decode(document);
  } catch (const std::exception&) {
    __builtin_trap();
  }
  return 0;
}
