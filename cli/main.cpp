// cssfilter: the command-line host of the style-sheet filter.
//
//   cssfilter import STYLE.css... [-o OUT | -d DIR] [--block BLOCK.bin] [--format table|json]
//   cssfilter export INPUT... [-o OUT.css | -d DIR] [--block BLOCK.bin] [--dpi N] [--strict]
//   cssfilter dump BLOCK.bin... [-o OUT | -d DIR] [--format table|json]
//   cssfilter roundtrip STYLE.css... [-o OUT.css | -d DIR] [--dpi N] [--strict] [--raw-records]
//   cssfilter report STYLE.css... [-o OUT | -d DIR] [--format table|json] [--only dropped]
//   cssfilter preview STYLE.css... [-o PAGE.html | -d DIR]
//   cssfilter info [-o OUT]
//
// "-" is standard input or output wherever a file is named.  Several inputs
// are converted on -j threads; the results and messages come out in the
// order of the inputs whatever the number of threads.
//
// Exit status: 0 success, 1 a file or the filter failed, 2 a usage error.
// Messages go to standard error, prefixed "cssfilter: ".
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <charconv>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "cssfilter/cssfilter.h"
#include "block_builder.h"
#include "block_decoder.h"
#include "block_format.h"
#include "command_docs.h"
#include "host_io.h"
#include "import_report.h"
#include "loss_warnings.h"
#include "output_file.h"
#include "preview_page.h"
#include "text_sink.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

// A failure that ends one input's conversion with status 1; the text is
// complete.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

Bytes bytesOf(const std::string &text) { return Bytes(text.begin(), text.end()); }
std::string_view textOf(const Bytes &bytes) {
  return std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size());
}

// Line and column (both from 1) of the byte at `index` (from 0).
std::pair<std::size_t, std::size_t> lineColumn(const Bytes &bytes, std::size_t index) {
  if (index > bytes.size()) index = bytes.size();
  std::size_t line = 1, lineStart = 0;
  for (std::size_t i = 0; i < index; ++i)
    if (bytes[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  return {line, index - lineStart + 1};
}

Json parseJsonFile(const std::string &name, const Bytes &bytes) {
  try {
    return Json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::parse_error &e) {
    // e.byte counts the bytes read, the offending one included.
    auto [line, column] = lineColumn(bytes, e.byte == 0 ? 0 : e.byte - 1);
    std::string reason = e.what();
    std::size_t at = reason.find("column ");
    at = at == std::string::npos ? std::string::npos : reason.find(": ", at);
    if (at != std::string::npos) reason = reason.substr(at + 2);
    throw CommandError(name + ": malformed JSON at line " + std::to_string(line) + ", column " +
                       std::to_string(column) + ": " + reason);
  }
}

// ---- what an input file is ------------------------------------------------------

bool holdsZeroByte(const Bytes &b) { return std::find(b.begin(), b.end(), std::uint8_t{0}) != b.end(); }

// A JSON style list begins (after blanks) with "{" or "[".  A raw block can
// begin with those bytes too (versions 1115, 1147, 1371 and 1403 do), but
// it always holds zero bytes, which JSON text never does.
bool looksLikeJson(const Bytes &bytes) {
  std::size_t i = hasUtf8Mark(bytes) ? 3 : 0;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  if (i >= bytes.size() || (bytes[i] != '{' && bytes[i] != '[')) return false;
  return !holdsZeroByte(bytes);
}

// CSS text, as opposed to a binary block: UTF-16 with a byte-order mark
// (which as a block would be a version past 65000), or text with no zero
// byte and no control character but blanks that holds a "{" or a comment.
bool looksLikeText(const Bytes &bytes) {
  if (hasUtf16Mark(bytes)) return true;
  for (std::uint8_t b : bytes)
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') return false;
  std::string_view text = textOf(bytes);
  return text.find('{') != std::string_view::npos || text.find("/*") != std::string_view::npos;
}

// What import returns, handed to export by mistake: the style block header
// and a size word equal to the file's length.
bool looksLikeImportResult(const Bytes &bytes) {
  if (!isStyleBlock(bytes)) return false;
  std::size_t size = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::size_t{bytes[3]} << 24);
  return size == bytes.size();
}

// The text of an import text (as importText makes it) as UTF-8, without its
// terminator: UTF-16 decoded, other bytes kept.
std::string sheetAsUtf8(const Bytes &text) {
  if (!hasUtf16Mark(text)) return std::string(textOf(text).substr(0, textOf(text).find('\0')));
  bool little = text[0] == 0xFF;
  std::u16string units;
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(little ? text[i] | (text[i + 1] << 8) : (text[i] << 8) | text[i + 1]);
    if (unit == 0) break;
    units += unit;
  }
  return utf16ToUtf8(units);
}

// Whether an import text holds a zero character with text after it: the
// filter would stop reading there.
bool holdsZeroCharacter(const Bytes &text) {
  if (!hasUtf16Mark(text)) {
    auto zero = std::find(text.begin(), text.end(), std::uint8_t{0});
    return std::any_of(zero, text.end(), [](std::uint8_t b) { return b != 0; });
  }
  std::size_t i = 2;
  while (i + 1 < text.size() && (text[i] != 0 || text[i + 1] != 0)) i += 2;
  return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(std::min(i, text.size())), text.end(),
                     [](std::uint8_t b) { return b != 0; });
}

// True when the import text holds nothing but blanks, comments and the
// comment marks "<!--" and "-->" that style sheets may carry.
bool holdsNoRules(const Bytes &importText) {
  // Text that is not UTF-16 is read where it is: a large sheet is not copied.
  const bool wide = hasUtf16Mark(importText);
  const std::string converted = wide ? sheetAsUtf8(importText) : std::string();
  std::string_view text = wide ? std::string_view(converted) : textOf(importText);
  if (!wide) text = text.substr(0, text.find('\0'));
  std::size_t i = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
    } else if (text.compare(i, 2, "/*") == 0) {
      std::size_t end = text.find("*/", i + 2);
      if (end == std::string::npos) return true;
      i = end + 2;
    } else if (text.compare(i, 4, "<!--") == 0) {
      i += 4;
    } else if (text.compare(i, 3, "-->") == 0) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// The import's input must be CSS text; says what it is instead.  Returns
// the text the filter is given (importText); the file's bytes are used up,
// so that a large sheet is not held twice.
Bytes requireStyleSheet(const std::string &name, Bytes &&bytes, const InputEncoding &encoding) {
  if (bytes.empty()) throw CommandError(name + ": is empty: a style sheet with no rules");
  if (looksLikeJson(bytes) && Json::accept(bytes.begin(), bytes.end()))
    throw CommandError(name + ": is a JSON style list, not CSS text (export turns it into CSS)");
  Bytes text;
  try {
    text = importText(std::move(bytes), encoding);
  } catch (const EncodingError &e) {
    throw CommandError(name + ": " + e.what());
  }
  if (holdsZeroCharacter(text))
    throw CommandError(name + ": is a binary file, not CSS text (dump shows what a host block holds)");
  if (holdsNoRules(text)) throw CommandError(name + ": holds no rules, only blanks and comments");
  return text;
}

