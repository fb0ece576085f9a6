// The tool's manual page and its bash, zsh and fish completions, made from
// the command line's own definitions: the CLI11 app (commands, options,
// their names, value names and descriptions) and what each option's value
// is.  The build writes them with the tool itself, so they cannot drift
// from the options the tool takes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace cssfilter_cli {

// What an option's value, or a command's operands, are: what a shell offers
// for them.
struct ValueKind {
  enum Kind { Word, File, Directory, Number, Encoding };
  Kind kind = Word;
  // Word: the choices; File: the name endings offered ("css", "json");
  // Encoding: a few common names (any name iconv knows is taken).
  std::vector<std::string> words;
};

// The prose of the manual page that no option definition holds.
struct ManualText {
  std::string summary;       // NAME: what the tool does, in one line
  std::string description;   // DESCRIPTION, before the commands (roff)
  std::string files;         // the section on files and streams (roff)
  std::string warnings;      // the section on warnings (roff)
  std::vector<std::pair<std::string, std::string>> exitStatuses;  // status, meaning
  std::vector<std::string> examples;
  std::string seeAlso;  // roff
};

struct ToolDocs {
  const CLI::App *app = nullptr;
  std::map<const CLI::Option *, ValueKind> values;  // options and operands that take a value
  ManualText manual;
  std::string version;
};

std::string manPage(const ToolDocs &docs);
std::string bashCompletion(const ToolDocs &docs);
std::string zshCompletion(const ToolDocs &docs);
std::string fishCompletion(const ToolDocs &docs);

}  // namespace cssfilter_cli
