// CSS text for QM_Import, placed so that it ends right before a page that
// cannot be read.  The first byte chooses the form of the rest:
//   bits 0-1: 0 the bytes as given (8-bit text, or UTF-16 when they begin
//             with a byte-order mark), 1 widened to UTF-16 LE, 2 widened to
//             UTF-16 BE, 3 as given at an odd address;
//   bit 2:    no terminator: the text runs into the unreadable page, and
//             the import must refuse it (1) instead of reading on;
//   bits 3-5: with bit 6, a second run with global-memory calls failing
//             after that many successful ones (0 to 2; larger numbers make
//             no second run): it reports 3 and hands nothing over, or
//             succeeds with the same block;
//   bit 7:    widened text (every byte the same character in Latin-1 and
//             the ANSI code page) must import exactly as its 8-bit form.
// Every result block is walked by its length words and must add up.  A
// text of odd length (half of them) is imported once more with an observer
// attached, which must see places inside the text and get the same block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "conversion_checks.h"
#include "filter/observed_import.h"
#include "import/import_diagnostics.h"
#include "support/guarded_memory.h"

namespace {

using cssfilter::fuzzing::importChecked;
using cssfilter::fuzzing::startsWithMark;

cssfilter::testing::GuardedBytes& memory() {
  static cssfilter::testing::GuardedBytes guarded(std::size_t{4} << 20);
  return guarded;
}
constexpr std::size_t kMaxText = (std::size_t{2} << 20) - 8;

// The 8-bit text widened unit by unit behind a byte-order mark.
std::string widened(const std::string& text, bool bigEndian) {
  std::string wide;
  auto put = [&](unsigned unit) {
    wide.push_back(static_cast<char>(bigEndian ? unit >> 8 : unit & 0xFF));
    wide.push_back(static_cast<char>(bigEndian ? unit & 0xFF : unit >> 8));
  };
  put(0xFEFF);
  for (unsigned char c : text) put(c);
  return wide;
}

// Checks that every place the import tells lies inside its text, that
// longhands and records are numbered in order, and that at-rule blocks and
// deferred resolutions open and close in turn.
class CheckingObserver final : public cssfilter::ImportDiagnostics {
 public:
  void textStarted(std::string_view text) override { size_ = text.size(); }
  void passedOver(cssfilter::PassedOver, std::size_t begin, std::size_t end) override {
    if (begin > end || end > size_) __builtin_trap();
  }
  void ruleStarted(std::string_view prelude, std::size_t offset) override {
    if (offset >= size_) __builtin_trap();
  }
  void bodyStarted(std::string_view body, const cssfilter::TokenSourceMap& map) override {
    map_ = &map;
    body_ = body.size();
  }
  void declarationCut(std::string_view, std::string_view, std::size_t begin, std::size_t end,
                      bool) override {
    if (map_ == nullptr || begin >= end || end > body_ || map_->textOffset(begin) >= size_) __builtin_trap();
  }
  // Longhands, custom properties and deferred declarations share one
  // numbering, which the longhands of deferred declarations continue while
  // the records are merged.
  void longhandKept(cssfilter::PropertyId, std::string_view, std::uint32_t index) override {
    if (index != longhands_++) __builtin_trap();
  }
  void customPropertyKept(std::string_view, std::uint32_t index) override {
    if (index != longhands_++) __builtin_trap();
  }
  void declarationDeferred(cssfilter::PropertyId, std::uint32_t index) override {
    if (index != longhands_++) __builtin_trap();
  }
  void deferredStarted(std::uint32_t index) override {
    if (index >= longhands_ || resolving_) __builtin_trap();
    resolving_ = true;
  }
  void deferredEnded() override {
    if (!resolving_) __builtin_trap();
    resolving_ = false;
  }
  void variableSubstituted(std::string_view, std::uint32_t entry, std::string_view) override {
    if (entry != cssfilter::kNoEntry && entry >= longhands_) __builtin_trap();
  }
  void atRuleBlockEntered(std::size_t begin, std::size_t open) override {
    if (begin > open || open >= size_) __builtin_trap();
    ++openBlocks_;
  }
  void atRuleBlockLeft(std::size_t end) override {
    if (openBlocks_-- == 0 || end > size_) __builtin_trap();
  }
  void ruleEnded(bool) override { map_ = nullptr; }
  void recordStarted(std::uint32_t, std::uint32_t record) override {
    if (record != records_++) __builtin_trap();
  }
  void longhandMerged(std::uint32_t index) override {
    if (index >= longhands_) __builtin_trap();
  }

