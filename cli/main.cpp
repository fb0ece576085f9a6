// cssfilter: the command-line host of the style-sheet filter.
//
//   cssfilter import STYLE.css [-o BLOCK.bin] [--format table|json]
//   cssfilter export INPUT [-o OUT.css] [--dpi N] [--save-block BLOCK.bin]
//   cssfilter dump BLOCK.bin [--format table|json]
//   cssfilter roundtrip STYLE.css [--dpi N] [--raw-records]
//   cssfilter info
//
// Exit status: 0 success, 1 a file or the filter failed, 2 a usage error.
// Messages go to standard error, prefixed "cssfilter: ".
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "block_builder.h"
#include "block_decoder.h"
#include "block_format.h"
#include "host_io.h"

#ifndef CSSFILTER_VERSION
#define CSSFILTER_VERSION "unknown"
#endif

namespace cssfilter_cli {
namespace {

// A failure that ends the command with status 1; the text is complete.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void writeStdout(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    throw CommandError("cannot write to standard output");
  if (std::fflush(stdout) != 0) throw CommandError("cannot write to standard output");
}
void writeStdout(const std::string &text) {
  writeStdout(std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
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

Json parseJsonFile(const std::string &path, const Bytes &bytes) {
  try {
    return Json::parse(bytes.begin(), bytes.end());
  } catch (const nlohmann::json::parse_error &e) {
    // e.byte counts the bytes read, the offending one included.
    auto [line, column] = lineColumn(bytes, e.byte == 0 ? 0 : e.byte - 1);
    std::string reason = e.what();
    std::size_t at = reason.find("column ");
    at = at == std::string::npos ? std::string::npos : reason.find(": ", at);
    if (at != std::string::npos) reason = reason.substr(at + 2);
    throw CommandError(path + ": malformed JSON at line " + std::to_string(line) + ", column " +
                       std::to_string(column) + ": " + reason);
  }
}

// A JSON style list begins (after blanks) with "{" or "[".  A raw block can
// begin with those bytes too (versions 1115, 1147, 1371 and 1403 do), but
// it always holds zero bytes, which JSON text never does.
bool looksLikeJson(const Bytes &bytes) {
  std::size_t i = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
  while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) ++i;
  if (i >= bytes.size() || (bytes[i] != '{' && bytes[i] != '[')) return false;
  return std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) == bytes.end();
}

// What import returns, handed to export by mistake: the style block header
// and a size word equal to the file's length.
bool looksLikeImportResult(const Bytes &bytes) {
  if (!isStyleBlock(bytes)) return false;
  std::size_t size = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (std::size_t{bytes[3]} << 24);
  return size == bytes.size();
}

void show(const DecodedBlock &block, const std::string &format) {
  if (format == "json")
    writeStdout(blockToJson(block).dump(2) + "\n");
  else
    writeStdout(blockToTable(block));
}

// Runs one step on behalf of `file`, putting the file's name in front of
// whatever goes wrong.
template <class F>
auto about(const std::string &file, F &&step) {
  try {
    return step();
  } catch (const FilterFailure &e) {
    throw CommandError(file + ": " + e.what());
  } catch (const MalformedBlock &e) {
    throw CommandError(file + ": malformed block: " + e.what());
  } catch (const StyleListError &e) {
    throw CommandError(file + ": " + e.what());
  }
}

struct Options {
  std::string input;
  std::string output;
  std::string format = "table";
  std::string saveBlock;
  int dpi = 96;
  int failMemoryAfter = -1;
  bool rawRecords = false;
};

void runImportCommand(const Options &o) {
  Bytes text = importText(readFile(o.input));
  Bytes block = about(o.input, [&] { return runImport(text); });
  DecodedBlock decoded = about(o.input, [&] { return decodeStyleBlock(block); });
  if (!o.output.empty()) writeFile(o.output, block);
  show(decoded, o.format);
}

void runExportCommand(const Options &o) {
  Bytes input = readFile(o.input);
  Bytes block;
  if (looksLikeJson(input)) {
    Json doc = parseJsonFile(o.input, input);
    block = about(o.input, [&] { return documentBlockFromJson(doc); });
  } else if (looksLikeImportResult(input)) {
    throw CommandError(o.input +
                       ": is a HostStyleBlock (what import returns), not a HostDocumentBlock; "
                       "export its JSON (import --format json) or use roundtrip");
  } else {
    block = std::move(input);
  }
  if (!o.saveBlock.empty()) writeFile(o.saveBlock, block);
  setScreenDpi(o.dpi);
  if (!o.output.empty()) {
    OutputFile out(o.output);
    about(o.input, [&] { return runExportToFile(block, out.fd()); });
    out.commit();
  } else {
    Bytes css = about(o.input, [&] { return runExportToMemory(block); });
    writeStdout(css);
  }
}

void runDumpCommand(const Options &o) {
  Bytes bytes = readFile(o.input);
  DecodedBlock decoded = about(o.input, [&] { return decodeBlock(bytes); });
  show(decoded, o.format);
}

void runRoundtripCommand(const Options &o) {
  Bytes text = importText(readFile(o.input));
  Bytes imported = about(o.input, [&] { return runImport(text); });
  Bytes css = about(o.input, [&] {
    DecodedBlock decoded = decodeStyleBlock(imported);
    std::vector<Bytes> records;
    for (const DecodedRecord &r : decoded.records) records.push_back(hostRecordFromImport(r, !o.rawRecords));
    Bytes document = documentBlock(written::kDefaultVersion, records);
    setScreenDpi(o.dpi);
    return runExportToMemory(document);
  });
  writeStdout(css);
}

void runInfoCommand() {
  FilterDescription d = describeFilter();
  std::string text;
  text += "cssfilter " CSSFILTER_VERSION "\n";
  text += "filter information record: " + std::to_string(d.size) + " bytes\n";
  text += "host block versions the export accepts: " + std::to_string(d.lowestVersion) + " to " +
          std::to_string(d.highestVersion) + "\n";
  text += "value at offset 12: " + std::to_string(d.value12) + "\n";
  text += "value at offset 22: " + std::to_string(d.value22) + "\n";
  writeStdout(text);
}

}  // namespace
}  // namespace cssfilter_cli

