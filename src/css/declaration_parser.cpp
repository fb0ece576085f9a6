#include "css/declaration_parser.h"

#include <array>
#include <string>

#include "css/parse_observer.h"
#include "css/property_dispatch.h"
#include "css/scanner.h"

namespace cssfilter {

namespace {

constexpr std::array<bool, 256> byteSet(bool (*member)(unsigned char)) {
  std::array<bool, 256> set{};
  for (int c = 0; c < 256; ++c) {
    set[static_cast<std::size_t>(c)] = member(static_cast<unsigned char>(c));
  }
  return set;
}

constexpr std::array<bool, 256> kNameBytes =
    byteSet([](unsigned char c) { return ascii::isAlnum(c) || c == '-' || c == '*'; });

// Bytes 0x80-0xFF are letters of the ANSI code page and stay in values.
constexpr std::array<bool, 256> kValueBytes = byteSet([](unsigned char c) {
  if (ascii::isAlnum(c) || c >= 0x80) return true;
  switch (c) {
    case '#': case '.': case '-': case '(': case ')': case ',':
    case '"': case '\'': case '%': case '/':
      return true;
    default:
      return false;
  }
});

bool keptInName(unsigned char c) { return kNameBytes[c]; }
bool keptInValue(unsigned char c) { return kValueBytes[c]; }

// Whether the end of `value` lies inside parentheses (an open "(" that no
// ")" has closed yet).
bool insideParentheses(std::string_view value) {
  int depth = 0;
  for (const char c : value) {
    if (c == '(') {
      ++depth;
    } else if (c == ')' && depth > 0) {
      --depth;
    }
  }
  return depth > 0;
}

// Whether body[i] is the "!" of a priority marker: "!", optional whitespace,
// then the word "important" in any letter case, not followed by another name
// byte.
bool isPriorityMarker(std::string_view body, std::size_t i) {
  if (body[i] != '!') return false;
  std::size_t pos = i + 1;
  while (pos < body.size() && ascii::isSpace(static_cast<unsigned char>(body[pos]))) ++pos;
  constexpr std::string_view kWord = "important";
  if (body.size() - pos < kWord.size()) return false;
  for (std::size_t k = 0; k < kWord.size(); ++k) {
    if (ascii::toLower(body[pos + k]) != kWord[k]) return false;
  }
  pos += kWord.size();
  if (pos == body.size()) return true;
  const auto next = static_cast<unsigned char>(body[pos]);
  return !(ascii::isAlnum(next) || next == '-' || next == '_' || next >= 0x80);
}

// Runs of name bytes and of value bytes are taken whole; the name and the
// value stay views of the body unless a dropped byte splits them.  With
// kObserved the diagnostics hear of every declaration cut; without, the
// loop is the plain one.
template <bool kObserved>
void cutDeclarations(std::string_view body, LonghandSink& sink) {
  const char* const data = body.data();
  const std::size_t size = body.size();
  PieceText name;
  PieceText value;
  bool afterColon = false;
  bool afterPriority = false;  // the rest of the declaration is ignored
  [[maybe_unused]] std::size_t start = 0;  // where the declaration's name begins
  [[maybe_unused]] bool removed = false;   // bytes of the value were left out
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(body[i]);
    if constexpr (kObserved) {
      if (c == ':' && afterColon && !afterPriority) removed = true;
    }
    if (c == ':') afterColon = true;
    if (!afterColon) {
      if (keptInName(c)) {
        if constexpr (kObserved) {
          if (name.empty()) start = i;
        }
        std::size_t end = i + 1;
        while (end < size && keptInName(static_cast<unsigned char>(body[end]))) ++end;
        name.keep(data + i, data + end);
        i = end - 1;
      }
    } else if (afterPriority) {
      // Skipped up to the ";".
    } else if (c == '\\') {
      // An escape stays in the value as written, with the byte it escapes
      // (a ";" still ends the declaration); face names decode it later.
      const std::size_t from = i;
      if (i + 1 < size && body[i + 1] != ';') ++i;
      value.keep(data + from, data + i + 1);
    } else if (c == '!' && isPriorityMarker(body, i)) {
      afterPriority = true;
    } else if (keptInValue(c)) {
      std::size_t end = i + 1;
      while (end < size && keptInValue(static_cast<unsigned char>(body[end]))) ++end;
      value.keep(data + i, data + end);
      i = end - 1;
    } else if (ascii::isSpace(c)) {
      if (!value.empty()) {
        if (c == ' ') {
          value.keep(data + i, data + i + 1);
        } else {
          value.append(' ');
        }
      }
    } else if ((c == '+' || c == '*') && insideParentheses(value.view())) {
      value.keep(data + i, data + i + 1);
    } else if constexpr (kObserved) {
      if (c != ':' && c != ';') removed = true;
    }
    if (c == ';' || i + 1 == size) {
      if (!name.empty() && !value.empty()) {
        if constexpr (kObserved) {
          sink.diagnostics->declarationCut(name.view(), value.view(), start,
                                           c == ';' ? i : size, removed);
        }
        declareProperty(sink, name.view(), value.view());
      } else if constexpr (kObserved) {
        if (!name.empty()) {
          sink.diagnostics->declarationCut(name.view(), {}, start, c == ';' ? i : size, removed);
          sink.diagnostics->emptyValue();
        }
      }
      name.clear();
      value.clear();
      afterColon = false;
      afterPriority = false;
      if constexpr (kObserved) removed = false;
    }
  }
}

}  // namespace

void parseDeclarations(std::string_view body, LonghandSink& sink) {
  if (sink.diagnostics != nullptr) {
    cutDeclarations<true>(body, sink);
  } else {
    cutDeclarations<false>(body, sink);
  }
}

}  // namespace cssfilter
