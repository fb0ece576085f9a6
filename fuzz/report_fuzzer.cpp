// The command-line tool's import report: any bytes as a style sheet, read
// as the tool reads CSS files, imported with the import's diagnostics
// attached, and the report printed in one of its forms (a table or JSON,
// whole or with --only dropped, chosen by the input's length).  The block
// the observed import returns must be the plain import's; the report must
// account for every declaration.  A refusal by the filter (a sheet with no
// rule it can read) is an answer; a crash, an overrun, a hang or a trap is
// a finding.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host_io.h"
#include "import_report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> file(data, size);
  const cssfilter_cli::Bytes text = cssfilter_cli::importText(file);
  cssfilter_cli::ImportReport report;
  try {
    report = cssfilter_cli::reportImport("fuzz.css", text);
  } catch (const cssfilter_cli::FilterFailure&) {
    return 0;
  }
  if (report.block != cssfilter_cli::runImport(text)) __builtin_trap();
  const cssfilter_cli::ReportSummary& summary = report.summary;
  if (summary.stored + summary.changed + summary.dropped != summary.declarations) __builtin_trap();
  // One of the four renderings per input, chosen by its length, so that a
  // run costs one report's worth of work and a finding replays the same
  // rendering; the mutations reach all four.
  const cssfilter_cli::ReportFilter filter{(size & 1) != 0};
  if ((size & 2) != 0) {
    (void)cssfilter_cli::reportToTable(report, filter);
  } else {
    (void)cssfilter_cli::reportToJson(report, filter).dump();
  }
  return 0;
}