// A host block is expected: says so when the input is something else.
void requireBlock(const std::string &name, const Bytes &bytes, bool jsonAllowed) {
  if (bytes.empty()) throw CommandError(name + ": is empty, not a host block");
  if (looksLikeJson(bytes)) {
    if (jsonAllowed) return;
    throw CommandError(name + ": is a JSON style list, not a host block (export --block FILE builds the block)");
  }
  if (looksLikeText(bytes))
    throw CommandError(name + ": is CSS text, not a host block (import or roundtrip take style sheets)");
}

// Runs one step on behalf of the input `name`, putting the name in front of
// whatever goes wrong.
template <class F>
auto about(const std::string &name, F &&step) {
  try {
    return step();
  } catch (const FilterFailure &e) {
    throw CommandError(name + ": " + e.what());
  } catch (const MalformedBlock &e) {
    throw CommandError(name + ": malformed block: " + e.what());
  } catch (const StyleListError &e) {
    throw CommandError(name + ": " + e.what());
  }
}

// ---- options --------------------------------------------------------------------

enum class Newline { CrLf, Lf };

// The exit statuses of their own (1 is a failure; kExitStatuses says all).
constexpr int kUsageError = 2;
constexpr int kWarned = 3;  // --fail-on-warning

struct Options {
  std::vector<std::string> inputs;
  std::string output;     // -o: what the command prints ("-" or empty: standard output)
  std::string directory;  // -d: one output per input
  std::string block;      // --block: the raw block of import or export
  std::string format = "table";
  int dpi = 96;  // --dpi: checked and kept, read by nothing
  unsigned jobs = 0;  // 0: one per core
  std::uint64_t maxInput = kDefaultMaxInput;  // --max-input, in bytes
  bool rawRecords = false;
  bool quiet = false;          // -q: no warnings, no progress
  bool verbose = false;        // -v: a warning for each dropped declaration
  bool failOnWarning = false;  // --fail-on-warning (--strict): status 3 after a warning
  bool summary = false;      // import, roundtrip: the report's summary on standard error
  std::string only;          // report: "dropped"
  InputEncoding inputEncoding;           // automatic unless named
  std::string outputEncoding = "utf-8";  // any name iconv knows
  Newline newline = Newline::CrLf;
};

enum class Command { Import, Export, Dump, Roundtrip, Report, Preview, Info };

// ---- one input ------------------------------------------------------------------

// What one input gave: the bytes the command prints (unless they went to a
// file of their own), notes to show on standard error, and an error.
struct Outcome {
  Bytes output;
  std::vector<std::string> warnings;  // what was lost ("FILE:LINE:COLUMN: warning: ...")
  bool warned = false;                // a warning (not only -v details) was given
  std::vector<std::string> notes;
  std::string summary;  // --summary: shown on standard error as it is
  std::optional<std::string> error;
};

// Writes to `target` what `write` makes, as it makes it, or returns it when
// there is no target (the outputs of several inputs are joined).
template <class F>
Bytes produce(const OutputTarget &target, Outcome &outcome, F &&write) {
  if (target.empty()) {
    Bytes bytes;
    TextSink sink(bytes);
    write(sink);
    return bytes;
  }
  OutputFile out(target);
  TextSink sink([&](std::string_view text) {
    out.write({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()});
  });
  write(sink);
  sink.flush();
  out.commit();
  if (!out.note().empty()) outcome.notes.push_back(out.note());
  return {};
}

// A block as a table or JSON, a record at a time.  The whole block is
// walked once first, so that a malformed one fails before anything is
// written.
void showBlock(const std::string &name, const BlockWalk &walk, const TableLayout &layout,
               const std::string &format, TextSink &out) {
  about(name, [&] {
    if (format == "json")
      writeBlockJson(walk, out);
    else
      writeBlockTable(walk, layout, out);
  });
}

// The CSS as the user asked for it: the filter writes Windows-1252 with
// CR LF line ends.
Bytes cssForOutput(const std::string &name, const Bytes &css, const Options &o) {
  std::string_view text = textOf(css);
  std::string lf;
  if (o.newline == Newline::Lf) {
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf.push_back(text[i]);
    text = lf;
  }
  if (isFilterCodePage(o.outputEncoding)) return Bytes(text.begin(), text.end());
  try {
    return fromFilterCodePage(text, o.outputEncoding);
  } catch (const EncodingError &e) {
    throw CommandError(name + ": " + e.what() + " (--output-encoding)");
  }
}
bool filterBytesWanted(const Options &o) {
  return isFilterCodePage(o.outputEncoding) && o.newline == Newline::CrLf;
}

// The export's failures, in the tool's words.
template <class F>
auto exporting(const std::string &name, F &&step) {
  try {
    return step();
  } catch (const FilterFailure &e) {
    throw CommandError(name + ": " + e.what());
  }
}

// Writes `bytes` to `target`; what the user should know about it goes with
// the outcome.
void deliver(const OutputTarget &target, std::span<const std::uint8_t> bytes, Outcome &outcome) {
  if (std::string note = writeFile(target, bytes); !note.empty()) outcome.notes.push_back(note);
}

// Exports `block` and delivers the CSS to `target` (empty: return it).  A
// fresh file gets the filter's own bytes in file mode when those are wanted.
Bytes exportBlock(const std::string &name, Bytes block, const Options &o, const OutputTarget &target,
                  Outcome &outcome) {
  if (!target.empty() && filterBytesWanted(o)) {
    OutputFile out(target);
    if (out.isFreshFile()) {
      exporting(name, [&] { return runExportToFile(block, out.fd()); });
      out.commit();
      if (!out.note().empty()) outcome.notes.push_back(out.note());
      return {};
    }
  }
  Bytes css = exporting(name, [&] { return runExportToMemory(block); });
  Bytes text = cssForOutput(name, css, o);
  if (target.empty()) return text;
  deliver(target, text, outcome);
  return {};
}

// The import's failures, in the tool's words.
template <class F>
auto importing(const std::string &name, F &&step) {
  try {
    return step();
  } catch (const FilterFailure &e) {
    // The import answers 9 when its parser fails or finds no rule.
    if (e.status == CSSFILTER_CONVERSION_FAILED)
      throw CommandError(name + ": " + e.what() + ": the sheet holds no rule the filter could read");
    throw CommandError(name + ": " + e.what());
  }
}

// The text the filter is given: a style sheet, in the encoding it gets.  The
// file's bytes are used up (a large sheet is not held twice).
Bytes styleText(const std::string &name, Bytes &&input, const Options &o) {
  return requireStyleSheet(name, std::move(input), o.inputEncoding);
}

