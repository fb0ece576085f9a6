// The import's input and the run of one call.
#include "import/import_context.h"

#include <climits>
#include <cstring>
#include <vector>

#include "host/byte_io.h"
#include "host/status.h"
#include "import/rule_conversion.h"
#include "platform/readable_span.h"
#include "values/ansi_text.h"

namespace cssfilter {
namespace {

// The result pointer must be readable and writable for a 64-bit handle.
constexpr UINT_PTR kResultBytes = 8;
static_assert(sizeof(HGLOBAL) <= kResultBytes);

constexpr std::uint16_t kMarkLittleEndian = 0xFEFF;  // bytes FF FE
constexpr std::uint16_t kMarkBigEndian = 0xFFFE;     // bytes FE FF

// Code units before the first zero unit of UTF-16 text at any address (read
// byte by byte, so that an odd address is no problem; `readable` spans from
// `bytes`), or -1 when the text runs into memory that cannot be read before
// its terminator.
int countUnits(const unsigned char* bytes, platform::ReadableSpan& readable) {
  for (std::size_t n = 0; n < static_cast<std::size_t>(INT_MAX); ++n) {
    if (!readable.covers(2 * n + 2)) return -1;
    if (bytes[2 * n] == 0 && bytes[2 * n + 1] == 0) return static_cast<int>(n);
  }
  return INT_MAX;
}

// Tells `diagnostics` of each character of the UTF-16 text `wide` (`units`
// code units) whose byte in `ansi` reads back as another character: the
// code page's default character stands in its place.  Each character has one
// byte, a surrogate pair too (no ANSI code page holds a character past
// U+FFFF); ASCII always reads back.
void tellReplaced(const WCHAR* wide, std::size_t units, const char* ansi, std::size_t bytes,
                  ImportDiagnostics& diagnostics) {
  for (std::size_t i = 0, at = 0; i < units && at < bytes; ++at) {
    const WCHAR unit = wide[i];
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units && wide[i + 1] >= 0xDC00 &&
                      wide[i + 1] <= 0xDFFF;
    i += pair ? 2 : 1;
    if (unit < 0x80) continue;
    WCHAR back = 0;
    if (!pair && MultiByteToWideChar(CP_ACP, 0, ansi + at, 1, &back, 1) == 1 && back == unit) continue;
    diagnostics.characterReplaced(
        at, pair ? 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (wide[i - 1] - 0xDC00) : unit);
  }
}

}  // namespace

ImportContext::ImportContext(void* reserved1, void* reserved2, const void* cssText, void* result,
                             void* reserved5, void* reserved6)
    : reserved1(reserved1),
      reserved2(reserved2),
      cssText(cssText),
      result(result),
      reserved5(reserved5),
      reserved6(reserved6) {}

void ImportContext::decodeInput() {
  if (IsBadReadPtr(result, kResultBytes) || IsBadWritePtr(result, kResultBytes)) {
    fail(ConversionFailed);
  }
  const auto* bytes = static_cast<const unsigned char*>(cssText);
  // Any non-empty text, 8-bit or UTF-16, has at least two readable bytes (an
  // empty text whose zero byte ends the readable memory is refused as well).
  // What the check of the text learns of its memory serves the whole scan
  // below, which usually needs no second question.
  if (bytes == nullptr) fail(BadInput);
  platform::ReadableSpan readable(bytes);
  if (!readable.covers(2) || bytes[0] == 0) fail(BadInput);

  const std::uint16_t mark = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  if (mark == kMarkLittleEndian || mark == kMarkBigEndian) {
    // Measured as lstrlenW does, in either alignment, and never past the
    // readable memory: text without a zero unit before it is refused.
    const bool aligned = reinterpret_cast<std::uintptr_t>(bytes) % alignof(WCHAR) == 0;
    const int n = countUnits(bytes, readable);
    if (n <= 0) fail(BadInput);

    // Big-endian text (and text at an odd address) is first copied into
    // native units, the terminating zero included.
    std::vector<WCHAR> copy;
    const WCHAR* wide = static_cast<const WCHAR*>(cssText);
    if (mark == kMarkBigEndian || !aligned) {
      copy.resize(static_cast<std::size_t>(n) + 1);
      for (std::size_t i = 0; i < copy.size(); ++i) {
        const unsigned lo = bytes[2 * i];
        const unsigned hi = bytes[2 * i + 1];
        copy[i] = static_cast<WCHAR>(mark == kMarkBigEndian ? (lo << 8) | hi : lo | (hi << 8));
      }
      wide = copy.data();
    }

    // One ANSI byte per code unit: the n units after the mark are the
    // characters and the terminating zero.  Text whose characters need more
    // bytes than that does not convert.
    ansiText.assign(static_cast<std::size_t>(n), '\0');
    const int converted = wideToAnsi(CP_ACP, wide + 1, n, ansiText.data(), n);
    if (converted == 0) fail(BadInput);
    if (records.diagnostics != nullptr) {
      tellReplaced(wide + 1, static_cast<std::size_t>(n) - 1, ansiText.data(), static_cast<std::size_t>(converted) - 1,
                   *records.diagnostics);
    }
    cssText = ansiText.data();
  } else if (!readable.coversText()) {
    fail(BadInput);
  }

  records.open();
}

void ImportContext::convertSelector(const ImportSheet& sheet, SheetResolver& resolver,
                                    SelectorId id) {
  ImportDiagnostics* const diagnostics = records.diagnostics;
  if (!records.setName(sheet.selectorName(id))) {
    if (diagnostics != nullptr) {
      diagnostics->recordRefused(id, ImportDiagnostics::NoRecord::UnusableName);
    }
    return;
  }
  if (records.nameCheck) {
    if (records.isDuplicateName()) {
      if (diagnostics != nullptr) {
        diagnostics->recordRefused(id, ImportDiagnostics::NoRecord::Duplicate);
      }
      return;
    }
    records.keepName();
  }
  records.merged.clear();
  if (diagnostics != nullptr) diagnostics->recordStarted(id, records.recordCount);
  resolver.forEachLonghand(id, [&](PropertyId property, std::string_view value,
                                   std::uint32_t index) {
    records.merged.assign(property, value);
    if (diagnostics != nullptr) diagnostics->longhandMerged(index);
  });
  writeRecord(records);
  if (diagnostics != nullptr) diagnostics->recordEnded();
}

void runImport(ImportContext& context) {
  context.decodeInput();
  {
    ImportSheet sheet;
    if (sheet.parse(static_cast<const char*>(context.cssText), context.diagnostics()) != 0) {
      fail(ConversionFailed);
    }
    if (sheet.ruleCount() == 0) fail(ConversionFailed);
    context.records.nameCheck = sheet.hasHighBytes();
    // Selector ids follow the first appearance of each text, rule by rule:
    // the order of the records.
    SheetResolver resolver(sheet, context.diagnostics());
    for (SelectorId id = 0; id < sheet.selectorCount(); ++id) {
      context.convertSelector(sheet, resolver, id);
    }
    context.records.merged.clear();
    if (context.records.recordCount > 0) context.records.flushRecords(true);
  }
  // The sheet is gone by now: the hand-over holds the records and the block.

  std::uint8_t header[host::styleblock::kHeaderSize] = {};
  storeU32(header, host::styleblock::TotalSize, context.records.totalSize);
  storeU32(header, host::styleblock::HeaderSize, host::styleblock::kHeaderSize);
  storeU32(header, host::styleblock::Constant, host::styleblock::kConstant);
  storeU32(header, host::styleblock::RecordCount, context.records.recordCount);

  // Hand the block over; from here on the caller owns it.
  HGLOBAL handle = context.records.output.release(header, sizeof header);
  std::memcpy(context.result, &handle, sizeof handle);
}

}  // namespace cssfilter
