// One QM_Export call as a host makes it, in either output mode, with what
// came back: the status, the text, the length and the host's block after
// the call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/document_builder.h"
#include "support/host_file.h"

namespace cssfilter::testing {

struct Exported {
  std::int16_t status = -1;
  std::string text;                 // memory mode: the delivered text; file mode: the whole file
  std::uint32_t length = 0xDEADBEEF;  // kept unless the call succeeds
  bool delivered = false;           // memory mode: a text block was handed over
  std::size_t textBlockSize = 0;
  ByteVector blockAfter;  // the host's block after the call
};

// Exports `bytes` into a new memory block.
Exported exportToMemory(const ByteVector& bytes);
// Exports `bytes` into `file` at its current position; `text` is the whole
// file afterwards.
Exported exportToFile(const ByteVector& bytes, HostFile& file);

}  // namespace cssfilter::testing
