// A readable account of one scan: every step's state and token with the
// text offsets its bytes came from, and what the scanner passed over where.
// The same account of the scanner as it ships and of the same source with
// its vector step left out (bytewise_scanner.cpp) must be equal.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "css/parse_observer.h"
#include "css/scanner.h"

namespace cssfilter::testing {

class ScanRecorder final : public ParseObserver {
 public:
  explicit ScanRecorder(std::string& out) : out_(out) {}
  void passedOver(PassedOver what, std::size_t begin, std::size_t end) override {
    out_ += " passed" + std::to_string(static_cast<int>(what)) + "@" + std::to_string(begin) + "-" +
            std::to_string(end);
  }
  void atRuleBlockEntered(std::size_t begin, std::size_t open) override {
    out_ += " entered@" + std::to_string(begin) + "-" + std::to_string(open);
  }
  void atRuleBlockLeft(std::size_t end) override { out_ += " left@" + std::to_string(end); }

 private:
  std::string& out_;
};

// Drives a scanner of type S over `text` as the rule driver does.
template <class S>
std::string scanDump(const char* text) {
  S scanner;
  std::string out;
  if (!scanner.setInput(text)) return "empty";
  ScanRecorder recorder(out);
  TokenSourceMap map;
  scanner.observe(&recorder, &map);
  scanner.setState(ExpectRule);
  do {
    scanner.scanNext();
    const std::string_view token = scanner.tokenText();
    out += "\n" + std::to_string(static_cast<int>(scanner.state())) + "[";
    out += token;
    out += "]";
    for (std::size_t i = 0; i < token.size(); ++i) out += " " + std::to_string(map.textOffset(i));
    if (scanner.state() == BlockRead) scanner.setState(ExpectRule);
  } while (!scanner.atEnd());
  return out;
}

// scanDump of the scanner's source compiled without its vector step.
std::string bytewiseScanDump(const char* text);

}  // namespace cssfilter::testing
