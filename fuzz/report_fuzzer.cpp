// The command-line tool's import report: any bytes as a style sheet, read
// as the tool reads CSS files, imported once with the import's diagnostics
// attached, and the report written as the tool writes it (a table or JSON,
// whole or with --only dropped, chosen by the input's length) into memory.
// The report must account for every declaration.  For one input in four
// (by its length) the block the observed import returns must be the plain
// import's, and the plain import must refuse what the observed one refuses;
// for one in sixteen the report written as it goes must be, byte for byte,
// the one printed from the whole report held at once.  The import fuzzer
// holds the observed import to the plain one on every other input; here the
// comparison costs a second import per run.  A refusal by the filter (a
// sheet with no rule it can read) is an answer; a crash, an overrun, a hang
// or a trap is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "host_io.h"
#include "import_report.h"
#include "text_codec.h"
#include "text_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool compareWithPlain = (size & 12) == 0;
  const bool compareWithWhole = (size & 60) == 0;
  cssfilter_cli::Bytes text = cssfilter_cli::importText(std::span<const std::uint8_t>(data, size));

  std::optional<cssfilter_cli::Bytes> plain;
  if (compareWithPlain) {
    try {
      plain = cssfilter_cli::runImport(text);
    } catch (const cssfilter_cli::FilterFailure&) {
    }
  }
  std::optional<cssfilter_cli::ReportSession> session;
  try {
    session.emplace("fuzz.css", std::move(text));
  } catch (const cssfilter_cli::FilterFailure&) {
    if (plain) __builtin_trap();
    return 0;
  }
  if (compareWithPlain) {
    const cssfilter_cli::ByteSpan block = session->block();
    if (!plain || !std::equal(block.begin(), block.end(), plain->begin(), plain->end())) __builtin_trap();
  }
  // One of the four renderings per input, chosen by its length, so that a
  // run costs one report's worth of work and a finding replays the same
  // rendering; the mutations reach all four.
  const cssfilter_cli::ReportFilter filter{(size & 1) != 0};
  const bool table = (size & 2) != 0;
  cssfilter_cli::Bytes written;
  {
    cssfilter_cli::TextSink out(written);
    if (table) {
      cssfilter_cli::writeReportTable(*session, filter, out);
    } else {
      cssfilter_cli::writeReportJson(*session, filter, out);
    }
    out.flush();
  }
  // Counted while the pieces were written, as the tool's report counts it.
  const cssfilter_cli::ReportSummary& summary = session->summary();
  if (summary.stored + summary.changed + summary.dropped != summary.declarations) __builtin_trap();
  if (compareWithWhole) {
    const cssfilter_cli::ImportReport whole = session->whole();
    const std::string printed = table ? cssfilter_cli::reportToTable(whole, filter)
                                      : cssfilter_cli::reportToJson(whole, filter).dump(2) + "\n";
    if (!std::equal(written.begin(), written.end(), printed.begin(), printed.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<unsigned char>(b); }))
      __builtin_trap();
  }
  return 0;
}
