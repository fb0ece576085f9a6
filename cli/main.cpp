// cssfilter: the command-line host of the style-sheet filter.
//
//   cssfilter import STYLE.css... [-o OUT | -d DIR] [--block BLOCK.bin] [--format table|json]
//   cssfilter export INPUT... [-o OUT.css | -d DIR] [--block BLOCK.bin] [--dpi N] [--strict]
//   cssfilter dump BLOCK.bin... [-o OUT | -d DIR] [--format table|json]
//   cssfilter roundtrip STYLE.css... [-o OUT.css | -d DIR] [--dpi N] [--strict] [--raw-records]
//   cssfilter report STYLE.css... [-o OUT | -d DIR] [--format table|json] [--only dropped]
//   cssfilter info [-o OUT]
//
// "-" is standard input or output wherever a file is named.  Several inputs
// are converted on -j threads; the results and messages come out in the
// order of the inputs whatever the number of threads.
//
// Exit status: 0 success, 1 a file or the filter failed, 2 a usage error.
// Messages go to standard error, prefixed "cssfilter: ".
#include <algorithm>
#include <condition_variable>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>

#include <CLI/CLI.hpp>

#include "cssfilter/cssfilter.h"
#include "block_builder.h"
#include "block_decoder.h"
#include "block_format.h"
#include "host_io.h"
#include "import_report.h"
#include "output_file.h"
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

// The text of a style sheet as UTF-8 (UTF-16 decoded; other bytes kept).
std::string sheetAsUtf8(const Bytes &bytes) {
  if (!hasUtf16Mark(bytes)) return std::string(textOf(bytes));
  bool little = bytes[0] == 0xFF;
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
    units += static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]);
  return utf16ToUtf8(units);
}

