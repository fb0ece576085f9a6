// Output that is written as it is made, so that a large table or JSON
// document is never held whole: handed on in blocks (to an output file), or
// kept in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "block_decoder.h"  // Json
#include "host_io.h"        // Bytes

namespace cssfilter_cli {

class TextSink {
 public:
  using Writer = std::function<void(std::string_view)>;
  explicit TextSink(Writer write) : write_(std::move(write)) { buffer_.reserve(kBlock); }
  explicit TextSink(Bytes &memory) : memory_(&memory) {}
  TextSink(const TextSink &) = delete;
  TextSink &operator=(const TextSink &) = delete;
  // What is still buffered is written by flush() only: after a failure the
  // rest is not wanted.
  ~TextSink() = default;

  TextSink &operator<<(std::string_view text);
  void flush();

 private:
  static constexpr std::size_t kBlock = 1 << 16;
  Writer write_;
  Bytes *memory_ = nullptr;
  std::string buffer_;
};

// Writes what Json::dump(2) writes, straight into the sink, a value at a
// time: a document of many small values (a report's declarations, a block's
// records) is never built whole as a Json value to be dumped.  A string
// with a byte outside printable ASCII is escaped by Json itself, as dump
// does it (which refuses text that is not UTF-8).  The caller adds the
// newline after the document, as after dump().
class JsonWriter {
 public:
  explicit JsonWriter(TextSink &out) : out_(out) {}

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  // The next member of the object begun: its key, then its value.
  void key(std::string_view k);
  void string(std::string_view text);
  // null for an empty text.
  void stringOrNull(const std::string &text);
  void number(std::size_t n);
  void boolean(bool b);
  void null();
  void strings(const std::vector<std::string> &list);
  // Any value, dumped by Json and moved right to where it stands.
  void value(const Json &j);

 private:
  void quoted(std::string_view text);
  std::size_t depth() const { return 2 * counts_.size(); }
  void newline(std::size_t indent);
  void separate();
  void start();
  void open(char bracket);
  void close(char bracket);

  TextSink &out_;
  std::vector<std::size_t> counts_;  // members or elements so far, by open value
  bool keyed_ = false;               // a key was written, its value not yet
  std::string buffer_;
};

}  // namespace cssfilter_cli
