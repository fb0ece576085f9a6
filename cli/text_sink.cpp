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

void JsonObjectStream::newline(std::size_t indent) {
  static constexpr std::string_view kSpaces = "                                ";
  sink_ << "\n";
  for (; indent > kSpaces.size(); indent -= kSpaces.size()) sink_ << kSpaces;
  sink_ << kSpaces.substr(0, indent);
}

void JsonObjectStream::startMember(std::string_view key) {
  sink_ << (members_++ == 0 ? "{" : ",");
  newline(indent_ + 2);
  sink_ << Json(key).dump() << ": ";
}

void JsonObjectStream::put(const Json &value, std::size_t indent) {
  const std::string text = value.dump(2);
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    sink_ << std::string_view(text).substr(from, at - from);
    newline(indent);
  }
  sink_ << std::string_view(text).substr(from);
}

void JsonObjectStream::member(std::string_view key, const Json &value) {
  startMember(key);
  put(value, indent_ + 2);
}

void JsonObjectStream::beginArray(std::string_view key) {
  startMember(key);
  sink_ << "[";
  elements_ = 0;
}

void JsonObjectStream::startElement() {
  if (elements_++ != 0) sink_ << ",";
  newline(indent_ + 4);
}

void JsonObjectStream::element(const Json &value) {
  startElement();
  put(value, indent_ + 4);
}

JsonObjectStream JsonObjectStream::beginObject() {
  startElement();
  return JsonObjectStream(sink_, indent_ + 4);
}

void JsonObjectStream::endArray() {
  if (elements_ != 0) newline(indent_ + 2);
  sink_ << "]";
}

void JsonObjectStream::end() {
  if (members_ == 0) {
    sink_ << "{}";
    return;
  }
  newline(indent_);
  sink_ << "}";
}

}  // namespace cssfilter_cli
