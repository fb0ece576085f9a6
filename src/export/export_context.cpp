/*
 * Runs one export from checking the host block to handing over the text. Conversion fills a fixed
 * buffer, and each flush moves its bytes to the caller's file or to a growing memory block. The
 * total counts bytes delivered and pending those still waiting, so a flush adds one to the other.
 */
#include "export/export_context.h"

#include <cstring>

#include "export/export_driver.h"
#include "host/status.h"

namespace cssfilter {

ExportContext::ExportContext(void* hostBlock_, void* file_, void* textResult_, void* reserved_,
                             void* length_)
    : hostBlock(static_cast<HGLOBAL>(hostBlock_)),
      file(static_cast<HANDLE>(file_)),
      textResult(textResult_),
      reserved(reserved_),
      lengthOut(length_) {}

ExportContext::~ExportContext() {
  // The block pointer is set only after a successful lock, so each unlock matches one.
  if (block != nullptr) GlobalUnlock(hostBlock);
}

void ExportContext::flushOutput() {
  // The caller's file is cut at its position only now that the text is
  // ready to be written: an export that fails before leaves it as it was.
  if (!memoryMode() && !fileCut) {
    if (!SetEndOfFile(file)) fail(OutputFailed);
    fileCut = true;
  }
  if (pending == 0) return;
  // The 1 leaves room for the zero byte after the text. Subtracting cannot wrap, because this same
  // test keeps the total at UINT32_MAX - 1 or less.
  if (pending > UINT32_MAX - 1 - total) fail(OutOfMemory);  // the count is 32 bits wide
  if (memoryMode()) {
    // The byte after the text stays zero: the block's new bytes are zeroed.
    output.reserve(std::size_t{total} + pending + 1);
    output.write(total, buffer.data(), pending);
  } else {
    DWORD written = 0;
    if (!WriteFile(file, buffer.data(), pending, &written, nullptr) || written != pending)
      fail(OutputFailed);
  }
  total += pending;
  pending = 0;
}

void ExportContext::appendWithFlushes(const char* text, std::size_t length) {
  flushOutput();
  // A piece of 20000 bytes goes out as two flushes of 8000 and leaves 4000 pending; one of exactly
  // 8000 stays pending whole.
  while (length > kBufferSize) {
    std::memcpy(buffer.data(), text, kBufferSize);
    pending = kBufferSize;
    flushOutput();
    text += kBufferSize;
    length -= kBufferSize;
  }
  if (length != 0) std::memcpy(buffer.data() + pending, text, length);
  pending += static_cast<std::uint32_t>(length);
}

void validateHostBlock(ExportContext& context) {
  if (context.hostBlock == nullptr) fail(BadInput);
  const std::size_t size = GlobalSize(context.hostBlock);
  // A block holding nothing beyond its header is refused too.
  if (size <= host::document::kHeaderSize) fail(BadInput);
  void* locked = GlobalLock(context.hostBlock);
  if (locked == nullptr) fail(BadInput);
  context.block = static_cast<const std::uint8_t*>(locked);
  context.blockSize = size;

  context.header = host::readDocumentHeader(context.hostBytes());
  context.version32 = context.header.version;
  // Tested before the general header check, so that a newer document is reported as such and not
  // as bad input.
  if (context.header.version > host::document::kHighestVersion) fail(VersionTooNew);
  host::BlockFault fault;
  if (context.header.version < host::document::kLowestVersion ||
      !host::checkDocumentHeader(context.header, fault)) {
    fail(BadInput);
  }

  if (context.reserved != nullptr && IsBadReadPtr(context.reserved, ExportContext::kReservedBytes))
    context.reserved = nullptr;

  if (!context.memoryMode()) return;  // the file is cut by the first flush
  if (context.textResult != nullptr && IsBadWritePtr(context.textResult, sizeof(HGLOBAL)))
    context.textResult = nullptr;
  if (context.textResult == nullptr) fail(OutputFailed);
  // Even an export without rules then has a block to hand over, holding just the zero byte.
  context.output.reserve(1);
}

void runExport(ExportContext& context) {
  validateHostBlock(context);
  exportStyles(context);
  // Needed even with nothing pending: in file mode it still cuts the file.
  context.flushOutput();
  if (context.memoryMode()) {
    context.output.trim(std::size_t{context.total} + 1);
    // After the release the context no longer frees the block; the caller receives it through the
    // result pointer.
    HGLOBAL handle = context.output.release();
    std::memcpy(context.textResult, &handle, sizeof handle);
  }
  if (context.lengthOut != nullptr && !IsBadWritePtr(context.lengthOut, 4)) {
    // The count leaves out the closing zero byte.
    const std::uint32_t total = context.total;
    std::memcpy(context.lengthOut, &total, sizeof total);
  }
}

}  // namespace cssfilter