int main(int argc, char **argv) {
  using namespace cssfilter_cli;
  CLI::App app{"Converts paragraph and character styles between CSS style sheets and the host's\n"
               "binary style blocks, through the cssfilter library.",
               "cssfilter"};
  app.set_version_flag("--version", "cssfilter " CSSFILTER_VERSION, "Print the version and exit");
  app.require_subcommand(1);
  app.footer("Exit status: 0 on success, 1 when a file or the filter fails, 2 on a usage error.\n"
             "Run 'cssfilter COMMAND --help' for a command's options.");
  app.fallthrough();
  Options o;
  app.add_option("--fail-memory-after", o.failMemoryAfter)->group("");  // test hook

  const std::vector<std::string> formats = {"table", "json"};

  CLI::App *import = app.add_subcommand("import", "Import a CSS style sheet and show the HostStyleBlock");
  import->add_option("STYLE", o.input, "CSS file: ANSI text, or UTF-16 with a byte-order mark")
      ->required()->type_name("STYLE.css");
  import->add_option("-o,--output", o.output, "Also write the raw HostStyleBlock to this file")
      ->type_name("BLOCK.bin");
  import->add_option("--format", o.format, "How to show the block: table (default) or json")
      ->check(CLI::IsMember(formats));

  CLI::App *exp = app.add_subcommand(
      "export", "Export a HostDocumentBlock (raw file, or a JSON style list) as CSS");
  exp->add_option("INPUT", o.input, "Raw HostDocumentBlock, or JSON styles (first byte { or [)")
      ->required()->type_name("INPUT");
  exp->add_option("-o,--output", o.output, "Write the CSS to this file (default: standard output)")
      ->type_name("OUT.css");
  exp->add_option("--dpi", o.dpi, "Screen pixels per inch for pixel widths (default 96)")
      ->check(CLI::Range(1, 100000));
  exp->add_option("--save-block", o.saveBlock, "Also write the HostDocumentBlock handed to the filter")
      ->type_name("BLOCK.bin");

  CLI::App *dump = app.add_subcommand("dump", "Decode a HostStyleBlock or HostDocumentBlock file");
  dump->add_option("BLOCK", o.input, "Block file")->required()->type_name("BLOCK.bin");
  dump->add_option("--format", o.format, "table (default) or json")->check(CLI::IsMember(formats));

  CLI::App *roundtrip = app.add_subcommand(
      "roundtrip", "Import a style sheet, hand its records to the export, print the CSS");
  roundtrip->add_option("STYLE", o.input, "CSS file")->required()->type_name("STYLE.css");
  roundtrip->add_option("--dpi", o.dpi, "Screen pixels per inch (default 96)")
      ->check(CLI::Range(1, 100000));
  roundtrip->add_flag("--raw-records", o.rawRecords,
                      "Hand the import's records over unchanged (a list type the import left\n"
                      "at 0 then reads as a bullet list)");

  CLI::App *info = app.add_subcommand("info", "Show what GetFilterInfo reports");

  // CLI11 would only say that a command is required.
  if (argc > 1 && argv[1][0] != '-') {
    std::string command = argv[1];
    bool known = false;
    for (const CLI::App *sub : app.get_subcommands({})) known = known || sub->get_name() == command;
    if (!known) {
      std::cerr << "cssfilter: unknown command \"" << command
                << "\" (commands: import, export, dump, roundtrip, info)\n"
                   "Run 'cssfilter --help' for usage.\n";
      return 2;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError &e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::cerr << "cssfilter: " << e.what() << "\nRun 'cssfilter --help' for usage.\n";
    return 2;
  }

  try {
    if (o.failMemoryAfter >= 0) failGlobalMemoryAfter(o.failMemoryAfter);
    if (*import) runImportCommand(o);
    else if (*exp) runExportCommand(o);
    else if (*dump) runDumpCommand(o);
    else if (*roundtrip) runRoundtripCommand(o);
    else if (*info) runInfoCommand();
  } catch (const CommandError &e) {
    std::cerr << "cssfilter: " << e.what() << "\n";
    return 1;
  } catch (const FileError &e) {
    std::cerr << "cssfilter: " << e.what() << "\n";
    return 1;
  } catch (const std::exception &e) {
    std::cerr << "cssfilter: " << o.input << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