ReportSession reportOf(const std::string &name, Bytes &&input, const Options &o) {
  Bytes text = styleText(name, std::move(input), o);
  return about(name, [&] { return importing(name, [&] { return ReportSession(name, std::move(text)); }); });
}

// Whether the warnings are looked for: to be shown, or to decide the exit
// status.
bool warningsWanted(const Options &o) { return !o.quiet || o.failOnWarning; }

void keepWarnings(Warnings w, Outcome &outcome) {
  outcome.warnings = std::move(w.lines);
  outcome.warned = w.given;
}

// With --summary, and for the warnings, the import runs with its
// diagnostics and the summary and warnings go with the outcome; the block
// is the same either way.  `exported`: the records go on to the export.
ImportedBlock importBlock(const std::string &name, Bytes &&input, const Options &o, Outcome &outcome,
                          bool exported) {
  if (o.summary || warningsWanted(o)) {
    ReportSession report = reportOf(name, std::move(input), o);
    if (o.summary) outcome.summary = summaryText(report);
    if (warningsWanted(o)) keepWarnings(importWarnings(report, {o.verbose, o.summary, exported}), outcome);
    return report.releaseBlock();
  }
  const Bytes text = styleText(name, std::move(input), o);
  return importing(name, [&] { return runImportInPlace(text); });
}

Bytes runOne(Command command, const Options &o, const std::string &path, const OutputTarget &target,
             Outcome &outcome) {
  const std::string name = inputName(path);
  Bytes input = readFile(path, o.maxInput);
  Bytes result;
  switch (command) {
    case Command::Import: {
      const ImportedBlock block = importBlock(name, std::move(input), o, outcome, false);
      const BlockWalk walk = about(name, [&] { return BlockWalk(block.bytes(), BlockKind::Style); });
      const TableLayout layout = about(name, [&] { return walk.check(); });
      if (!o.block.empty()) deliver(OutputTarget::named(o.block), block.bytes(), outcome);
      return produce(target, outcome, [&](TextSink &out) { showBlock(name, walk, layout, o.format, out); });
    }
    case Command::Export: {
      requireBlock(name, input, true);
      Bytes block;
      if (looksLikeJson(input)) {
        Json doc = parseJsonFile(name, input);
        block = about(name, [&] { return documentBlockFromJson(doc); });
      } else if (looksLikeImportResult(input)) {
        throw CommandError(name +
                           ": is a HostStyleBlock (what import returns), not a HostDocumentBlock; "
                           "export its JSON (import --format json) or use roundtrip");
      } else {
        block = std::move(input);
      }
      if (!o.block.empty()) deliver(OutputTarget::named(o.block), block, outcome);
      if (warningsWanted(o)) {
        try {
          keepWarnings(exportWarnings(name, BlockWalk(block, BlockKind::Document)), outcome);
        } catch (const MalformedBlock &) {
          // A block that does not hold together is the filter's to refuse.
        }
      }
      return exportBlock(name, std::move(block), o, target, outcome);
    }
    case Command::Dump: {
      requireBlock(name, input, false);
      const BlockWalk walk = about(name, [&] { return BlockWalk::of(input); });
      const TableLayout layout = about(name, [&] { return walk.check(); });
      if (const StrayBytes stray = walk.strayBytes(); stray.count() != 0)
        throw CommandError(name + ": " + std::to_string(stray.count()) + " stray " +
                           (stray.count() == 1 ? "byte" : "bytes") + " after the HostStyleBlock: its header gives the size " +
                           std::to_string(stray.blockSize) + ", the file has " + std::to_string(stray.fileSize) +
                           " bytes");
      return produce(target, outcome, [&](TextSink &out) { showBlock(name, walk, layout, o.format, out); });
    }
    case Command::Roundtrip: {
      const ImportedBlock imported = importBlock(name, std::move(input), o, outcome, true);
      Bytes document = about(name, [&] {
        std::vector<Bytes> records;
        BlockWalk(imported.bytes(), BlockKind::Style).forEach([&](const DecodedRecord &r) {
          records.push_back(hostRecordFromImport(r, !o.rawRecords));
        });
        return documentBlock(written::kDefaultVersion, records);
      });
      return exportBlock(name, std::move(document), o, target, outcome);
    }
    case Command::Report: {
      const ReportSession report = reportOf(name, std::move(input), o);
      ReportFilter filter;
      filter.onlyDropped = o.only == "dropped";
      return produce(target, outcome, [&](TextSink &out) {
        if (o.format == "json")
          writeReportJson(report, filter, out);
        else
          writeReportTable(report, filter, out);
      });
    }
    case Command::Preview: {
      const ImportReport report = reportOf(name, std::move(input), o).whole();
      const std::vector<ExportedRecord> exported = exporting(name, [&] { return exportRecords(report); });
      return produce(target, outcome, [&](TextSink &out) { writePreviewPage(report, exported, out); });
    }
    case Command::Info:
      break;
  }
  if (target.empty()) return result;
  deliver(target, result, outcome);
  return {};
}

// The command's name on the command line.
const char *commandWord(Command command) {
  switch (command) {
    case Command::Import: return "import";
    case Command::Export: return "export";
    case Command::Dump: return "dump";
    case Command::Roundtrip: return "roundtrip";
    case Command::Report: return "report";
    case Command::Preview: return "preview";
    case Command::Info: return "info";
  }
  return "";
}

// What the tool was doing with an input when memory ran out (reading it
// says so itself).
const char *doingWord(Command command) {
  switch (command) {
    case Command::Dump: return "decoding";
    case Command::Report: return "reporting on";
    default: return "converting";
  }
}

Outcome runGuarded(Command command, const Options &o, const std::string &path, const OutputTarget &target) {
  Outcome outcome;
  try {
    outcome.output = runOne(command, o, path, target, outcome);
  } catch (const CommandError &e) {
    outcome.error = e.what();
  } catch (const FileError &e) {
    outcome.error = e.what();
  } catch (const std::bad_alloc &) {
    outcome.error = "out of memory while " + std::string(doingWord(command)) + " " + inputName(path);
  } catch (const std::length_error &) {
    outcome.error = "out of memory while " + std::string(doingWord(command)) + " " + inputName(path);
  } catch (const std::exception &e) {
    outcome.error = inputName(path) + ": " + e.what();
  }
  return outcome;
}

// ---- several inputs ---------------------------------------------------------------

// The name under DIR that the output for `input` gets: the input's name with
// the extension the command's output has.
std::string outputNameFor(const std::string &input, Command command, const std::string &format) {
  std::string base = input.substr(input.find_last_of('/') + 1);
  std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  const char *extension = command == Command::Export || command == Command::Roundtrip ? ".css"
                          : command == Command::Preview                             ? ".html"
                          : format == "json"                                        ? ".json"
                                                                                    : ".txt";
  return base + extension;
}
std::string outputPathIn(const std::string &dir, const std::string &input, Command command,
                         const std::string &format) {
  return (dir.ends_with('/') ? dir : dir + "/") + outputNameFor(input, command, format);
}

