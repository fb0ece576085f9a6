#include "css/selector_parser.h"

namespace cssfilter {

bool tidySelector(std::string_view piece, std::string& out) {
  out.clear();
  if (piece.size() < 2) {
    for (const char ch : piece) out.push_back(ch);
  } else {
    std::size_t begin = 0;
    std::size_t end = piece.size();
    while (begin < end && ascii::isSpace(static_cast<unsigned char>(piece[begin]))) ++begin;
    while (end > begin && ascii::isSpace(static_cast<unsigned char>(piece[end - 1]))) --end;

    // One pass builds the tidied text: whitespace runs shrink to their first
    // byte, and around a combinator the whitespace byte before it is taken
    // back and the one after it skipped.  The bytes between are copied a run
    // at a time.
    auto ordinary = [](char ch) {
      return ch != '>' && ch != '+' && !ascii::isSpace(static_cast<unsigned char>(ch));
    };
    for (std::size_t i = begin; i < end; ++i) {
      std::size_t run = i;
      while (run < end && ordinary(piece[run])) ++run;
      out.append(piece.data() + i, run - i);
      if (run == end) break;
      i = run;
      const char ch = piece[i];
      if (ascii::isSpace(static_cast<unsigned char>(ch))) {
        if (i > begin && ascii::isSpace(static_cast<unsigned char>(piece[i - 1]))) continue;
        out.push_back(ch);
        continue;
      }
      // A combinator.
      if (!out.empty() && ascii::isSpace(static_cast<unsigned char>(out.back()))) out.pop_back();
      out.push_back(ch);
      // The trimmed text never ends in whitespace, so a whitespace byte
      // after the combinator is never the last byte; after the run was
      // shrunk it is a single byte.
      if (i + 1 < end && ascii::isSpace(static_cast<unsigned char>(piece[i + 1]))) {
        ++i;
        while (i + 1 < end && ascii::isSpace(static_cast<unsigned char>(piece[i + 1]))) ++i;
      }
    }
  }
  // A piece of whitespace only (a trailing comma, "a , , b") names nothing.
  for (const char ch : out) {
    if (!ascii::isSpace(static_cast<unsigned char>(ch))) return true;
  }
  return false;
}

}  // namespace cssfilter