// True when the sheet holds nothing but blanks, comments and the comment
// marks "<!--" and "-->" that style sheets may carry.
bool holdsNoRules(const Bytes &bytes) {
  std::string text = sheetAsUtf8(bytes);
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

// The import's input must be CSS text; says what it is instead.
void requireStyleSheet(const std::string &name, const Bytes &bytes) {
  if (bytes.empty()) throw CommandError(name + ": is empty: a style sheet with no rules");
  if (holdsZeroByte(bytes) && !hasUtf16Mark(bytes))
    throw CommandError(name + ": is a binary file, not CSS text (dump shows what a host block holds)");
  if (looksLikeJson(bytes) && Json::accept(bytes.begin(), bytes.end()))
    throw CommandError(name + ": is a JSON style list, not CSS text (export turns it into CSS)");
  if (holdsNoRules(bytes)) throw CommandError(name + ": holds no rules, only blanks and comments");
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

enum class OutputEncoding { Utf8, Cp1252 };
enum class Newline { Keep, Lf };

struct Options {
  std::vector<std::string> inputs;
  std::string output;     // -o: what the command prints ("-" or empty: standard output)
  std::string directory;  // -d: one output per input
  std::string block;      // --block: the raw block of import or export
  std::string format = "table";
  int dpi = 96;
  unsigned jobs = 0;  // 0: one per core
  std::uint64_t maxInput = kDefaultMaxInput;  // --max-input, in bytes
  bool rawRecords = false;
  bool strict = false;
  bool summary = false;      // import, roundtrip: the report's summary on standard error
  std::string only;          // report: "dropped"
  InputEncoding inputEncoding = InputEncoding::Auto;
  OutputEncoding outputEncoding = OutputEncoding::Utf8;
  Newline newline = Newline::Keep;
};

enum class Command { Import, Export, Dump, Roundtrip, Report, Info };

// ---- one input ------------------------------------------------------------------

// What one input gave: the bytes the command prints (unless they went to a
// file of their own), notes to show on standard error, and an error.
struct Outcome {
  Bytes output;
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
Bytes cssForOutput(const Bytes &css, const Options &o) {
  Bytes text = o.outputEncoding == OutputEncoding::Utf8 ? bytesOf(ansiToUtf8(textOf(css))) : css;
  if (o.newline == Newline::Lf) {
    Bytes lf;
    lf.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf.push_back(text[i]);
    text = std::move(lf);
  }
  return text;
}
bool filterBytesWanted(const Options &o) {
  return o.outputEncoding == OutputEncoding::Cp1252 && o.newline == Newline::Keep;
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
void deliver(const OutputTarget &target, const Bytes &bytes, Outcome &outcome) {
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
  Bytes text = cssForOutput(css, o);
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
  requireStyleSheet(name, input);
  return importText(std::move(input), o.inputEncoding);
}

ImportReport reportOf(const std::string &name, Bytes &&input, const Options &o) {
  const Bytes text = styleText(name, std::move(input), o);
  return about(name, [&] { return importing(name, [&] { return reportImport(name, text); }); });
}

// With --summary the import runs with its diagnostics and the summary goes
// with the outcome; the block is the same either way.
Bytes importBlock(const std::string &name, Bytes &&input, const Options &o, Outcome &outcome) {
  if (o.summary) {
    ImportReport report = reportOf(name, std::move(input), o);
    outcome.summary = summaryText(report);
    return std::move(report.block);
  }
  Bytes text = styleText(name, std::move(input), o);
  return importing(name, [&] { return runImport(std::move(text)); });
}

Bytes runOne(Command command, const Options &o, const std::string &path, const OutputTarget &target,
             Outcome &outcome) {
  const std::string name = inputName(path);
  Bytes input = readFile(path, o.maxInput);
  Bytes result;
  switch (command) {
    case Command::Import: {
      Bytes block = importBlock(name, std::move(input), o, outcome);
      const BlockWalk walk = about(name, [&] { return BlockWalk(block, BlockKind::Style); });
      const TableLayout layout = about(name, [&] { return walk.check(); });
      if (!o.block.empty()) deliver(OutputTarget::named(o.block), block, outcome);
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
      return exportBlock(name, std::move(block), o, target, outcome);
    }
    case Command::Dump: {
      requireBlock(name, input, false);
      const BlockWalk walk = about(name, [&] { return BlockWalk::of(input); });
      const TableLayout layout = about(name, [&] { return walk.check(); });
      return produce(target, outcome, [&](TextSink &out) { showBlock(name, walk, layout, o.format, out); });
    }
    case Command::Roundtrip: {
      Bytes imported = importBlock(name, std::move(input), o, outcome);
      Bytes document = about(name, [&] {
        std::vector<Bytes> records;
        BlockWalk(imported, BlockKind::Style).forEach([&](const DecodedRecord &r) {
          records.push_back(hostRecordFromImport(r, !o.rawRecords));
        });
        return documentBlock(written::kDefaultVersion, records);
      });
      return exportBlock(name, std::move(document), o, target, outcome);
    }
    case Command::Report: {
      ImportReport report = reportOf(name, std::move(input), o);
      ReportFilter filter;
      filter.onlyDropped = o.only == "dropped";
      result = bytesOf(o.format == "json" ? reportToJson(report, filter).dump(2) + "\n"
                                          : reportToTable(report, filter));
      break;
    }
    case Command::Info:
      break;
  }
  if (target.empty()) return result;
  deliver(target, result, outcome);
  return {};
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

// What one finished input shows on standard error, in the order of the inputs.
void showMessages(const Outcome &r) {
  std::cerr << r.summary;
  for (const std::string &note : r.notes) std::cerr << "cssfilter: " << note << "\n";
  if (r.error) std::cerr << "cssfilter: " << *r.error << "\n";
}

int run(Command command, const Options &o) {
  installInterruptCleanup();
  if (command == Command::Info) {
    try {
      std::string note = writeFile(o.output.empty() ? "-" : o.output, bytesOf(infoText()));
      if (!note.empty()) std::cerr << "cssfilter: " << note << "\n";
      return 0;
    } catch (const FileError &e) {
      std::cerr << "cssfilter: " << e.what() << "\n";
      return 1;
    }
  }
  const std::size_t n = o.inputs.size();
  std::unique_ptr<OutputDirectory> directory;
  if (!o.directory.empty()) {
    try {
      directory = std::make_unique<OutputDirectory>(o.directory);
    } catch (const FileError &e) {
      std::cerr << "cssfilter: " << e.what() << "\n";
      return 1;
    }
  }
  // One target per input with -d, or for a single input; otherwise the
  // outputs are joined, in the order of the inputs.
  const bool joined = !directory && n > 1;
  const OutputTarget joinedTarget = OutputTarget::named(o.output.empty() ? "-" : o.output);
  std::vector<OutputTarget> targets(n);
  if (directory)
    for (std::size_t i = 0; i < n; ++i) targets[i] = OutputTarget::in(*directory, outputNameFor(o.inputs[i], command, o.format));
  else if (n == 1)
    targets[0] = joinedTarget;

  std::vector<OutputTarget> outputs = joined ? std::vector<OutputTarget>{joinedTarget} : targets;
  if (!o.block.empty()) outputs.push_back(OutputTarget::named(o.block));
  if (std::optional<std::string> refusal = outputOverInput(outputs, o)) {
    std::cerr << "cssfilter: " << *refusal << "\nRun 'cssfilter --help' for usage.\n";
    return 2;
  }

  // The joined output is written as the inputs finish, in their order; a
  // failure to open or write it is told after the inputs' messages.
  std::unique_ptr<OutputFile> out;
  std::optional<std::string> outputError;
  if (joined) {
    try {
      out = std::make_unique<OutputFile>(joinedTarget);
    } catch (const FileError &e) {
      outputError = e.what();
    }
  }
  bool failed = false;
  std::size_t failures = 0;
  auto finish = [&](Outcome r) {
    showMessages(r);
    if (r.error) {
      failed = true;
      ++failures;
    }
    if (out && !outputError) {
      try {
        out->write(r.output);
      } catch (const FileError &e) {
        outputError = e.what();
      }
    }
  };

  unsigned threads = o.jobs != 0 ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, n));
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i) finish(runGuarded(command, o, o.inputs[i], targets[i]));
  } else {
    // At most `threads` inputs are between starting and being shown, so
    // that memory holds the results of that many at most.
    std::mutex lock;
    std::condition_variable startable, finished;
    std::vector<std::optional<Outcome>> outcomes(n);
    std::size_t next = 0, shown = 0;
    auto work = [&] {
      for (;;) {
        std::size_t i;
        {
          std::unique_lock guard(lock);
          startable.wait(guard, [&] { return next >= n || next < shown + threads; });
          if (next >= n) return;
          i = next++;
        }
        Outcome r = runGuarded(command, o, o.inputs[i], targets[i]);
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
        finished.wait(guard, [&] { return outcomes[i].has_value(); });
        r = std::move(*outcomes[i]);
        outcomes[i].reset();
      }
      finish(std::move(r));
      {
        std::lock_guard guard(lock);
        shown = i + 1;
      }
      startable.notify_all();
    }
  }

  if (out && !outputError) {
    try {
      out->commit();
      if (!out->note().empty()) std::cerr << "cssfilter: " << out->note() << "\n";
    } catch (const FileError &e) {
      outputError = e.what();
    }
  }
  out.reset();
  if (outputError) {
    std::cerr << "cssfilter: " << *outputError << "\n";
    failed = true;
  }
  if (failed && n > 1 && failures > 0) std::cerr << "cssfilter: " << failures << " of " << n << " inputs failed\n";
  return failed ? 1 : 0;
}

// ---- usage errors -------------------------------------------------------------------

// CLI11's messages in the tool's voice: lower case, without type labels.
std::string usageMessage(std::string text) {
  static const std::regex label(R"(\b(TEXT|INT|UINT|FLOAT|NUMBER|BOOLEAN|ENUM)( ?:)? ?)");
  static const std::regex missing(R"(\d+ required (\S+) missing)");
  text = std::regex_replace(text, missing, "needs a value ($1)");
  text = std::regex_replace(text, label, "");
  // The first word, and the first after "--option: ", lose a capital
  // unless the word is all capitals (a placeholder such as STYLE).
  auto lower = [&](std::size_t at) {
    if (at + 1 < text.size() && std::isupper(static_cast<unsigned char>(text[at])) &&
        !std::isupper(static_cast<unsigned char>(text[at + 1])))
      text[at] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
  };
  lower(0);
  if (text.starts_with("-"))
    if (std::size_t colon = text.find(": "); colon != std::string::npos) lower(colon + 2);
  return text;
}

}  // namespace
}  // namespace cssfilter_cli

