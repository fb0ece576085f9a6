// The preview page of a style sheet (`cssfilter preview`): one
// self-contained HTML page (no script, style, font or image from anywhere
// else) that shows what the filter makes of each style.
//
// - A summary: the records made by kind, the declarations stored, changed
//   and dropped, and a bar chart (inline SVG) of the reasons for the drops.
// - For every record with formatting, a specimen rendered twice side by
//   side: on the left with the declarations the sheet gives its selector,
//   inlined on the element so that no other rule can reach it, as a browser
//   reads them; on the right with the declarations the export writes for
//   the record the import made.  Both are the same element in the same
//   frame (a paragraph, or a run of text inside one for a character style).
//   Under them the report's lines for the record, dropped declarations
//   marked, and the record's fields.
// - Records without formatting, each with the report's lines.
// - A filter (only records with losses) that works without the page's
//   script, and an anchor for every record ("#record-N").
//
// Everything comes from the report (the import's observer) and from the
// export of each record; the words for fates, reasons and fields are the
// report's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import_report.h"
#include "text_sink.h"

namespace cssfilter_cli {

// What the export writes for one record exported on its own, in a document
// block that holds only that record.
struct ExportedRecord {
  std::string css;           // the whole text, UTF-8 with LF line ends
  std::string declarations;  // the body of its rule, one line: "a: b; c: d;"
};

// Exports every record of the report's block on its own, in block order.
// A record the export writes no rule for (kind none, a "[Normal]" style)
// gets empty texts.  Throws FilterFailure when the export fails.
std::vector<ExportedRecord> exportRecords(const ImportReport &report);

// Writes the page for `report`, with `exported[i]` the export of record
// i + 1, a record at a time.
void writePreviewPage(const ImportReport &report, const std::vector<ExportedRecord> &exported, TextSink &out);

// The declarations of a rule body as a browser cuts them, by the import's
// own cut (cutDeclaration): at each ";" outside strings, brackets, blocks,
// comments and escapes, trimmed, comments left out; a piece that holds a
// block (a nested rule, which ends with it), a string left open at a line
// break (which a browser drops) or no colon outside those is not a
// declaration.
std::vector<std::string> bodyDeclarations(std::string_view body);

// The declarations of a rule body that may be set on an element as its
// style attribute without loading anything: false for a value that refers
// to a file (url() other than data: and #fragment references,
// image-set()).
bool loadsNothing(const std::string &value);

}  // namespace cssfilter_cli
