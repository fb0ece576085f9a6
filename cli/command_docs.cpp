/*
 * Turns the tool's CLI11 definitions, plus the texts and value kinds in ToolDocs, into a man page
 * and into completion scripts for bash, zsh and fish. Each generator lists the commands with
 * commandsOf and their options or operands with optionsOf, then appends text to one string in
 * output order. The generators share no state and only read the docs. What differs between them is
 * quoting: text passes through the escaping helper of its target format before it is joined in,
 * and applying a helper twice or in another order changes the result.
 */
#include "command_docs.h"

#include <algorithm>

namespace cssfilter_cli {
namespace {

// ---- the definitions, as the generators read them ------------------------------------

struct OptionView {
  const CLI::Option *option;
  std::vector<std::string> names;  // "-o", "--output"
  std::string value;               // the value's name ("FILE"); empty for a flag
  std::string description;
  // Points into ToolDocs::values, so a view must not outlive the docs it was made from.
  const ValueKind *kind;  // null: a flag
};

// The filter that accepts everything matters: without a filter CLI11 returns only the subcommands
// that were parsed on this run, not those that are defined.
std::vector<const CLI::App *> commandsOf(const CLI::App &app) {
  return app.get_subcommands([](const CLI::App *) { return true; });
}

// The options of `app` that the user sees, in the order of their
// definition, and its operands (at most one kind here: the inputs).
std::vector<OptionView> optionsOf(const ToolDocs &docs, const CLI::App &app, bool positional) {
  std::vector<OptionView> out;
  for (const CLI::Option *option : app.get_options()) {
    // CLI11 treats an option with an empty group as hidden, so it is kept out of the manual and
    // the completions alike.
    if (option->get_group().empty() || option->get_positional() != positional) continue;
    // A positional that also has dashed names does not count as an operand.
    if (positional && option->nonpositional()) continue;
    OptionView v{option, {}, "", option->get_description(), nullptr};
    for (const std::string &s : option->get_snames()) v.names.push_back("-" + s);
    for (const std::string &l : option->get_lnames()) v.names.push_back("--" + l);
    if (positional) v.names = {option->get_name()};
    auto kind = docs.values.find(option);
    // An option is a flag unless docs.values has an entry for it. An operand takes its value name
    // here too, so it needs an entry for the name to appear in the synopsis.
    if (kind != docs.values.end()) {
      v.kind = &kind->second;
      v.value = positional ? option->get_name() : option->get_type_name();
    }
    out.push_back(std::move(v));
  }
  return out;
}

// The description as completion menus show it: up to its first
// parenthesis or semicolon.
std::string firstLine(const std::string &text) {
  // Newlines become spaces first, so a parenthesis that opens a new line is still found as " (".
  // "Write to FILE\n(default: stdout); no copy" gives "Write to FILE". When neither mark occurs
  // both finds return npos, and substr keeps the whole text.
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line.substr(0, std::min(line.find(" ("), line.find(';')));
}

// The description as one paragraph (the help breaks its lines).
std::string oneParagraph(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string joined(const std::vector<std::string> &words, const std::string &between) {
  std::string out;
  for (const std::string &w : words) out += (out.empty() ? "" : between) + w;
  return out;
}

std::string replaced(std::string text, const std::string &from, const std::string &to) {
  // The search resumes after the inserted text, so a replacement may itself contain `from`, as the
  // shell quoting of ' does. `from` must not be empty: an empty string matches at every position
  // and the loop would not end.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// ---- roff -----------------------------------------------------------------------------

// Text as roff: backslashes and hyphens escaped, and a line that would
// begin with a control character guarded.
std::string roff(const std::string &text) {
  // The guard \& prints nothing but keeps a leading . or ' from being read as a roff request. The
  // text is taken to start on a new line, so a piece placed mid-line may get a guard it does not
  // need, which is harmless.
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// Repeats the value after each name: -o and --output with FILE give "-o FILE, --output FILE",
// names in bold and the value in italics.
std::string manOptionHead(const OptionView &v) {
  std::string head;
  for (const std::string &name : v.names) {
    if (!head.empty()) head += ", ";
    head += "\\fB" + roff(name) + "\\fR";
    if (!v.value.empty()) head += " \\fI" + roff(v.value) + "\\fR";
  }
  return head;
}

// ---- shells ---------------------------------------------------------------------------

std::string singleQuoted(const std::string &text) { return "'" + replaced(text, "'", "'\\''") + "'"; }

// Endings carry no dot. One is returned as it is; several become an extended glob, so css and html
// give @(css|html), the form _filedir takes.
std::string endingsGlob(const std::vector<std::string> &endings) {
  if (endings.empty()) return "";
  if (endings.size() == 1) return endings[0];
  return "@(" + joined(endings, "|") + ")";
}

}  // namespace

// The manual's description, warnings, files and seeAlso go in unescaped, so they must already be
// roff. The summary, exit statuses and examples are plain text and are escaped here.
std::string manPage(const ToolDocs &docs) {
  const CLI::App &app = *docs.app;
  const ManualText &m = docs.manual;
  std::string out;
  out += ".TH CSSFILTER 1 \"\" \"cssfilter " + docs.version + "\" \"User Commands\"\n";
  out += ".\\\" Made by 'cssfilter --print-man' from the tool's own option definitions.\n";
  out += ".SH NAME\ncssfilter \\- " + roff(m.summary) + "\n";

  out += ".SH SYNOPSIS\n";
  for (const CLI::App *command : commandsOf(app)) {
    out += ".B cssfilter " + command->get_name() + "\n";
    std::string operands;
    for (const OptionView &v : optionsOf(docs, *command, true)) operands += " \\fI" + roff(v.value) + "\\fR...";
    // .RI alternates roman and italic arguments. The quotes keep the operands, with their leading
    // space, together as one argument.
    out += ".RI [ options ]" + (operands.empty() ? "" : " \"" + operands + "\"") + "\n.br\n";
  }
  out += ".B cssfilter\n.RB [ \\-h | \\-\\-help | \\-\\-version ]\n";

  out += ".SH DESCRIPTION\n" + m.description + "\n";
  out += ".SH COMMANDS\n";
  for (const CLI::App *command : commandsOf(app)) {
    // The full stop is added here, so a command's description should end without one.
    out += ".TP\n.B " + command->get_name() + "\n" + roff(oneParagraph(command->get_description())) + ".";
    if (!command->get_footer().empty()) out += "  " + roff(oneParagraph(command->get_footer()));
    std::vector<std::string> names;
    for (const OptionView &v : optionsOf(docs, *command, false)) {
      // Prefers the first long name and falls back to the first name for an option that has only
      // short ones.
      auto first = std::find_if(v.names.begin(), v.names.end(), [](const std::string &n) { return n.starts_with("--"); });
      names.push_back("\\fB" + roff(first != v.names.end() ? *first : v.names.front()) + "\\fR");
    }
    out += "\nOptions: " + joined(names, ", ") + ".\n";
  }

  // Each option once, with the commands it belongs to; a description that
  // differs between commands is given for each group of them.
  struct Entry {
    OptionView view;
    std::vector<std::pair<std::string, std::vector<std::string>>> descriptions;  // text, commands
  };
  std::vector<Entry> entries;
  for (const OptionView &v : optionsOf(docs, app, false)) entries.push_back({v, {{oneParagraph(v.description), {}}}});
  for (const CLI::App *command : commandsOf(app))
    for (const OptionView &v : optionsOf(docs, *command, false)) {
      // Options count as the same only when their whole name lists match. The head printed later,
      // value name included, comes from the first definition found; later ones add only
      // descriptions.
      auto entry = std::find_if(entries.begin(), entries.end(), [&](const Entry &e) { return e.view.names == v.names; });
      if (entry == entries.end()) {
        entries.push_back({v, {}});
        // push_back may move the entries, so the iterator is taken anew.
        entry = entries.end() - 1;
      }
      const std::string text = oneParagraph(v.description);
      // Two commands with the same text share one line, "(a, b) text"; a different text starts a
      // line of its own under the same option.
      auto same = std::find_if(entry->descriptions.begin(), entry->descriptions.end(),
                               [&](const auto &d) { return d.first == text; });
      if (same == entry->descriptions.end()) {
        entry->descriptions.push_back({text, {command->get_name()}});
      } else {
        same->second.push_back(command->get_name());
      }
    }
  out += ".SH OPTIONS\n";
  for (const Entry &e : entries) {
    out += ".TP\n" + manOptionHead(e.view) + "\n";
    bool first = true;
    for (const auto &[text, commands] : e.descriptions) {
      // A break, not a new .TP, keeps further descriptions under the same option head.
      if (!first) out += ".br\n";
      first = false;
      const std::string scope = commands.empty() ? "" : "(" + joined(commands, ", ") + ") ";
      out += roff(scope + text) + "\n";
    }
  }

  if (!m.warnings.empty()) out += ".SH WARNINGS\n" + m.warnings + "\n";
  out += ".SH FILES AND STREAMS\n" + m.files + "\n";
  out += ".SH EXIT STATUS\n";
  for (const auto &[status, meaning] : m.exitStatuses) out += ".TP\n.B " + roff(status) + "\n" + roff(meaning) + "\n";
  out += ".SH EXAMPLES\n.nf\n";
  for (const std::string &example : m.examples) out += roff(example) + "\n";
  out += ".fi\n";
  out += ".SH SEE ALSO\n" + m.seeAlso + "\n";
  return out;
}

// The script relies on the bash-completion helpers _init_completion and _filedir. It offers
// commands and top-level options until a command is found, then that command's option values,
// options or operands.
std::string bashCompletion(const ToolDocs &docs) {
  const CLI::App &app = *docs.app;
  std::vector<std::string> commands;
  for (const CLI::App *c : commandsOf(app)) commands.push_back(c->get_name());
  std::vector<std::string> top = commands;
  for (const OptionView &v : optionsOf(docs, app, false)) top.insert(top.end(), v.names.begin(), v.names.end());

  std::string out;
  out += "# bash completion for cssfilter (made by 'cssfilter --print-completion bash' from the\n"
         "# tool's own option definitions)\n";
  out += "_cssfilter() {\n";
  out += "  local cur prev words cword split\n";
  // With -s the helper splits --name=value, putting the name in prev and the value in cur and
  // setting split, so both ways of giving a value reach the same case on $prev.
  out += "  _init_completion -s || return\n";
  out += "  local command=\"\" w\n";
  // Looks only at the words between the program name and the cursor, so a command still being
  // typed is not yet taken as chosen. The first match wins.
  out += "  for w in \"${words[@]:1:cword-1}\"; do\n";
  out += "    case $w in " + joined(commands, " | ") + ") command=$w; break ;; esac\n";
  out += "  done\n";
  out += "  if [ -z \"$command\" ]; then\n";
  out += "    COMPREPLY=($(compgen -W \"" + joined(top, " ") + "\" -- \"$cur\"))\n";
  out += "    return\n";
  out += "  fi\n";
  out += "  case $command in\n";
  for (const CLI::App *command : commandsOf(app)) {
    out += "    " + command->get_name() + ")\n";
    out += "      case $prev in\n";
    std::vector<std::string> names;
    for (const OptionView &v : optionsOf(docs, *command, false)) {
      names.insert(names.end(), v.names.begin(), v.names.end());
      // A flag gets no case arm: the word after it is completed as an option or operand.
      if (!v.kind) continue;
      out += "        " + joined(v.names, " | ") + ") ";
      switch (v.kind->kind) {
        case ValueKind::Word:
        case ValueKind::Encoding:
          out += "COMPREPLY=($(compgen -W \"" + joined(v.kind->words, " ") + "\" -- \"$cur\")); return ;;\n";
          break;
        case ValueKind::File:
          out += v.kind->words.empty() ? "_filedir; return ;;\n" : "_filedir '" + endingsGlob(v.kind->words) + "'; return ;;\n";
          break;
        case ValueKind::Directory: out += "_filedir -d; return ;;\n"; break;
        // Returns with no suggestions, so that files are not offered where a number is due.
        case ValueKind::Number: out += "return ;;\n"; break;
      }
    }
    out += "      esac\n";
    // Must follow the case on $prev: a value after = that no arm handled should not be completed
    // as an option or an operand.
    out += "      $split && return\n";
    out += "      if [[ $cur == -* ]]; then\n";
    out += "        COMPREPLY=($(compgen -W \"" + joined(names, " ") + "\" -- \"$cur\"))\n";
    out += "        return\n";
    out += "      fi\n";
    const std::vector<OptionView> operands = optionsOf(docs, *command, true);
    // The first operand's kind stands for them all. Without endings any file is offered, and a
    // command without operands offers none.
    if (!operands.empty() && operands[0].kind && !operands[0].kind->words.empty())
      out += "      _filedir '" + endingsGlob(operands[0].kind->words) + "'\n";
    else if (!operands.empty())
      out += "      _filedir\n";
    out += "      ;;\n";
  }
  out += "  esac\n";
  out += "}\n";
  out += "complete -F _cssfilter cssfilter\n";
  return out;
}

namespace {

// A description inside the brackets of a zsh _arguments spec.
std::string zshWords(const std::string &text) {
  // Brackets and colons delimit the parts of a spec, so they are escaped with a backslash. The
  // shell quoting comes afterwards, through singleQuoted, which leaves these backslashes as they
  // are.
  std::string out;
  for (const char c : firstLine(text)) {
    if (c == '[' || c == ']' || c == '\\' || c == ':') out += '\\';
    out += c;
  }
  return out;
}

std::string zshAction(const ValueKind &kind) {
  switch (kind.kind) {
    case ValueKind::Word:
    case ValueKind::Encoding: return "(" + joined(kind.words, " ") + ")";
    case ValueKind::File:
      return kind.words.empty() ? "_files"
                                : kind.words.size() == 1 ? "_files -g \"*." + kind.words[0] + "\""
                                                         : "_files -g \"*.(" + joined(kind.words, "|") + ")\"";
    case ValueKind::Directory: return "_files -/";
    // An action of a single space makes _arguments show the value's name without offering matches.
    case ValueKind::Number: return " ";
  }
  return " ";
}

}  // namespace

std::string zshCompletion(const ToolDocs &docs) {
  const CLI::App &app = *docs.app;
  std::string out;
  // compinit reads this tag from the first line of the file, so nothing may be written before it.
  out += "#compdef cssfilter\n";
  out += "# zsh completion for cssfilter (made by 'cssfilter --print-completion zsh' from the\n"
         "# tool's own option definitions)\n";
  out += "_cssfilter() {\n";
  out += "  local context state state_descr line\n";
  out += "  typeset -A opt_args\n";
  out += "  _arguments -C \\\n";
  // The exclusion list (- *) stops zsh from offering other options or arguments once one of these
  // is given.
  for (const OptionView &v : optionsOf(docs, app, false))
    for (const std::string &name : v.names) out += "    " + singleQuoted("(- *)" + name + "[" + zshWords(v.description) + "]") + " \\\n";
  out += "    '1:command:->command' \\\n";
  // The double colon narrows $words to the normal arguments, which is why the case below finds the
  // command in $words[1].
  out += "    '*::argument:->argument'\n";
  out += "  case $state in\n";
  out += "    command)\n";
  out += "      local -a commands\n";
  out += "      commands=(\n";
  for (const CLI::App *command : commandsOf(app))
    out += "        " + singleQuoted(command->get_name() + ":" + firstLine(command->get_description())) + "\n";
  out += "      )\n";
  out += "      _describe -t commands 'cssfilter command' commands\n";
  out += "      ;;\n";
  out += "    argument)\n";
  out += "      case $words[1] in\n";
  for (const CLI::App *command : commandsOf(app)) {
    out += "        " + command->get_name() + ")\n";
    out += "          _arguments \\\n";
    for (const OptionView &v : optionsOf(docs, *command, false))
      for (const std::string &name : v.names) {
        std::string spec = name;
        // The suffix lets the value stand in the same word or the next: --output= accepts
        // --output=x and --output x, while -o+ accepts -ox and -o x.
        if (v.kind) spec += name.starts_with("--") ? "=" : "+";
        spec += "[" + zshWords(v.description) + "]";
        if (v.kind) spec += ":" + zshWords(v.value) + ":" + zshAction(*v.kind);
        out += "            " + singleQuoted(spec) + " \\\n";
      }
    for (const OptionView &v : optionsOf(docs, *command, true))
      out += "            " + singleQuoted("*:" + zshWords(v.value) + ":" + (v.kind ? zshAction(*v.kind) : "_files")) + " \\\n";
    // Each spec above ends in a line continuation, so this line is needed to finish the _arguments
    // call.
    out += "            && return\n";
    out += "          ;;\n";
  }
  out += "      esac\n";
  out += "      ;;\n";
  out += "  esac\n";
  out += "}\n";
  // When zsh autoloads the file, its first run only defines the function; this call makes that
  // first completion give results too.
  out += "_cssfilter \"$@\"\n";
  return out;
}

namespace {

// Backslashes are doubled before quotes are escaped; in the other order the backslashes added for
// the quotes would be doubled as well.
std::string fishQuoted(const std::string &text) { return "'" + replaced(replaced(text, "\\", "\\\\"), "'", "\\'") + "'"; }

std::string fishNames(const OptionView &v) {
  std::string out;
  // fish takes names without their dashes: --output becomes -l output and -o becomes -s o.
  for (const std::string &name : v.names)
    out += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
  return out;
}

// -x requires a value and rules out files, while -r -F requires one and offers files. The endings
// in kind.words are not used for files, so fish offers files of any ending.
std::string fishValue(const ValueKind &kind) {
  switch (kind.kind) {
    case ValueKind::Word:
    case ValueKind::Encoding: return " -x -a " + fishQuoted(joined(kind.words, " "));
    case ValueKind::File: return " -r -F";
    case ValueKind::Directory: return " -x -a '(__fish_complete_directories)'";
    case ValueKind::Number: return " -x";
  }
  return " -x";
}

}  // namespace

std::string fishCompletion(const ToolDocs &docs) {
  const CLI::App &app = *docs.app;
  std::vector<std::string> commands;
  for (const CLI::App *c : commandsOf(app)) commands.push_back(c->get_name());
  std::string out;
  out += "# fish completion for cssfilter (made by 'cssfilter --print-completion fish' from the\n"
         "# tool's own option definitions)\n";
  // Turns file completion off for the whole tool; file values and operands turn it back on with
  // -F.
  out += "complete -c cssfilter -f\n";
  // Holds until a command has been typed, so commands and top-level options are offered only up to
  // then.
  const std::string none = "not __fish_seen_subcommand_from " + joined(commands, " ");
  for (const CLI::App *command : commandsOf(app))
    out += "complete -c cssfilter -n " + fishQuoted(none) + " -a " + command->get_name() + " -d " +
           fishQuoted(firstLine(command->get_description())) + "\n";
  for (const OptionView &v : optionsOf(docs, app, false))
    out += "complete -c cssfilter -n " + fishQuoted(none) + fishNames(v) + " -d " + fishQuoted(firstLine(v.description)) + "\n";
  for (const CLI::App *command : commandsOf(app)) {
    const std::string when = fishQuoted("__fish_seen_subcommand_from " + command->get_name());
    for (const OptionView &v : optionsOf(docs, *command, false))
      out += "complete -c cssfilter -n " + when + fishNames(v) + (v.kind ? fishValue(*v.kind) : "") + " -d " +
             fishQuoted(firstLine(v.description)) + "\n";
    if (!optionsOf(docs, *command, true).empty()) out += "complete -c cssfilter -n " + when + " -F\n";
  }
  return out;
}

}  // namespace cssfilter_cli
