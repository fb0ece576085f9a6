#include "text_sink.h"

namespace cssfilter_cli {

TextSink &TextSink::operator<<(std::string_view text) {
  if (memory_) {
    memory_->insert(memory_->end(), text.begin(), text.end());
    return *this;
  }
  buffer_ += text;
  if (buffer_.size() >= kBlock) flush();
  return *this;
}

void TextSink::flush() {
  if (!write_ || buffer_.empty()) return;
  write_(buffer_);
  buffer_.clear();
}

void JsonObjectStream::startMember(std::string_view key) {
  sink_ << (members_++ == 0 ? "{\n  " : ",\n  ") << Json(key).dump() << ": ";
}

void JsonObjectStream::put(const Json &value, std::size_t indent) {
  const std::string text = value.dump(2);
  std::string newline(indent + 1, ' ');
  newline.front() = '\n';
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
    sink_ << std::string_view(text).substr(from, at - from) << newline;
  sink_ << std::string_view(text).substr(from);
}

void JsonObjectStream::member(std::string_view key, const Json &value) {
  startMember(key);
  put(value, 2);
}

void JsonObjectStream::beginArray(std::string_view key) {
  startMember(key);
  sink_ << "[";
  elements_ = 0;
}

void JsonObjectStream::element(const Json &value) {
  sink_ << (elements_++ == 0 ? "\n    " : ",\n    ");
  put(value, 4);
}

void JsonObjectStream::endArray() { sink_ << (elements_ == 0 ? "]" : "\n  ]"); }

void JsonObjectStream::end() { sink_ << (members_ == 0 ? "{}" : "\n}"); }

}  // namespace cssfilter_cli
