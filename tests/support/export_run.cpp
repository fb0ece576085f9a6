/*
 * Runs one export on a fresh global-memory copy of the given bytes and gathers the results in an
 * Exported, for either a memory block or a file as the target.
 */
#include "support/export_run.h"

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

namespace cssfilter::testing {

Exported exportToMemory(const ByteVector& bytes) {
  Exported out;
  HGLOBAL block = toGlobal(bytes);
  HGLOBAL text = nullptr;
  out.status = QM_Export(block, memoryMode(), &text, nullptr, &out.length);
  // Delivery is judged by the handle and not by the status, so a block handed over along with an
  // error is recorded and freed too.
  if (text != nullptr) {
    out.delivered = true;
    out.textBlockSize = GlobalSize(text);
    out.text = textOfGlobal(text);
    GlobalFree(text);
  }
  // Read back after the call so that tests can compare it with the input.
  out.blockAfter = fromGlobal(block);
  GlobalFree(block);
  return out;
}

Exported exportToFile(const ByteVector& bytes, HostFile& file) {
  Exported out;
  HGLOBAL block = toGlobal(bytes);
  out.status = QM_Export(block, file.handle(), nullptr, nullptr, &out.length);
  out.text = file.contents();
  out.blockAfter = fromGlobal(block);
  GlobalFree(block);
  return out;
}

}  // namespace cssfilter::testing