std::string infoText() {
  FilterDescription d = describeFilter();
  std::string text;
  text += "cssfilter " CSSFILTER_VERSION_STRING "\n";
  text += "import: CSS text in Windows-1252, or UTF-16 with a byte-order mark (the tool hands\n"
          "  UTF-8 over as UTF-16); one host style record for each distinct selector\n";
  text += "export: host document blocks of versions " + std::to_string(d.lowestVersion) + " to " +
          std::to_string(d.highestVersion) + ", as CSS text in Windows-1252\n";
  text += "filter information record: " + std::to_string(d.size) + " bytes; host values " +
          std::to_string(d.value12) + " (offset 12) and " + std::to_string(d.value22) + " (offset 22)\n";
  return text;
}

// An output that is one of the inputs (the same file, whatever the names)
// would destroy it: refused before anything is converted.
std::optional<std::string> outputOverInput(const std::vector<OutputTarget> &outputs, const Options &o) {
  std::vector<std::pair<FileId, const std::string *>> inputs;
  for (const std::string &in : o.inputs)
    if (std::optional<FileId> id = inputFileId(in)) inputs.emplace_back(*id, &in);
  for (const OutputTarget &out : outputs) {
    std::optional<FileId> id;
    try {
      id = out.existingFile();
    } catch (const FileError &) {
      continue;  // said when the output is written
    }
    for (const auto &[inputId, in] : inputs)
      if (id && *id == inputId)
        return "the output " + out.shown() + " is the input " + inputName(*in) +
               " (the same file); the input would be lost";
  }
  return std::nullopt;
}

// How many of a batch's files are done, on one line of standard error that
// is written over as they finish: on a terminal only, and only once the
// batch has taken more than a second.  Whatever else goes to standard error
// (or to the terminal through standard output) is written after clear().
class Progress {
 public:
  Progress(std::size_t total, bool wanted)
      : total_(total), on_(wanted && total > 1 && isatty(STDERR_FILENO) == 1),
        start_(std::chrono::steady_clock::now()) {}
  ~Progress() { clear(); }
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;

  // `done` files are done (and shown, once a second has passed).
  void show(std::size_t done) {
    done_ = done;
    if (!on_ || std::chrono::steady_clock::now() - start_ < std::chrono::seconds(1)) return;
    std::cerr << "\rcssfilter: " << done << " of " << total_ << " files done\033[K" << std::flush;
    shown_ = true;
  }
  // Shows the count again if a second has passed meanwhile (while a file
  // takes long).
  void tick() { show(done_); }
  void clear() {
    if (!shown_) return;
    std::cerr << "\r\033[K" << std::flush;
    shown_ = false;
  }

 private:
  std::size_t total_, done_ = 0;
  bool on_, shown_ = false;
  std::chrono::steady_clock::time_point start_;
};

// What one finished input shows on standard error, in the order of the inputs.
void showMessages(const Outcome &r, const Options &o) {
  if (!o.quiet)
    for (const std::string &warning : r.warnings) std::cerr << "cssfilter: " << warning << "\n";
  std::cerr << r.summary;
  for (const std::string &note : r.notes) std::cerr << "cssfilter: " << note << "\n";
  if (r.error) std::cerr << "cssfilter: " << *r.error << "\n";
}

// `info`: what the filter says of itself, to -o or standard output.
int runInfo(const Options &o) {
  try {
    std::string note = writeFile(o.output.empty() ? "-" : o.output, bytesOf(infoText()));
    if (!note.empty()) std::cerr << "cssfilter: " << note << "\n";
    return 0;
  } catch (const FileError &e) {
    std::cerr << "cssfilter: " << e.what() << "\n";
    return 1;
  }
}

// Where a batch writes: one target per input with -d, or for a single
// input; otherwise the outputs are joined, in the order of the inputs.
struct BatchTargets {
  bool joined = false;
  OutputTarget joinedTarget;
  std::vector<OutputTarget> each;  // by input; none when joined
  // Every file the batch writes, to be checked against the inputs.
  std::vector<OutputTarget> outputs(const Options &o) const {
    std::vector<OutputTarget> all = joined ? std::vector<OutputTarget>{joinedTarget} : each;
    if (!o.block.empty()) all.push_back(OutputTarget::named(o.block));
    return all;
  }
};

BatchTargets batchTargets(Command command, const Options &o, const OutputDirectory *directory) {
  const std::size_t n = o.inputs.size();
  BatchTargets t;
  t.joined = !directory && n > 1;
  t.joinedTarget = OutputTarget::named(o.output.empty() ? "-" : o.output);
  t.each.resize(n);
  if (directory)
    for (std::size_t i = 0; i < n; ++i)
      t.each[i] = OutputTarget::in(*directory, outputNameFor(o.inputs[i], command, o.format));
  else if (n == 1)
    t.each[0] = t.joinedTarget;
  return t;
}

// What a batch shows of its inputs as they finish, in their order: each
// one's messages, its text on the joined output (written as it comes; a
// failure to open or write it is told after the inputs' messages), and
// the progress; then the exit status.
class BatchShown {
 public:
  BatchShown(const Options &o, const BatchTargets &targets)
      : o_(o), n_(o.inputs.size()), progress_(o.inputs.size(), !o.quiet) {
    if (!targets.joined) return;
    try {
      out_ = std::make_unique<OutputFile>(targets.joinedTarget);
    } catch (const FileError &e) {
      outputError_ = e.what();
    }
  }

  void finish(Outcome r) {
    progress_.clear();
    showMessages(r, o_);
    warned_ = warned_ || r.warned;
    if (r.error) ++failures_;
    if (out_ && !outputError_) {
      try {
        out_->write(r.output);
      } catch (const FileError &e) {
        outputError_ = e.what();
      }
    }
    progress_.show(++done_);
  }
  // While an input takes long.
  void tick() { progress_.tick(); }

  // The joined output committed; the exit status.
  int end() {
    progress_.clear();
    if (out_ && !outputError_) {
      try {
        out_->commit();
        if (!out_->note().empty()) std::cerr << "cssfilter: " << out_->note() << "\n";
      } catch (const FileError &e) {
        outputError_ = e.what();
      }
    }
    out_.reset();
    if (outputError_) std::cerr << "cssfilter: " << *outputError_ << "\n";
    if (n_ > 1 && failures_ > 0) std::cerr << "cssfilter: " << failures_ << " of " << n_ << " inputs failed\n";
    if (failures_ > 0 || outputError_) return 1;
    return o_.failOnWarning && warned_ ? kWarned : 0;
  }

 private:
  const Options &o_;
  std::size_t n_;
  std::unique_ptr<OutputFile> out_;
  std::optional<std::string> outputError_;
  bool warned_ = false;
  std::size_t failures_ = 0, done_ = 0;
  Progress progress_;
};