 private:
  std::size_t size_ = 0;
  std::size_t body_ = 0;
  const cssfilter::TokenSourceMap* map_ = nullptr;
  std::uint32_t longhands_ = 0;
  std::uint32_t records_ = 0;
  std::size_t openBlocks_ = 0;
  bool resolving_ = false;
};

std::vector<std::uint8_t> importObservedChecked(const void* text, int* status) {
  const HGLOBAL untouched = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A));
  HGLOBAL handle = untouched;
  CheckingObserver observer;
  *status = cssfilter::importObserved(text, &handle, &observer);
  if (*status != 0) {
    if (handle != untouched) __builtin_trap();
    return {};
  }
  std::vector<std::uint8_t> bytes = cssfilter::fuzzing::checkedStyleBlock(handle);
  GlobalFree(handle);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0];
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (text.size() > kMaxText / 2) text.resize(kMaxText / 2);
  const unsigned form = mode & 3;
  const bool terminated = (mode & 4) == 0;

  // Up to the first zero byte: the 8-bit text that a widened form stands for.
  std::string ansi = text.substr(0, text.find('\0'));
  bool latin1 = !startsWithMark(ansi);
  for (unsigned char c : ansi) latin1 = latin1 && (c < 0x80 || c >= 0xA0);

  std::string bytes;
  bool utf16;
  if (form == 1 || form == 2) {
    bytes = widened(ansi, form == 2);
    utf16 = true;
  } else {
    bytes = text;
    utf16 = startsWithMark(text);
  }
  bool hasTerminator;
  if (terminated) {
    if (bytes.size() % 2 != 0) bytes.push_back('\0');
    bytes.append(2, '\0');
    hasTerminator = true;
  } else if (utf16) {
    hasTerminator = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) hasTerminator = hasTerminator || (bytes[i] == 0 && bytes[i + 1] == 0);
  } else {
    hasTerminator = bytes.find('\0') != std::string::npos;
  }

  // An odd placement leaves one readable byte (0xA5) after the text, which
  // ends it in neither form.
  const void* placed = memory().place(bytes.data(), bytes.size(), form == 3 ? 1 : 0);
  int status = 0;
  const std::vector<std::uint8_t> block = importChecked(placed, &status);
  if (!hasTerminator && status != 1) __builtin_trap();
  if ((size & 1) != 0) {
    int observedStatus = 0;
    if (importObservedChecked(placed, &observedStatus) != block || observedStatus != status) __builtin_trap();
  }

  // An import makes two global-memory calls (the block's allocation and its
  // lock), so the failing run is made only where a failure falls on one of
  // them or right after them.
  const int failAfter = static_cast<int>((mode >> 3) & 7);
  if ((mode & 0x40) != 0 && failAfter <= 2) {
    int failingStatus = 0;
    const std::vector<std::uint8_t> failing = importChecked(placed, &failingStatus, failAfter);
    if (failingStatus == 0 ? failing != block : failingStatus != 3 && failingStatus != status) __builtin_trap();
  }

  if ((mode & 0x80) != 0 && (form == 1 || form == 2) && terminated && latin1) {
    std::string eight = ansi;
    eight.push_back('\0');
    int eightStatus = 0;
    const std::vector<std::uint8_t> fromEight = importChecked(memory().place(eight.data(), eight.size()), &eightStatus);
    // An empty 8-bit text is refused (1) before parsing; as UTF-16 it is
    // the mark alone, which parses to nothing (9).
    if (ansi.empty()) {
      if (eightStatus != 1 || status != 9) __builtin_trap();
    } else if (eightStatus != status || fromEight != block) {
      __builtin_trap();
    }
  }
  return 0;
}
