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
#include "import/import_diagnostics.h"
#include "text_codec.h"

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

// "-" names standard input or output wherever a file is named; messages
// then say "standard input" or "standard output".
inline bool isStandardStream(const std::string &path) { return path == "-"; }
std::string inputName(const std::string &path);
std::string outputName(const std::string &path);

// The largest input read by default (--max-input).
inline constexpr std::uint64_t kDefaultMaxInput = std::uint64_t{1} << 30;

// A file's bytes ("-": standard input).  A file larger than `limit` bytes
// is refused ("x.css: too large (4.0 GiB; the limit is 1 GiB, see
// --max-input)"); so is a stream that goes on past it.  Running out of
// memory is a FileError too ("out of memory while reading x.css").
Bytes readFile(const std::string &path, std::uint64_t limit = kDefaultMaxInput);

// "900 bytes", "13.4 MiB", "4.0 GiB"; "1 GiB" when `wholeWhenExact` and the
// size is a whole number of the unit.
std::string sizeText(std::uint64_t bytes, bool wholeWhenExact);
// "1073741824", "64M", "1GiB", "512kb" (units of 1024, in any letter case);
// nullopt for anything else or a size past 2^64.
std::optional<std::uint64_t> parseSize(const std::string &text);

// Owns one movable global-memory block; frees it with GlobalFree.
class GlobalBlock {
 public:
  GlobalBlock() = default;
  explicit GlobalBlock(HGLOBAL handle) : handle_(handle) {}
  ~GlobalBlock();
  GlobalBlock(const GlobalBlock &) = delete;
  GlobalBlock &operator=(const GlobalBlock &) = delete;
  GlobalBlock(GlobalBlock &&other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  GlobalBlock &operator=(GlobalBlock &&other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }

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

// A UTF-16 byte-order mark (either order) or a UTF-8 one at the start.
bool hasUtf16Mark(std::span<const std::uint8_t> bytes);
bool hasUtf8Mark(std::span<const std::uint8_t> bytes);

// QM_Import of an import text; returns the HostStyleBlock's bytes.  With
// `diagnostics` the same import runs in-process, told what it decides.
Bytes runImport(std::span<const std::uint8_t> text,
                cssfilter::ImportDiagnostics *diagnostics = nullptr);
// The same, releasing the text once the import is done, before the block is
// copied out of global memory.
Bytes runImport(Bytes &&text, cssfilter::ImportDiagnostics *diagnostics = nullptr);

// The style block an import returned, left in its global memory (locked
// while this lives), so that a large block is not held twice.
class ImportedBlock {
 public:
  ImportedBlock() = default;
  ~ImportedBlock();
  ImportedBlock(ImportedBlock &&other) noexcept;
  ImportedBlock &operator=(ImportedBlock &&other) noexcept;
  std::span<const std::uint8_t> bytes() const { return {address_, size_}; }

 private:
  friend ImportedBlock runImportInPlace(std::span<const std::uint8_t>, cssfilter::ImportDiagnostics *);
  GlobalBlock block_;
  const std::uint8_t *address_ = nullptr;
  std::size_t size_ = 0;
};
// runImport without the copy of the block.
ImportedBlock runImportInPlace(std::span<const std::uint8_t> text,
                               cssfilter::ImportDiagnostics *diagnostics = nullptr);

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

}  // namespace cssfilter_cli
