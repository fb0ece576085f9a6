// The state of one QM_Import call: its arguments, the decoded text and the
// records written so far, and the steps that run the import.
#pragma once

#include <string>

#include "css/import_sheet.h"
#include "css/sheet_resolver.h"
#include "import/import_diagnostics.h"
#include "import/record_writer.h"

namespace cssfilter {

class ImportContext {
 public:
  // The six QM_Import arguments; only the text and the result pointer are
  // ever consulted.
  ImportContext(void* reserved1, void* reserved2, const void* cssText, void* result,
                void* reserved5, void* reserved6);
  ImportContext(const ImportContext&) = delete;
  ImportContext& operator=(const ImportContext&) = delete;

  // Tells `diagnostics` what becomes of the sheet and its records (null:
  // nothing is told, as for QM_Import).
  void observeWith(ImportDiagnostics* diagnostics) { records.diagnostics = diagnostics; }
  ImportDiagnostics* diagnostics() const { return records.diagnostics; }

  // Checks the result pointer and the text, turns UTF-16 text into ANSI text
  // and opens the record buffer.  Throws ConversionFailed for an unusable
  // result pointer and BadInput for unusable or unconvertible text.
  void decodeInput();

  // Produces the record of selector `id` of the sheet, or nothing (a name
  // that cannot name a record, or a duplicate), from its longhands as
  // `resolver` gives them.  Each id is converted once, so only texts that
  // differ in their bytes can share a UTF-16 name; the name set is
  // consulted only when records.nameCheck is on.
  void convertSelector(const ImportSheet& sheet, SheetResolver& resolver, SelectorId id);

  // ---- Arguments ----------------------------------------------------------
  void* reserved1;
  void* reserved2;
  const void* cssText;  // replaced by ansiText.data() for UTF-16 input
  void* result;         // address of an HGLOBAL
  void* reserved5;
  void* reserved6;

  std::string ansiText;  // the ANSI copy of UTF-16 input
  RecordWriter records;  // frees the result unless it was handed over
};

// The whole import: decode, parse, one record per distinct selector text,
// header, hand-over.  Throws FilterError codes.
void runImport(ImportContext& context);

}  // namespace cssfilter