// Runs input i's conversion (`convert`) for each input on `threads`
// threads and shows the outcomes in the order of the inputs.  At most
// `threads` inputs are between starting and being shown, so that memory
// holds the results of that many at most.
void runInOrder(std::size_t n, unsigned threads, const std::function<Outcome(std::size_t)> &convert,
                BatchShown &shown) {
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i) shown.finish(convert(i));
    return;
  }
  std::mutex lock;
  std::condition_variable startable, finished;
  std::vector<std::optional<Outcome>> outcomes(n);
  std::size_t next = 0, done = 0;  // started, shown
  auto work = [&] {
    for (;;) {
      std::size_t i;
      {
        std::unique_lock guard(lock);
        startable.wait(guard, [&] { return next >= n || next < done + threads; });
        if (next >= n) return;
        i = next++;
      }
      Outcome r = convert(i);
      {
        std::lock_guard guard(lock);
        outcomes[i] = std::move(r);
      }
      finished.notify_one();
    }
  };
  std::vector<std::jthread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::size_t i = 0; i < n; ++i) {
    Outcome r;
    {
      std::unique_lock guard(lock);
      while (!finished.wait_for(guard, std::chrono::milliseconds(250), [&] { return outcomes[i].has_value(); }))
        shown.tick();
      r = std::move(*outcomes[i]);
      outcomes[i].reset();
    }
    shown.finish(std::move(r));
    {
      std::lock_guard guard(lock);
      done = i + 1;
    }
    startable.notify_all();
  }
}

int run(Command command, const Options &o) {
  installInterruptCleanup();
  if (command == Command::Info) return runInfo(o);
  std::unique_ptr<OutputDirectory> directory;
  if (!o.directory.empty()) {
    try {
      directory = std::make_unique<OutputDirectory>(o.directory);
    } catch (const FileError &e) {
      std::cerr << "cssfilter: " << e.what() << "\n";
      return 1;
    }
  }
  const BatchTargets targets = batchTargets(command, o, directory.get());
  if (std::optional<std::string> refusal = outputOverInput(targets.outputs(o), o)) {
    std::cerr << "cssfilter: " << *refusal << "\nRun 'cssfilter " << commandWord(command) << " --help' for usage.\n";
    return 2;
  }
  BatchShown shown(o, targets);
  const std::size_t n = o.inputs.size();
  unsigned threads = o.jobs != 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, n));
  runInOrder(
      n, threads, [&](std::size_t i) { return runGuarded(command, o, o.inputs[i], targets.each[i]); }, shown);
  return shown.end();
}

}  // namespace
}  // namespace cssfilter_cli

namespace cssfilter_cli {
namespace {

// ---- the command line ---------------------------------------------------------------

// The exit statuses, as the help and the manual page give them.
const std::vector<std::pair<std::string, std::string>> kExitStatuses = {
    {"0", "success"},
    {"1", "a file or the filter failed (with several inputs: any of them)"},
    {"2", "a usage error (among them an output that is one of the inputs)"},
    {"3", "with --fail-on-warning: nothing failed, but a warning was given"},
    {"130, 143", "SIGINT or SIGTERM ended the tool (what it was writing is removed)"},
};

// A whole number from `low` to `high`, checked as a number.
CLI::Validator wholeNumber(long low, long high) {
  return CLI::Validator(
      [low, high](std::string &text) -> std::string {
        long value = 0;
        const char *end = text.data() + text.size();
        auto [at, error] = std::from_chars(text.data(), end, value);
        if (text.empty() || at != end || error == std::errc::invalid_argument)
          return text + " is not a whole number";
        if (error == std::errc::result_out_of_range || value < low || value > high)
          return text + " is not between " + std::to_string(low) + " and " + std::to_string(high);
        return "";
      },
      "");
}

// One of `words`.
CLI::Validator oneOf(std::vector<std::string> words) {
  return CLI::Validator(
      [words](std::string &text) -> std::string {
        if (std::find(words.begin(), words.end(), text) != words.end()) return "";
        std::string list;
        for (const std::string &w : words) list += (list.empty() ? "" : ", ") + w;
        return text + " is not one of " + list;
      },
      "");
}

// An encoding iconv knows.
CLI::Validator encodingName(bool automatic) {
  return CLI::Validator(
      [automatic](std::string &text) -> std::string {
        if ((automatic && text == "auto") || knownEncoding(text)) return "";
        return text + " is not an encoding iconv knows ('iconv -l' lists them)";
      },
      "");
}

const std::vector<std::string> kCommonEncodings = {"utf-8", "utf-16", "utf-16le", "utf-16be",
                                                   "cp1252", "latin1", "ascii"};

// The command line as CLI11 reads it: the commands, and the option words
// that become Options once the line is parsed.  The manual page and the
// shell completions are made from the same definitions (command_docs.h).
struct CommandLine {
  CLI::App app{"Converts paragraph and character styles between CSS style sheets and the host's\n"
               "binary style blocks, through the cssfilter library.",
               "cssfilter"};
  Options o;
  std::string inputEncodingWord = "auto", newlineWord = "crlf";
  std::string maxInputWord;
  std::string completionShell;
  bool manPage = false;
  CLI::App *import = nullptr, *exp = nullptr, *dump = nullptr, *roundtrip = nullptr, *report = nullptr,
           *preview = nullptr;
  std::map<const CLI::Option *, ValueKind> values;

  CLI::Option *valued(CLI::Option *option, ValueKind kind) {
    values[option] = std::move(kind);
    return option;
  }

