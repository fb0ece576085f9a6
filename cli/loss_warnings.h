// What a conversion lost that the user did not ask to lose, as warnings for
// standard error: for an import, from its report (what the import's own
// observer told, in the report's words); for an export, from the records it
// is handed.  Each names the file and, where it has one, the line and column:
//
//   a.css:1:15: warning: .ź and .ś (1:1) become one record, ".?": Windows-1252 has no ź, ś
//   a.css: warning: 3 of 10 declarations dropped (unknown-property 2, value-refused 1); ...
#pragma once

#include <string>
#include <vector>

#include "block_decoder.h"
#include "import_report.h"

namespace cssfilter_cli {

struct Warnings {
  std::vector<std::string> lines;  // without the tool's "cssfilter: "
  bool given = false;              // a warning was given (the -v details alone do not count)
};

struct WarningChoice {
  bool verbose = false;       // each dropped declaration too
  bool summaryShown = false;  // --summary shows the counts: no line of its own for them
  bool exported = false;      // the records go on to the export (roundtrip)
};

// In source order: selectors that the code page made one record, names and
// stored values that hold characters the code page lacks, (with
// `exported`) the styles the export leaves out; then, for the whole file, a
// sheet from which no style with formatting came through and the count of
// the declarations dropped, by reason.
Warnings importWarnings(const ReportSource &report, const WarningChoice &choice);

// The styles of a HostDocumentBlock that the export leaves out (no name, a
// kind that is neither paragraph nor character) though they hold
// formatting, and the names and faces it writes with the code page's
// default character for characters the code page lacks (two styles that it
// writes under one name among them).
Warnings exportWarnings(const std::string &file, const BlockWalk &walk);

}  // namespace cssfilter_cli
