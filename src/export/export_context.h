// The state of one QM_Export call, and the steps of the export frame that
// deal with the host block and the output: validation, flushing, the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "host/blocks.h"
#include "host/output_block.h"
#include "platform/win32.h"

namespace cssfilter {

class ExportContext {
 public:
  static constexpr std::size_t kBufferSize = 8000;
  static constexpr std::size_t kFlushThreshold = 6000;
  static constexpr std::size_t kReservedBytes = 514;

  // The five QM_Export arguments.
  ExportContext(void* hostBlock, void* file, void* textResult, void* reserved, void* length);
  // Unlocks the host block; the output block frees itself unless handed over.
  ~ExportContext();
  ExportContext(const ExportContext&) = delete;
  ExportContext& operator=(const ExportContext&) = delete;

  bool memoryMode() const { return file == INVALID_HANDLE_VALUE; }
  // The locked host block (valid after validateHostBlock).
  Bytes hostBytes() const { return Bytes(block, blockSize); }

  // Delivers the pending bytes to the file or the output block.  In file
  // mode the first call, made once the whole text has been built, first cuts
  // the file at its current position, even when nothing is pending.  Throws
  // OutOfMemory (memory mode) or OutputFailed (file mode).
  void flushOutput();
  // Appends text to the buffer, flushing first whenever the piece does not
  // fit; a piece longer than the buffer goes through as many flushes as needed.
  void appendText(const char* text, std::size_t length) {
    if (length > kBufferSize - pending) return appendWithFlushes(text, length);
    if (length != 0) std::memcpy(buffer.data() + pending, text, length);
    pending += static_cast<std::uint32_t>(length);
  }

  // Arguments as passed (a reserved pointer that is not readable for 514
  // bytes is replaced by null).
  HGLOBAL hostBlock;
  HANDLE file;
  void* textResult;  // address of an HGLOBAL (memory mode)
  const void* reserved;
  void* lengthOut;   // address of a 32-bit count

  host::DocumentHeader header;
  std::uint32_t version32 = 0;

  const std::uint8_t* block = nullptr;  // locked host block
  std::size_t blockSize = 0;

  OutputBlock output;  // memory mode: the text block until handed over

  std::uint32_t total = 0;    // bytes delivered so far
  std::uint32_t pending = 0;  // bytes waiting in the buffer
  bool fileCut = false;       // file mode: SetEndOfFile has run
  std::array<char, kBufferSize> buffer{};

 private:
  // appendText for a piece that does not fit into the free space.
  void appendWithFlushes(const char* text, std::size_t length);
};

// Locks and checks the host block; in memory mode checks the text result
// pointer and creates the 1-byte output block.  The caller's file is not
// touched here.
void validateHostBlock(ExportContext& context);

// The whole export: validation, conversion, the last flush, hand-over.
void runExport(ExportContext& context);

}  // namespace cssfilter