  // The options shared by several commands.
  void inputs(CLI::App *c, const char *name, const char *what, std::vector<std::string> endings) {
    valued(c->add_option(name, o.inputs, what)->required()->type_name(""), {ValueKind::File, std::move(endings)});
    valued(c->add_option("--max-input", maxInputWord,
                         "Refuse an input larger than SIZE bytes (K, M, G, T: units of 1024;\n"
                         "default 1G); a regular file is judged by its size before it is read,\n"
                         "a stream once it passes the limit")
               ->type_name("SIZE"),
           {ValueKind::Number, {}});
  }
  void outputs(CLI::App *c, const char *what) {
    CLI::Option *out = valued(c->add_option("-o,--output", o.output, what)->type_name("FILE"), {ValueKind::File, {}});
    CLI::Option *dir = valued(c->add_option("-d,--directory", o.directory,
                                            "Write one output per input into DIR (made, with its parents, if\n"
                                            "missing), named after the input")
                                  ->type_name("DIR"),
                              {ValueKind::Directory, {}});
    out->excludes(dir);
    valued(c->add_option("-j,--jobs", o.jobs,
                         "Convert several inputs on N threads (default: one per core); output\n"
                         "and messages come in the order of the inputs whatever N")
               ->type_name("N")
               ->check(wholeNumber(1, 1024)),
           {ValueKind::Number, {}});
    c->add_flag("-q,--quiet", o.quiet, "No warnings and no progress on standard error (errors, and notes on what\nbecame of files, are still given)");
  }
  void format(CLI::App *c, const char *what = "How to show the block: table (default) or json") {
    valued(c->add_option("--format", o.format, what)->type_name("table|json")->check(oneOf({"table", "json"})),
           {ValueKind::Word, {"table", "json"}});
  }
  void warnings(CLI::App *c, bool declarations) {
    c->add_flag("--fail-on-warning,--strict", o.failOnWarning,
                "Exit with status 3 when a warning was given (and nothing failed);\n"
                "--strict is the older name");
    if (declarations)
      c->add_flag("-v,--verbose", o.verbose,
                  "Also warn of each declaration the import dropped, with its line,\n"
                  "column and reason");
  }
  void cssOptions(CLI::App *c) {
    valued(c->add_option("--dpi", o.dpi,
                         "Screen pixels per inch; changes nothing any more: border widths are\n"
                         "written in points (accepted so that existing command lines still run)")
               ->type_name("N")
               ->check(wholeNumber(1, 100000)),
           {ValueKind::Number, {}});
    valued(c->add_option("--output-encoding", o.outputEncoding,
                         "The CSS in ENCODING: any name iconv knows (default utf-8); cp1252 (or\n"
                         "windows-1252) gives the filter's own bytes; a character ENCODING\n"
                         "lacks is an error")
               ->type_name("ENCODING")
               ->check(encodingName(false)),
           {ValueKind::Encoding, kCommonEncodings});
    valued(c->add_option("--newline", newlineWord,
                         "Line ends: crlf (default, as the filter writes), lf, or native (lf\n"
                         "here); keep is the older name of crlf")
               ->type_name("crlf|lf|native")
               ->check(oneOf({"crlf", "lf", "native", "keep"})),
           {ValueKind::Word, {"crlf", "lf", "native"}});
  }
  void inputEncoding(CLI::App *c) {
    valued(c->add_option("--input-encoding", inputEncodingWord,
                         "How CSS files are read: auto (default: UTF-16 with or without a\n"
                         "byte-order mark, UTF-8 by its mark or when valid, otherwise\n"
                         "Windows-1252), or any name iconv knows (utf-8, latin1,\n"
                         "windows-1252, utf-16le, ...; a byte not valid in it is an error)")
               ->type_name("ENCODING")
               ->check(encodingName(true)),
           {ValueKind::Encoding, [] {
              std::vector<std::string> words = {"auto"};
              words.insert(words.end(), kCommonEncodings.begin(), kCommonEncodings.end());
              return words;
            }()});
  }
  void summaryFlag(CLI::App *c) {
    c->add_flag("--summary", o.summary,
                "Also print on standard error what became of the sheet's selectors and\n"
                "declarations (the closing summary of 'cssfilter report')");
  }

  CommandLine();
  Command command() const {
    return *import ? Command::Import
           : *exp  ? Command::Export
           : *dump ? Command::Dump
           : *roundtrip ? Command::Roundtrip
           : *report    ? Command::Report
           : *preview   ? Command::Preview
                        : Command::Info;
  }
  // The command given, if any (also when its parse failed).
  const CLI::App *given() const {
    for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; }))
      if (sub->count() > 0) return sub;
    return nullptr;
  }
  ToolDocs docs() const;
};

