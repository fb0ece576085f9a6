// The three exported functions and the frame common to both conversions.
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "cssfilter/cssfilter.h"
#include "export/export_context.h"
#include "filter/observed_import.h"
#include "host/byte_io.h"
#include "host/status.h"
#include "import/import_context.h"
#include "platform/win32.h"

namespace cssfilter {
namespace {

// Shows the wait cursor, creates the context, runs the conversion and
// restores the cursor; the import's context, small enough to live in this
// frame (so that a call on a short text makes no allocation for it), is
// destroyed before the cursor is restored, the export's, on the heap with
// its buffers, after.  A thrown FilterError becomes the status; any other
// exception (a failed allocation among them) becomes 9.
template <class Context, class... Args>
std::int16_t runConversion(ImportDiagnostics* diagnostics, void (*convert)(Context&),
                           Args... args) {
  // The system's wait cursor is shared and lives as long as the process, so
  // it is loaded once (loading it looks it up in the cursor theme each time).
  static const HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  HCURSOR previous = SetCursor(wait);
  int status = 0;
  std::unique_ptr<Context> onHeap;
  try {
    if constexpr (std::is_same_v<Context, ImportContext>) {
      ImportContext context(args...);
      context.observeWith(diagnostics);
      convert(context);
    } else {
      onHeap = std::make_unique<Context>(args...);
      convert(*onHeap);
    }
  } catch (int code) {
    status = code;
  } catch (...) {
    status = ConversionFailed;
  }
  SetCursor(previous);
  onHeap.reset();
  return static_cast<std::int16_t>(status);
}

constexpr std::size_t kFilterInfoSize = 56;

}  // namespace

std::int16_t importObserved(const void* cssText, void* result, ImportDiagnostics* diagnostics) {
  return runConversion<ImportContext>(diagnostics, &runImport, nullptr, nullptr, cssText, result,
                                      nullptr, nullptr);
}

}  // namespace cssfilter

extern "C" {

int16_t CSSFILTER_CALL QM_Import(void* reserved1, void* reserved2, const void* cssText, HGLOBAL* result,
                                 void* reserved5, void* reserved6) {
  return cssfilter::runConversion<cssfilter::ImportContext>(nullptr, &cssfilter::runImport,
                                                            reserved1, reserved2, cssText, static_cast<void*>(result),
                                                            reserved5, reserved6);
}

int16_t CSSFILTER_CALL QM_Export(HGLOBAL hostBlock, void* file, HGLOBAL* textResult, void* reserved,
                                 uint32_t* length) {
  return cssfilter::runConversion<cssfilter::ExportContext>(nullptr, &cssfilter::runExport, hostBlock, file,
                                                            static_cast<void*>(textResult), reserved,
                                                            static_cast<void*>(length));
}

void CSSFILTER_CALL GetFilterInfo(FilterInfo* info) {
  using namespace cssfilter;
  if (info == nullptr || IsBadReadPtr(info, 4)) return;
  std::uint32_t size = loadU32(Bytes(reinterpret_cast<const std::uint8_t*>(info), 4), 0);
  if (size < 4) return;
  if (size > kFilterInfoSize) size = kFilterInfoSize;
  if (IsBadWritePtr(info, size)) return;

  std::uint8_t record[kFilterInfoSize] = {};
  MutableBytes out(record);
  storeU32(out, 0, size);
  storeU32(out, 4, host::document::kLowestVersion);
  storeU32(out, 8, host::document::kHighestVersion);
  storeU32(out, 12, 1);
  storeU16(out, 22, 47);
  std::memcpy(info, record, size);
}

}  // extern "C"