namespace cssfilter_cli {
namespace {

// The command line as CLI11 reads it: the commands, and the option words
// that become Options once the line is parsed.
struct CommandLine {
  CLI::App app{"Converts paragraph and character styles between CSS style sheets and the host's\n"
               "binary style blocks, through the cssfilter library.",
               "cssfilter"};
  Options o;
  std::string inputEncodingWord = "auto", outputEncodingWord = "utf-8", newlineWord = "keep";
  std::string maxInputWord;
  CLI::App *import = nullptr, *exp = nullptr, *dump = nullptr, *roundtrip = nullptr, *report = nullptr;

  // The options shared by several commands.
  void inputs(CLI::App *c, const char *name, const char *what) {
    c->add_option(name, o.inputs, what)->required()->type_name("");
    c->add_option("--max-input", maxInputWord,
                  "Refuse an input larger than SIZE bytes (K, M, G: units of 1024; default 1G)")
        ->type_name("SIZE");
  }
  void outputs(CLI::App *c, const char *what) {
    CLI::Option *out = c->add_option("-o,--output", o.output, what)->type_name("FILE");
    CLI::Option *dir = c->add_option("-d,--directory", o.directory,
                                     "Write one output per input into DIR, named after the input")
                           ->type_name("DIR");
    out->excludes(dir);
    c->add_option("-j,--jobs", o.jobs, "Convert several inputs on N threads (default: one per core)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024).description(""));
  }
  void format(CLI::App *c, const char *what = "How to show the block: table (default) or json") {
    static const std::vector<std::string> formats = {"table", "json"};
    c->add_option("--format", o.format, what)
        ->type_name("table|json")
        ->check(CLI::IsMember(formats).description(""));
  }
  void cssOptions(CLI::App *c) {
    c->add_option("--dpi", o.dpi,
                  "Screen pixels per inch; changes nothing any more: border widths are\n"
                  "written in points (accepted so that existing command lines still run)")
        ->type_name("N")
        ->check(CLI::Range(1, 100000).description(""));
    c->add_flag("--strict", o.strict,
                "Hand every style to the filter as it is; changes nothing any more: the\n"
                "export refuses no style name, it writes what a selector cannot carry as\n"
                "CSS escapes (accepted so that existing command lines still run)");
    c->add_option("--output-encoding", outputEncodingWord,
                  "utf-8 (default) or cp1252, the filter's own Windows-1252 bytes")
        ->type_name("utf-8|cp1252")
        ->check(CLI::IsMember({"utf-8", "cp1252"}).description(""));
    c->add_option("--newline", newlineWord, "keep (default: CR LF, as the filter writes) or lf")
        ->type_name("keep|lf")
        ->check(CLI::IsMember({"keep", "lf"}).description(""));
  }
  void inputEncoding(CLI::App *c) {
    c->add_option("--input-encoding", inputEncodingWord,
                  "auto (default: UTF-16 or UTF-8 by byte-order mark, UTF-8 when valid,\n"
                  "otherwise Windows-1252), utf-8 or cp1252")
        ->type_name("auto|utf-8|cp1252")
        ->check(CLI::IsMember({"auto", "utf-8", "cp1252"}).description(""));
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
                        : Command::Info;
  }
};

CommandLine::CommandLine() {
  app.set_version_flag("--version", "cssfilter " CSSFILTER_VERSION_STRING, "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.require_subcommand(1);
  app.footer("\"-\" is standard input or output wherever a file is named.\n"
             "Exit status: 0 on success, 1 when a file or the filter fails, 2 on a usage error.\n"
             "Run 'cssfilter COMMAND --help' for a command's options.");
  app.fallthrough();

  import = app.add_subcommand("import", "Import CSS style sheets and show the HostStyleBlock");
  inputs(import, "STYLE", "CSS files (\"-\": standard input)");
  outputs(import, "Write the table or JSON to FILE (default: standard output)");
  import->add_option("--block", o.block, "Also write the raw HostStyleBlock to FILE")->type_name("FILE");
  format(import);
  inputEncoding(import);

  exp = app.add_subcommand("export", "Export HostDocumentBlocks (raw files, or JSON style lists) as CSS");
  inputs(exp, "INPUT", "Raw HostDocumentBlocks, or JSON style lists (first byte { or [)");
  outputs(exp, "Write the CSS to FILE (default: standard output)");
  exp->add_option("--block,--save-block", o.block, "Also write the HostDocumentBlock built from the input")
      ->type_name("FILE");
  cssOptions(exp);

  dump = app.add_subcommand("dump", "Decode HostStyleBlock or HostDocumentBlock files");
  inputs(dump, "BLOCK", "Block files");
  outputs(dump, "Write the table or JSON to FILE (default: standard output)");
  format(dump);

  roundtrip = app.add_subcommand("roundtrip", "Import style sheets, hand their records to the export, print the CSS");
  inputs(roundtrip, "STYLE", "CSS files");
  outputs(roundtrip, "Write the CSS to FILE (default: standard output)");
  cssOptions(roundtrip);
  inputEncoding(roundtrip);
  roundtrip->add_flag("--raw-records", o.rawRecords,
                      "Hand the import's records over unchanged (a list type the import left\n"
                      "at 0 then reads as a bullet list)");

  summaryFlag(import);
  summaryFlag(roundtrip);

  report = app.add_subcommand("report", "Say, for every rule and declaration of style sheets, what the import made of it");
  inputs(report, "STYLE", "CSS files (\"-\": standard input)");
  outputs(report, "Write the report to FILE (default: standard output)");
  format(report, "table (default) or json");
  report->add_option("--only", o.only, "dropped: show only the declarations that set nothing")
      ->type_name("dropped")
      ->check(CLI::IsMember({"dropped"}).description(""));
  inputEncoding(report);

  CLI::App *info = app.add_subcommand("info", "Say what the filter accepts and writes");
  info->add_option("-o,--output", o.output, "Write the text to FILE (default: standard output)")
      ->type_name("FILE");
}

int usage(const std::string &text) {
  std::cerr << "cssfilter: " << text << "\nRun 'cssfilter --help' for usage.\n";
  return 2;
}

// CLI11 would only say that a command is required.
bool knownCommand(const CLI::App &app, int argc, char **argv) {
  if (argc <= 1 || argv[1][0] == '-') return true;
  const std::string command = argv[1];
  for (const CLI::App *sub : app.get_subcommands({}))
    if (sub->get_name() == command) return true;
  std::cerr << "cssfilter: unknown command \"" << command
            << "\" (commands: import, export, dump, roundtrip, report, info)\n"
               "Run 'cssfilter --help' for usage.\n";
  return false;
}

// The option words as Options; what is wrong with them, if anything.
std::optional<std::string> finishOptions(CommandLine &line) {
  Options &o = line.o;
  if (!line.maxInputWord.empty()) {
    std::optional<std::uint64_t> size = parseSize(line.maxInputWord);
    if (!size) return "--max-input: " + line.maxInputWord + " is not a size (bytes, or a number with K, M, G or T)";
    o.maxInput = *size;
  }
  o.inputEncoding = line.inputEncodingWord == "utf-8"    ? InputEncoding::Utf8
                    : line.inputEncodingWord == "cp1252" ? InputEncoding::Cp1252
                                                         : InputEncoding::Auto;
  o.outputEncoding = line.outputEncodingWord == "cp1252" ? OutputEncoding::Cp1252 : OutputEncoding::Utf8;
  o.newline = line.newlineWord == "lf" ? Newline::Lf : Newline::Keep;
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
  if (o.block == "-" && o.directory.empty() && (o.output.empty() || o.output == "-"))
    return "--block - and the command's output would both go to standard output; "
           "send one of them to a file (--block FILE or -o FILE)";
  return std::nullopt;
}

}  // namespace
}  // namespace cssfilter_cli

int main(int argc, char **argv) {
  using namespace cssfilter_cli;
  CommandLine line;
  if (!knownCommand(line.app, argc, argv)) return 2;
  try {
    line.app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0) return line.app.exit(e);  // --help, --version
    return usage(usageMessage(e.what()));
  }
  if (auto wrong = finishOptions(line)) return usage(*wrong);
  const Command command = line.command();
  if (auto wrong = checkInputsAndOutputs(line.o, command)) return usage(*wrong);
  if (command == Command::Export || command == Command::Roundtrip) setScreenDpi(line.o.dpi);
  try {
    return run(command, line.o);
  } catch (const std::bad_alloc &) {
    // Each input's own work says which file; this is what is left (the
    // joined output, the messages).
    std::cerr << "cssfilter: out of memory\n";
    return 1;
  }
}