CommandLine::CommandLine() {
  app.set_version_flag("--version", "cssfilter " CSSFILTER_VERSION_STRING, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.require_subcommand(0, 1);
  app.allow_extras();
  // The build makes the manual page and the completions with these.
  app.add_option("--print-completion", completionShell, "The SHELL completion script (bash, zsh or fish)")
      ->group("");
  app.add_flag("--print-man", manPage, "The manual page (roff)")->group("");

  import = app.add_subcommand("import", "Import CSS style sheets and show the HostStyleBlock");
  import->footer("One row per record: its name, kind and the fields whose flag bits are set (in points,\n"
                 "#rrggbb colours and words), then its sub-records by name.  Warns of what the import\n"
                 "lost.");
  inputs(import, "STYLE", "CSS files (\"-\": standard input)", {"css"});
  outputs(import, "Write the table or JSON to FILE (default: standard output)");
  valued(import->add_option("--block", o.block, "Also write the raw HostStyleBlock to FILE")->type_name("FILE"),
         {ValueKind::File, {"bin"}});
  format(import);
  inputEncoding(import);
  summaryFlag(import);
  warnings(import, true);

  exp = app.add_subcommand("export", "Export HostDocumentBlocks (raw files, or JSON style lists) as CSS");
  exp->footer("An input is a raw block file, or a JSON style list (its first non-blank byte is { or [\n"
              "and it holds no zero byte), from which the tool builds the block.  Warns of the styles\n"
              "it leaves out and of characters of names and faces the code page lacks.");
  inputs(exp, "INPUT", "Raw HostDocumentBlocks, or JSON style lists (first byte { or [)", {"json", "bin"});
  outputs(exp, "Write the CSS to FILE (default: standard output)");
  valued(exp->add_option("--block,--save-block", o.block,
                         "Also write the HostDocumentBlock built from the input (--save-block is\n"
                         "the older name)")
             ->type_name("FILE"),
         {ValueKind::File, {"bin"}});
  cssOptions(exp);
  warnings(exp, false);

  dump = app.add_subcommand("dump", "Decode HostStyleBlock or HostDocumentBlock files");
  dump->footer("Tells the two kinds of block apart by the header: a HostStyleBlock holds 16 and 100 at\n"
               "offsets 4 and 8.  Converts nothing.");
  inputs(dump, "BLOCK", "Block files", {"bin"});
  outputs(dump, "Write the table or JSON to FILE (default: standard output)");
  format(dump);

  roundtrip = app.add_subcommand("roundtrip", "Import style sheets, hand their records to the export, print the CSS");
  roundtrip->footer("What a sheet becomes after passing through the host.  Warns of what the import lost\n"
                    "and of the styles the export leaves out.");
  inputs(roundtrip, "STYLE", "CSS files", {"css"});
  outputs(roundtrip, "Write the CSS to FILE (default: standard output)");
  cssOptions(roundtrip);
  inputEncoding(roundtrip);
  roundtrip->add_flag("--raw-records", o.rawRecords,
                      "Hand the import's records over unchanged (a list type the import left\n"
                      "at 0 then reads as a bullet list)");
  summaryFlag(roundtrip);
  warnings(roundtrip, true);

  report = app.add_subcommand("report", "Say, for every rule and declaration of style sheets, what the import made of it");
  report->footer("For each style rule the record each selector became, or why none; for each declaration\n"
                 "its line and column and its fate: stored, changed (how) or dropped (why).  Then the\n"
                 "fields no declaration set and a closing summary.  The JSON form is schema\n"
                 "cssfilter-report, version 1 (see the README).");
  inputs(report, "STYLE", "CSS files (\"-\": standard input)", {"css"});
  outputs(report, "Write the report to FILE (default: standard output)");
  format(report, "table (default) or json");
  valued(report->add_option("--only", o.only, "dropped: show only the declarations that set nothing (the summary\nstays whole)")
             ->type_name("dropped")
             ->check(oneOf({"dropped"})),
         {ValueKind::Word, {"dropped"}});
  inputEncoding(report);

  preview = app.add_subcommand("preview", "Write an HTML page per style sheet that shows each style before and after the filter");
  preview->footer("A self-contained page (it loads nothing and opens from disk): a summary with a chart of\n"
                  "the reasons for dropped declarations; for every record with formatting a specimen\n"
                  "rendered twice side by side, with the declarations the sheet gives its selector as a\n"
                  "browser reads them and with those the export writes for the record, and the report's\n"
                  "lines under them; a filter for the records with losses; an anchor per record\n"
                  "(#record-N).  Several sheets need -d.");
  inputs(preview, "STYLE", "CSS files (\"-\": standard input)", {"css"});
  outputs(preview, "Write the page to FILE (default: standard output; one sheet)");
  inputEncoding(preview);

  CLI::App *info = app.add_subcommand("info", "Say what the filter accepts and writes");
  valued(info->add_option("-o,--output", o.output, "Write the text to FILE (default: standard output)")
             ->type_name("FILE"),
         {ValueKind::File, {}});

  for (CLI::App *sub : app.get_subcommands([](CLI::App *) { return true; })) sub->allow_extras();
  // After the commands, which would take it as their own.
  std::string footer = "\"-\" is standard input or output wherever a file is named.\nExit status:";
  for (const auto &[status, meaning] : kExitStatuses) footer += "\n  " + status + "  " + meaning;
  footer += "\nRun 'cssfilter COMMAND --help' for a command's options.";
  app.footer(footer);
}

ToolDocs CommandLine::docs() const {
  ToolDocs d;
  d.app = &app;
  d.values = values;
  d.version = CSSFILTER_VERSION_STRING;
  ManualText &m = d.manual;
  m.summary = "move paragraph and character styles between CSS and host style blocks";
  m.description =
      ".B cssfilter\n"
      "plays the host of the cssfilter library: it hands files to\n"
      ".BR QM_Import ,\n"
      ".B QM_Export\n"
      "and\n"
      ".B GetFilterInfo\n"
      "and shows what comes back.";
  m.warnings =
      "The filter drops what the host's records cannot hold without a word;\n"
      ".BR import ,\n"
      ".B roundtrip\n"
      "and\n"
      ".B export\n"
      "say on standard error what was lost that the user did not ask to lose, each\n"
      "warning with the file and, where it has one, line:column: styles that became one\n"
      "record because the code page has none of the characters that told them apart;\n"
      "characters of names and faces that the code page lacks; a sheet from which no\n"
      "style with formatting came through; styles the export leaves out; and for each\n"
      "file one line that counts the declarations the import dropped, by reason\n"
      "(\\fBcssfilter report\\fR says why for each; a declaration that a later one of\n"
      "its property overrides is not counted).\n"
      ".B \\-q\n"
      "silences them,\n"
      ".B \\-v\n"
      "adds one per dropped declaration, and\n"
      ".B \\-\\-fail\\-on\\-warning\n"
      "makes them an exit status of their own.";
  m.files =
      ".B \\-\n"
      "is standard input or standard output wherever a file is named.  An output\n"
      "that is a regular file (or a new one) is written as a complete temporary file\n"
      "in the same directory, synced, and renamed over it only on success, keeping\n"
      "its permissions: a failure, a full disk or a kill leaves the old file or none.\n"
      "The name given is replaced; the file's other hard links, if any, keep the old\n"
      "text (the tool says so).  A symbolic link is followed only when it belongs to\n"
      "the user or to root; one in a\n"
      ".B \\-d\n"
      "directory never is.  A pipe, FIFO, socket or character device is written as it\n"
      "is; a block device or a directory is refused.  Nothing but a regular file is\n"
      "ever replaced.  An output that is one of the inputs is refused before anything\n"
      "is converted.  With several inputs, each one's output is written as soon as it\n"
      "and those before it are done.";
  m.exitStatuses = kExitStatuses;
  m.examples = {"cssfilter roundtrip site.css -o site.host.css",
                "cssfilter roundtrip --fail-on-warning -q site.css >/dev/null || echo lost something",
                "cssfilter export styles.json --block styles.bin && cssfilter dump styles.bin",
                "cssfilter roundtrip -d out -j 8 sheets/*.css",
                "cssfilter import --input-encoding latin1 old.css",
                "cssfilter report site.css --only dropped",
                "cssfilter report site.css --format json -o site.report.json",
                "cssfilter preview site.css -o site.html"};
  m.seeAlso =
      ".BR iconv (1)\n"
      "(\\fBiconv \\-l\\fR lists the encoding names),\n"
      ".BR iconv_open (3);\n"
      "the README of the cssfilter sources, for the block formats, the JSON style\n"
      "lists and the report's JSON schema.";
  return d;
}

// "did you mean": the word of `candidates` nearest to `word`, when it is
// near enough to be a slip (letters swapped, left out, added or changed).
std::optional<std::string> nearest(const std::string &word, const std::vector<std::string> &candidates) {
  auto distance = [](const std::string &a, const std::string &b) {
    // Optimal string alignment: edits and swaps of neighbours.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
      for (std::size_t j = 1; j <= b.size(); ++j) {
        d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
          d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    return d[a.size()][b.size()];
  };
  std::optional<std::string> best;
  std::size_t bestDistance = 0;
  for (const std::string &c : candidates) {
    const std::size_t n = distance(word, c);
    if (!best || n < bestDistance) {
      best = c;
      bestDistance = n;
    }
  }
  const std::size_t letters = word.size() - std::min<std::size_t>(word.find_first_not_of('-'), word.size());
  if (!best || bestDistance == 0 || bestDistance > std::max<std::size_t>(1, letters / 3)) return std::nullopt;
  return best;
}

// The option names `app` takes ("--format", "-o", ...), help and version included.
std::vector<std::string> optionNames(const CLI::App &app) {
  std::vector<std::string> names;
  for (const CLI::Option *option : app.get_options()) {
    if (option->get_group().empty()) continue;  // hidden
    for (const std::string &l : option->get_lnames()) names.push_back("--" + l);
    for (const std::string &s : option->get_snames()) names.push_back("-" + s);
  }
  return names;
}

std::vector<std::string> commandNames(const CLI::App &app) {
  std::vector<std::string> names;
  for (const CLI::App *sub : app.get_subcommands([](const CLI::App *) { return true; })) names.push_back(sub->get_name());
  return names;
}

std::string listed(const std::vector<std::string> &words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i)
    out += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
  return out;
}

// What is wrong with a word the command line holds that no definition took:
// an unknown command or option, with the likeliest one meant.
std::string unknownWord(const CommandLine &line, const CLI::App *command, std::string word) {
  if (command == nullptr && !word.starts_with("-")) {
    const std::vector<std::string> names = commandNames(line.app);
    std::string text = "unknown command \"" + word + "\"";
    if (auto guess = nearest(word, names)) return text + " (did you mean " + *guess + "?)";
    return text + " (commands: " + listed(names) + ")";
  }
  word = word.substr(0, word.find('='));
  const CLI::App &scope = command ? *command : line.app;
  const std::string where = command ? " for " + command->get_name() : "";
  if (auto guess = nearest(word, optionNames(scope))) return "unknown option " + word + where + " (did you mean " + *guess + "?)";
  std::vector<std::string> owners;
  for (const CLI::App *sub : line.app.get_subcommands([](const CLI::App *) { return true; }))
    if (sub != command && sub->get_option_no_throw(word) != nullptr) owners.push_back(sub->get_name());
  if (command && !owners.empty())
    return command->get_name() + " takes no " + word + " (" + listed(owners) + (owners.size() == 1 ? " does)" : " do)");
  if (!command && !owners.empty()) return word + " is an option of " + listed(owners) + "; name the command first";
  return "unknown option " + word + where;
}

// Prints a usage error, and where help for it is, and gives its status.
int usage(const std::string &text, const CLI::App *command) {
  std::cerr << "cssfilter: " << text << "\nRun 'cssfilter " << (command ? command->get_name() + " " : "")
            << "--help' for usage.\n";
  return kUsageError;
}

// The option of `command` that the word at argv[i] names and that takes a
// value, if any.
const CLI::Option *valuedOption(const CLI::App &command, const std::string &word) {
  if (!word.starts_with("-") || word == "-" || word.find('=') != std::string::npos) return nullptr;
  const CLI::Option *option = command.get_option_no_throw(word);
  return option && option->get_expected_min() > 0 ? option : nullptr;
}

// A value left out at the end of the line: the option, in words.  (A value
// that looks like an option is taken as the value, and checked as one.)
std::optional<std::string> missingValue(const CLI::App &command, int argc, char **argv) {
  for (int i = 1; i < argc; ++i) {
    const CLI::Option *option = valuedOption(command, argv[i]);
    if (!option) continue;
    if (i + 1 == argc) {
      std::string what = option->get_type_name();
      return std::string(argv[i]) + " needs a value" + (what.empty() ? "" : " (" + what + ")");
    }
    ++i;
  }
  return std::nullopt;
}

// The option words as Options; what is wrong with them, if anything.
std::optional<std::string> finishOptions(CommandLine &line) {
  Options &o = line.o;
  if (!line.maxInputWord.empty()) {
    std::optional<std::uint64_t> size = parseSize(line.maxInputWord);
    if (!size) return "--max-input: " + line.maxInputWord + " is not a size (bytes, or a number with K, M, G or T)";
    o.maxInput = *size;
  }
  if (line.inputEncodingWord != "auto") o.inputEncoding.name = line.inputEncodingWord;
  // The tool runs where lines end in LF.
  o.newline = line.newlineWord == "lf" || line.newlineWord == "native" ? Newline::Lf : Newline::CrLf;
  return std::nullopt;
}

// Where the inputs and outputs would clash.
std::optional<std::string> checkInputsAndOutputs(const Options &o, Command command) {
  if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 1)
    return "standard input (\"-\") can be read only once";
  if (!o.directory.empty()) {
    if (std::count(o.inputs.begin(), o.inputs.end(), "-") > 0)
      return "-d names each output after its input; standard input (\"-\") has no name";
    std::map<std::string, std::string> seen;
    for (const std::string &in : o.inputs) {
      std::string target = outputPathIn(o.directory, in, command, o.format);
      auto [at, added] = seen.emplace(target, in);
      if (!added) return in + " and " + at->second + " would both be written to " + target;
    }
  }
  if (!o.block.empty() && o.inputs.size() > 1) return "--block takes one input";
  if (command == Command::Preview && o.inputs.size() > 1 && o.directory.empty())
    return "preview writes one page per sheet: give several sheets -d DIR";
  if (o.block == "-" && o.directory.empty() && (o.output.empty() || o.output == "-"))
    return "--block - and the command's output would both go to standard output; "
           "send one of them to a file (--block FILE or -o FILE)";
  return std::nullopt;
}

}  // namespace
}  // namespace cssfilter_cli

