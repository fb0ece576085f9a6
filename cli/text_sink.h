// Output that is written as it is made, so that a large table or JSON
// document is never held whole: handed on in blocks (to an output file), or
// kept in memory.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// Writes exactly what Json::dump(2) writes for one object, a member at a
// time; a member that is an array can be given an element at a time, and an
// element that is an object a member at a time (a stream of its own, begun
// by beginObject).  Each value is dumped on its own, so only one is held at
// once.  The caller adds the newline after end(), as after dump().
class JsonObjectStream {
 public:
  explicit JsonObjectStream(TextSink &sink) : JsonObjectStream(sink, 0) {}
  void member(std::string_view key, const Json &value);
  void beginArray(std::string_view key);
  void element(const Json &value);
  // The next element of the array begun, as an object written by the
  // stream returned, which is ended (end()) before this stream goes on.
  JsonObjectStream beginObject();
  void endArray();
  void end();

 private:
  // An object whose closing brace is `indent` spaces in.
  JsonObjectStream(TextSink &sink, std::size_t indent) : sink_(sink), indent_(indent) {}
  void startMember(std::string_view key);
  void startElement();
  // `value` dumped with an indent of 2, its lines after the first moved
  // right by `indent` spaces (JSON text holds no newline but between values).
  void put(const Json &value, std::size_t indent);
  void newline(std::size_t indent);

  TextSink &sink_;
  std::size_t indent_ = 0;
  std::size_t members_ = 0;
  std::size_t elements_ = 0;
};

}  // namespace cssfilter_cli
