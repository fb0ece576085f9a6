// Style sheets of other shapes for bench/compare.sh, made from a sheet or
// from nothing, written to standard output:
//
//   make_sheets strip FILE    FILE without its at-rules (their blocks and
//                             statements), so that no block can be passed
//                             over unread
//   make_sheets minify FILE   FILE as a minifier writes it: no comments, no
//                             line breaks, no blanks around { } ; , and no
//                             ; before }
//   make_sheets custom [MB]   a sheet of design tokens (MB megabytes, default
//                             1): custom properties on :root and in every
//                             rule, and values that use them through var()
//                             and calc()
//
// Strings, escapes and comments are read as CSS reads them, so a brace or a
// semicolon inside them changes nothing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sampling.h"

namespace {

std::string readFile(const char* path) { return cssfilter::bench::readWholeFile("make_sheets", path); }

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The end of the comment, string or escape that starts at `i`, or i when
// none starts there.
std::size_t skipOpaque(const std::string& css, std::size_t i) {
  const std::size_t n = css.size();
  if (css.compare(i, 2, "/*") == 0) {
    const std::size_t end = css.find("*/", i + 2);
    return end == std::string::npos ? n : end + 2;
  }
  if (css[i] == '\\') return std::min(n, i + 2);
  if (css[i] == '"' || css[i] == '\'') {
    const char quote = css[i];
    for (std::size_t j = i + 1; j < n; ++j) {
      if (css[j] == '\\') {
        ++j;
      } else if (css[j] == quote || css[j] == '\n') {
        return j + 1;
      }
    }
    return n;
  }
  return i;
}

// The end of the at-rule that starts at `i`: after its ; or its block.
std::size_t atRuleEnd(const std::string& css, std::size_t i) {
  int depth = 0;
  for (std::size_t j = i; j < css.size();) {
    if (const std::size_t k = skipOpaque(css, j); k != j) {
      j = k;
      continue;
    }
    const char c = css[j++];
    if (c == '{' || c == '(' || c == '[') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) return j - 1;  // the end of the enclosing block
      if (--depth == 0) return j;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    } else if (c == ';' && depth == 0) {
      return j;
    }
  }
  return css.size();
}

std::string strip(const std::string& css) {
  std::string out;
  out.reserve(css.size());
  bool statementStart = true;
  for (std::size_t i = 0; i < css.size();) {
    if (const std::size_t k = skipOpaque(css, i); k != i) {
      out.append(css, i, k - i);
      i = k;
      continue;
    }
    const char c = css[i];
    if (c == '@' && statementStart) {
      i = atRuleEnd(css, i);
      continue;
    }
    if (c == '{' || c == '}' || c == ';') {
      statementStart = true;
    } else if (!isBlank(c)) {
      statementStart = false;
    }
    out += c;
    ++i;
  }
  return out;
}

bool tight(char c) { return c == '{' || c == '}' || c == ';' || c == ','; }

std::string minify(const std::string& css) {
  std::string out;
  out.reserve(css.size());
  bool blank = false;  // blanks (or a comment) were passed since the last byte written
  for (std::size_t i = 0; i < css.size();) {
    if (css.compare(i, 2, "/*") == 0) {
      i = skipOpaque(css, i);
      blank = true;
      continue;
    }
    if (isBlank(css[i])) {
      ++i;
      blank = true;
      continue;
    }
    const char c = css[i];
    if (c == '}' && !out.empty() && out.back() == ';') out.pop_back();
    if (blank && !out.empty() && !tight(out.back()) && !tight(c)) out += ' ';
    blank = false;
    if (const std::size_t k = skipOpaque(css, i); k != i) {
      out.append(css, i, k - i);
      i = k;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

std::string custom(double megabytes) {
  const auto target = static_cast<std::size_t>(megabytes * 1e6);
  static const char* const kColours[] = {"#1f3b73", "#212529", "rgb(13, 110, 253)", "hsl(210 40% 20%)",
                                         "rgba(0, 0, 0, 0.5)", "#fff"};
  static const char* const kFaces[] = {"system-ui, -apple-system, \"Segoe UI\", Roboto, sans-serif",
                                        "Georgia, \"Times New Roman\", serif", "ui-monospace, Menlo, monospace"};
  std::string css = ":root {\n";
  constexpr int kTokens = 400;
  for (int t = 0; t < kTokens; ++t) {
    css += "  --colour-" + std::to_string(t) + ": " + kColours[t % 6] + ";\n";
    css += "  --space-" + std::to_string(t) + ": " + std::to_string(t % 12 + 1) + "px;\n";
  }
  for (int f = 0; f < 3; ++f) css += "  --face-" + std::to_string(f) + ": " + kFaces[f] + ";\n";
  css += "  --root-size: 100%;\n  --line: 1.5;\n}\n";
  for (std::size_t r = 0; css.size() < target; ++r) {
    const std::string n = std::to_string(r);
    const std::string a = std::to_string(r * 7 % kTokens);
    const std::string b = std::to_string(r * 13 % kTokens);
    css += ".component-" + n + " {\n";
    css += "  --local-gap: var(--space-" + a + ");\n";
    css += "  --local-colour: var(--colour-" + b + ", #333);\n";
    css += "  color: var(--local-colour);\n";
    css += "  background-color: var(--colour-" + a + ");\n";
    css += "  margin: var(--local-gap) calc(var(--space-" + b + ") * 2);\n";
    css += "  padding: 0.5rem var(--local-gap);\n";
    css += "  font-family: var(--face-" + std::to_string(r % 3) + ");\n";
    css += "  font-size: " + std::to_string(r % 4 + 1) + ".25rem;\n";
    css += "  line-height: var(--line);\n";
    css += "}\n";
  }
  return css;
}

int usage() {
  std::fprintf(stderr, "usage: make_sheets strip FILE | minify FILE | custom [MB]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string out;
  if (std::strcmp(argv[1], "strip") == 0 && argc == 3) {
    out = strip(readFile(argv[2]));
  } else if (std::strcmp(argv[1], "minify") == 0 && argc == 3) {
    out = minify(readFile(argv[2]));
  } else if (std::strcmp(argv[1], "custom") == 0 && argc <= 3) {
    out = custom(argc == 3 ? std::strtod(argv[2], nullptr) : 1.0);
  } else {
    return usage();
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
