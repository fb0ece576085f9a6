// The tool's side of the host exchange: files, movable global-memory blocks
// and the calls into the filter, with failures turned into exceptions that
// carry a readable message.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "cssfilter/host_memory.h"

namespace cssfilter_cli {

using Bytes = std::vector<std::uint8_t>;

// A file that could not be read or written; the message names the file.
struct FileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A filter call that returned a status other than 0.
struct FilterFailure : std::runtime_error {
  FilterFailure(const std::string &what, int status);
  int status;
};

// "bad input (1)", "out of memory (3)", ...; "status N" for a number the
// filter does not document.
std::string statusText(int status);

Bytes readFile(const std::string &path);

// Output to a named file that appears only when everything succeeded: a
// regular (or not yet existing) target is written as a temporary file next to
// it and renamed over it by commit(); the temporary is removed if commit()
// never happens.  A target that exists and is not a regular file (a device,
// a pipe) cannot be replaced and is opened and written directly.
class OutputFile {
 public:
  explicit OutputFile(std::string target);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  int fd() const { return fd_; }
  void write(std::span<const std::uint8_t> bytes);
  void commit();

 private:
  std::string target_;
  std::string temp_;  // empty when writing the target directly
  int fd_ = -1;
  bool committed_ = false;
};

void writeFile(const std::string &path, std::span<const std::uint8_t> bytes);

// Owns one movable global-memory block; frees it with GlobalFree.
class GlobalBlock {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(HGLOBAL handle) : handle_(handle) {}
  ~GlobalBlock();
  GlobalBlock(const GlobalBlock &) = delete;
  GlobalBlock &operator=(const GlobalBlock &) = delete;
  GlobalBlock(GlobalBlock &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }

  // A new movable block holding a copy of `bytes`; throws FilterFailure
  // (out of memory) when the block cannot be had.
  static GlobalBlock copyOf(std::span<const std::uint8_t> bytes);

  HGLOBAL handle() const { return handle_; }
  HGLOBAL *out() { return &handle_; }
  // The block's bytes: the first `limit` of them when given (and smaller).
  Bytes bytes(std::optional<std::size_t> limit = std::nullopt) const;

 private:
  HGLOBAL handle_ = nullptr;
};

// The file's bytes followed by a terminating zero character: two zero bytes
// when the text begins with a UTF-16 byte-order mark (after a padding byte
// when the file has an odd length), one otherwise.
Bytes importText(std::span<const std::uint8_t> fileBytes);

// QM_Import of an import text; returns the HostStyleBlock's bytes.
Bytes runImport(std::span<const std::uint8_t> text);

// QM_Export of a HostDocumentBlock in memory mode; returns the CSS text.
Bytes runExportToMemory(std::span<const std::uint8_t> documentBlock);

// QM_Export in file mode onto an open file descriptor; returns the byte
// count the filter reported.
std::uint32_t runExportToFile(std::span<const std::uint8_t> documentBlock, int fd);

struct FilterDescription {
  std::uint32_t size, lowestVersion, highestVersion, value12;
  std::uint16_t value22;
};
FilterDescription describeFilter();

void setScreenDpi(int dpi);
// Test hook: global-memory calls fail after n more successes (-1: never).
void failGlobalMemoryAfter(int n);

}  // namespace cssfilter_cli