namespace cssfilter_cli {
namespace {

// A word of the command line that no definition took, in words: the
// tool's own words first, then the command's.
std::optional<std::string> strayWord(const CommandLine &line, const CLI::App *command) {
  if (std::vector<std::string> stray = line.app.remaining(); !stray.empty())
    return unknownWord(line, nullptr, stray.front());
  if (command)
    if (std::vector<std::string> stray = command->remaining(); !stray.empty())
      return unknownWord(line, command, stray.front());
  return std::nullopt;
}

// The hidden options the build uses: the completion scripts and the manual
// page, made from the definitions above.
std::optional<int> printDocs(const CommandLine &line) {
  if (line.completionShell.empty() && !line.manPage) return std::nullopt;
  // Checked here: CLI11 names no hidden option in its messages.
  if (!line.manPage && line.completionShell != "bash" && line.completionShell != "zsh" && line.completionShell != "fish")
    return usage("--print-completion: " + line.completionShell + " is not one of bash, zsh, fish", nullptr);
  const ToolDocs docs = line.docs();
  std::cout << (line.manPage                        ? manPage(docs)
                : line.completionShell == "bash"    ? bashCompletion(docs)
                : line.completionShell == "zsh"     ? zshCompletion(docs)
                                                    : fishCompletion(docs));
  return std::cout.flush() ? 0 : 1;
}

}  // namespace
}  // namespace cssfilter_cli

int main(int argc, char **argv) {
  using namespace cssfilter_cli;
  CommandLine line;
  try {
    line.app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0) return line.app.exit(e);  // --help, --version
    const CLI::App *command = line.given();
    // A mistyped word explains what went wrong better than what it led to
    // (a required operand missing, say).
    if (auto wrong = strayWord(line, command)) return usage(*wrong, command);
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&e) != nullptr)
      if (auto wrong = missingValue(command ? *command : line.app, argc, argv)) return usage(*wrong, command);
    return usage(e.what(), command);
  }
  const CLI::App *given = line.given();
  if (auto wrong = strayWord(line, given)) return usage(*wrong, given);
  if (auto printed = printDocs(line)) return *printed;
  if (given == nullptr)
    return usage("a command is required: " + listed(commandNames(line.app)), nullptr);
  if (auto wrong = finishOptions(line)) return usage(*wrong, given);
  const Command command = line.command();
  if (auto wrong = checkInputsAndOutputs(line.o, command)) return usage(*wrong, given);
  try {
    return run(command, line.o);
  } catch (const std::bad_alloc &) {
    // Each input's own work says which file; this is what is left (the
    // joined output, the messages).
    std::cerr << "cssfilter: out of memory\n";
    return 1;
  }
}
