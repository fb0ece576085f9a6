/*
 * Builds indented JSON text piece by piece and passes it to a sink that either appends to memory
 * or gathers blocks for a writer. A value goes through start(), which uses up a pending key or
 * lets separate() place the comma and line break. The stack of counts, one per open bracket,
 * drives both commas and indentation, so opens and closes must pair up.
 */
#include "text_sink.h"

namespace cssfilter_cli {

TextSink &TextSink::operator<<(std::string_view text) {
  if (memory_) {
    memory_->insert(memory_->end(), text.begin(), text.end());
    return *this;
  }
  buffer_ += text;
  // The text is appended whole first, so a block handed on can be longer than kBlock.
  if (buffer_.size() >= kBlock) flush();
  return *this;
}

void TextSink::flush() {
  if (!write_ || buffer_.empty()) return;
  write_(buffer_);
  buffer_.clear();
}

namespace {

// Printable ASCII: what JsonWriter escapes itself.
bool plain(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

void JsonWriter::key(std::string_view k) {
  separate();
  quoted(k);
  out_ << ": ";
  keyed_ = true;
}

void JsonWriter::string(std::string_view text) {
  start();
  quoted(text);
}

void JsonWriter::stringOrNull(const std::string &text) {
  if (text.empty()) {
    null();
  } else {
    string(text);
  }
}

void JsonWriter::number(std::size_t n) {
  start();
  char digits[24];
  char *end = digits + sizeof digits;
  char *at = end;
  // Digits fill the array from its end, 305 as 5, 0, 3; testing after the pass lets 0 print one
  // digit.
  do {
    *--at = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  out_ << std::string_view(at, static_cast<std::size_t>(end - at));
}

void JsonWriter::boolean(bool b) {
  start();
  out_ << (b ? "true" : "false");
}

void JsonWriter::null() {
  start();
  out_ << "null";
}

void JsonWriter::strings(const std::vector<std::string> &list) {
  beginArray();
  for (const std::string &text : list) string(text);
  endArray();
}

void JsonWriter::value(const Json &j) {
  start();
  const std::string text = j.dump(2);
  std::size_t from = 0;
  // Strings are dumped with their line breaks escaped, so a raw one is layout, and the line after
  // it needs this depth's indent added.
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    out_ << std::string_view(text).substr(from, at - from);
    newline(depth());
  }
  out_ << std::string_view(text).substr(from);
}

void JsonWriter::quoted(std::string_view text) {
  if (!plain(text)) {
    out_ << Json(std::string(text)).dump();
    return;
  }
  buffer_.clear();
  buffer_ += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') buffer_ += '\\';
    buffer_ += c;
  }
  buffer_ += '"';
  out_ << buffer_;
}

void JsonWriter::newline(std::size_t indent) {
  static constexpr std::string_view kSpaces = "                                ";
  out_ << "\n";
  // An indent of 70 writes 32, 32 and then 6 spaces.
  for (; indent > kSpaces.size(); indent -= kSpaces.size()) out_ << kSpaces;
  out_ << kSpaces.substr(0, indent);
}

// Before a member or an element: the comma after the one before, and its
// own line.
void JsonWriter::separate() {
  if (counts_.empty()) return;
  if (counts_.back()++ != 0) out_ << ",";
  newline(depth());
}

// Before a value: in an array, its place; after a key, nothing.
void JsonWriter::start() {
  if (keyed_) {
    keyed_ = false;
    return;
  }
  separate();
}

void JsonWriter::open(char bracket) {
  // Must precede the push, so that the bracket is placed and counted in the enclosing value.
  start();
  out_ << std::string_view(&bracket, 1);
  counts_.push_back(0);
}

void JsonWriter::close(char bracket) {
  // Read before the pop: an empty array closes at once as [], a filled one on its own line at the
  // parent's indent.
  const bool empty = counts_.back() == 0;
  counts_.pop_back();
  if (!empty) newline(depth());
  out_ << std::string_view(&bracket, 1);
}

}  // namespace cssfilter_cli
