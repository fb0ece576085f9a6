/*
 * Reads input files or streams under a size limit and carries their bytes through the filter's
 * import and export calls, which exchange data in movable global-memory blocks. An import hands
 * its result to a GlobalBlock, and the status and the size word at the start of the block are
 * checked before the bytes are copied out or exposed in place. An export copies the document block
 * into global memory first, then collects text from memory or has it written to a descriptor.
 * Blocks are freed by their owners' destructors, so a thrown FileError or FilterFailure does not
 * leak them.
 */
#include "host_io.h"

#include "filter/observed_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "cssfilter/cssfilter.h"
#include "host/status.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

std::string systemError(int err) { return std::strerror(err); }

// Locks a block for the lifetime of the object.
class Locked {
 public:
  // The address is null when the lock fails, so callers test address() before using it; the
  // destructor then skips the unlock.
  explicit Locked(HGLOBAL handle) : handle_(handle), address_(GlobalLock(handle)) {}
  ~Locked() {
    if (address_) GlobalUnlock(handle_);
  }
  Locked(const Locked &) = delete;
  Locked &operator=(const Locked &) = delete;
  std::uint8_t *address() const { return static_cast<std::uint8_t *>(address_); }

 private:
  HGLOBAL handle_;
  void *address_;
};

// The file argument that asks QM_Export for the text in a memory block; any
// other value is a file handle, which on Linux carries a file descriptor.
void *fileHandle(std::intptr_t fd) { return reinterpret_cast<void *>(fd); }
// No open descriptor is negative, so this value cannot be mistaken for a file.
const std::intptr_t kMemoryMode = -1;

}  // namespace

FilterFailure::FilterFailure(const std::string &what, int status)
    : std::runtime_error(what), status(status) {}

std::string statusText(int status) {
  const char *words = cssfilter::statusWords(status);
  if (words == nullptr) return "status " + std::to_string(status);
  return std::string(words) + " (" + std::to_string(status) + ")";
}

std::string inputName(const std::string &path) {
  return isStandardStream(path) ? "standard input" : path;
}
std::string outputName(const std::string &path) {
  return isStandardStream(path) ? "standard output" : path;
}

std::string sizeText(std::uint64_t bytes, bool wholeWhenExact) {
  static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  int unit = 0;
  // Each further division by 1024 moves one unit up, stopping at EiB. For 14000000 bytes, 13671
  // goes on to 13, which gives unit 1 and the text "13.4 MiB".
  for (std::uint64_t whole = bytes / 1024; whole >= 1024 && unit < 5; whole /= 1024) ++unit;
  const std::uint64_t scale = std::uint64_t{1} << (10 * (unit + 1));
  if (wholeWhenExact && bytes % scale == 0) return std::to_string(bytes / scale) + " " + units[unit];
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / static_cast<double>(scale), units[unit]);
  return text;
}

std::optional<std::uint64_t> parseSize(const std::string &text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  // Nineteen digits are at most 10^19 - 1, which fits in 64 bits, so stoull cannot throw. Longer
  // numbers are refused, leading zeros included.
  if (digits == 0 || digits > 19) return std::nullopt;
  std::uint64_t value = std::stoull(text.substr(0, digits));
  std::string unit = text.substr(digits);
  for (char &c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const char *const prefixes = "kmgtpe";
  int power = 0;
  if (!unit.empty() && unit != "b") {
    const char *at = std::strchr(prefixes, unit[0]);
    std::string rest = unit.substr(1);
    // strchr also matches the string's terminating zero, so a zero character in the unit has to be
    // refused separately.
    if (at == nullptr || unit[0] == '\0' || !(rest.empty() || rest == "b" || rest == "ib")) return std::nullopt;
    power = static_cast<int>(at - prefixes) + 1;
  }
  for (int i = 0; i < power; ++i) {
    // Tested before each multiplication so the value cannot wrap. "16E" reaches 2^54 after five
    // steps, one more than the maximum divided by 1024, and is refused; "64M" takes two steps to
    // 67108864.
    if (value > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
    value *= 1024;
  }
  return value;
}

namespace {

// The limit as it was given: a whole number of a unit, or bytes.
std::string limitText(std::uint64_t limit) {
  // sizeText writes a decimal point only when the size is not a whole number of the unit. 1 GiB
  // stays "1 GiB", while 1536 would be "1.5 KiB" and is given exactly as "1536 bytes".
  std::string whole = sizeText(limit, true);
  return whole.find('.') == std::string::npos ? whole : std::to_string(limit) + " bytes";
}

FileError tooLarge(const std::string &name, const std::string &size, std::uint64_t limit) {
  return FileError(name + ": too large (" + size + "; the limit is " + limitText(limit) + ", see --max-input)");
}

}  // namespace

Bytes readFile(const std::string &path, std::uint64_t limit) {
  const std::string name = inputName(path);
  const bool standard = isStandardStream(path);
  int fd = standard ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(name + ": cannot open: " + systemError(errno));
  // Closes the descriptor on every way out, exceptions included, but leaves standard input open.
  struct Closer {
    int fd;
    bool standard;
    ~Closer() {
      if (!standard) ::close(fd);
    }
  } closer{fd, standard};
  struct stat st {};
  // If fstat fails the kind of file is unknown, and the input is read as a stream.
  const bool known = ::fstat(fd, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) throw FileError(name + ": cannot read: " + systemError(EISDIR));
  // A regular file says its size: one that is too large is not read at all
  // (a sparse file of terabytes costs nothing), the rest is read into a
  // buffer of that size.  Anything else is read until it ends or passes the
  // limit (/dev/zero never ends).
  const bool regular = known && S_ISREG(st.st_mode);
  if (regular && static_cast<std::uint64_t>(st.st_size) > limit)
    throw tooLarge(name, sizeText(static_cast<std::uint64_t>(st.st_size), false), limit);
  try {
    auto readSome = [&](std::uint8_t *into, std::size_t room) {
      for (;;) {
        ssize_t n = ::read(fd, into, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        // A read interrupted by a signal is tried again; a return of 0 is left to mean the end of
        // the input.
        if (errno != EINTR) throw FileError(name + ": cannot read: " + systemError(errno));
      }
    };
    if (regular) {
      // Its size and one byte more, to see the end (or that it grew), with
      // room for the import's terminating zero bytes.
      Bytes bytes;
      bytes.reserve(static_cast<std::size_t>(st.st_size) + 4);
      bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
      std::size_t used = 0;
      while (std::size_t n = readSome(bytes.data() + used, bytes.size() - used)) {
        used += n;
        if (used == bytes.size()) {
          if (used > limit) throw tooLarge(name, "more than " + limitText(limit), limit);
          // The buffer must grow before the next read, since a read with no room returns 0 and
          // would pass for the end. A file that reports size 0 but has content starts with 1 byte
          // and grows to 65537. The cap of limit + 1 leaves just enough room to notice that the
          // limit was passed.
          bytes.resize(std::min<std::uint64_t>(used + used / 2 + 65536, limit + 1));
        }
      }
      bytes.resize(used);
      return bytes;
    }
    // A stream is read in pieces and joined once its length is known, so
    // that memory holds it at most twice (and a stream past the limit, once).
    std::vector<Bytes> pieces;
    std::uint64_t total = 0;
    for (;;) {
      // A new piece is started only when the last one is full, so short reads from a pipe go on
      // filling the same piece and the read below has room.
      if (pieces.empty() || pieces.back().size() == pieces.back().capacity()) {
        pieces.emplace_back();
        pieces.back().reserve(pieces.size() == 1 ? 65536 : 1 << 20);
      }
      Bytes &piece = pieces.back();
      std::size_t at = piece.size();
      piece.resize(piece.capacity());
      std::size_t n = readSome(piece.data() + at, piece.size() - at);
      // Shrinking keeps the capacity, so the unused tail is there for the next round.
      piece.resize(at + n);
      if (n == 0) break;
      total += n;
      if (total > limit) throw tooLarge(name, "more than " + limitText(limit), limit);
    }
    if (pieces.size() == 1) return std::move(pieces.front());
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(total));
    for (Bytes &piece : pieces) {
      bytes.insert(bytes.end(), piece.begin(), piece.end());
      // Swapping with an empty vector gives the piece's memory back at once; clear() would keep it
      // until the end.
      Bytes().swap(piece);
    }
    return bytes;
  } catch (const std::bad_alloc &) {
    // FileError derives from neither exception caught here, so the more exact messages thrown
    // above pass through unchanged.
    throw FileError("out of memory while reading " + name);
  } catch (const std::length_error &) {
    throw FileError("out of memory while reading " + name);
  }
}

GlobalBlock::~GlobalBlock() {
  if (handle_) GlobalFree(handle_);
}

GlobalBlock GlobalBlock::copyOf(std::span<const std::uint8_t> bytes) {
  // An empty input still asks for one byte, so that there is a real block to lock.
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size()));
  if (!block.handle_)
    throw FilterFailure("cannot allocate a block: " + statusText(CSSFILTER_OUT_OF_MEMORY),
                        CSSFILTER_OUT_OF_MEMORY);
  // Locked has its own copy of the handle, so its unlock on return works even if the block has
  // already been moved into the result.
  Locked lock(block.handle_);
  if (!lock.address())
    throw FilterFailure("cannot lock a block: " + statusText(CSSFILTER_OUT_OF_MEMORY),
                        CSSFILTER_OUT_OF_MEMORY);
  if (!bytes.empty()) std::memcpy(lock.address(), bytes.data(), bytes.size());
  return block;
}

Bytes GlobalBlock::bytes(std::optional<std::size_t> limit) const {
  std::size_t size = GlobalSize(handle_);
  // The limit can only shorten the result; one beyond the block's size is ignored, so the copy
  // stays inside the block.
  if (limit && *limit < size) size = *limit;
  Locked lock(handle_);
  if (!lock.address())
    throw FilterFailure("cannot lock the result block: " + statusText(CSSFILTER_OUT_OF_MEMORY),
                        CSSFILTER_OUT_OF_MEMORY);
  return Bytes(lock.address(), lock.address() + size);
}

bool hasUtf16Mark(std::span<const std::uint8_t> b) {
  return b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}
bool hasUtf8Mark(std::span<const std::uint8_t> b) {
  return b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}

namespace {

// No length is passed with the text, so its end has to be marked in the bytes themselves. `result`
// must be empty on entry: out() exposes the handle without freeing one already held.
int callImport(std::span<const std::uint8_t> text, GlobalBlock &result, cssfilter::ImportDiagnostics *diagnostics) {
  return diagnostics == nullptr ? QM_Import(nullptr, nullptr, text.data(), result.out(), nullptr, nullptr)
                                : cssfilter::importObserved(text.data(), result.out(), diagnostics);
}

// How much of a successful import's global block is the style block: as
// much as the header's size word says.
std::optional<std::size_t> styleBlockSize(int status, const GlobalBlock &result) {
  if (status != CSSFILTER_OK) throw FilterFailure("import failed: " + statusText(status), status);
  // This failure carries CSSFILTER_OK, so a handler cannot tell success from the status alone.
  if (!result.handle())
    throw FilterFailure("import reported success but returned no block", CSSFILTER_OK);
  Bytes head = result.bytes(4);
  std::optional<std::size_t> used;
  // The size is little-endian: 10 02 00 00 means 528 bytes. A block shorter than four bytes yields
  // no size, and callers then take the whole block.
  if (head.size() == 4)
    used = static_cast<std::size_t>(head[0]) | (std::size_t{head[1]} << 8) | (std::size_t{head[2]} << 16) |
           (std::size_t{head[3]} << 24);
  return used;
}

Bytes styleBlockOf(int status, const GlobalBlock &result) { return result.bytes(styleBlockSize(status, result)); }

}  // namespace

Bytes runImport(std::span<const std::uint8_t> text, cssfilter::ImportDiagnostics *diagnostics) {
  GlobalBlock result;
  int status = callImport(text, result, diagnostics);
  return styleBlockOf(status, result);
}

Bytes runImport(Bytes &&text, cssfilter::ImportDiagnostics *diagnostics) {
  GlobalBlock result;
  int status = callImport(text, result, diagnostics);
  // The caller's text is gone after this even when the import failed, because the status is only
  // checked below.
  Bytes().swap(text);  // before the block is copied
  return styleBlockOf(status, result);
}

// This body runs before block_ is destroyed, so the block is unlocked before it is freed.
ImportedBlock::~ImportedBlock() {
  if (address_) GlobalUnlock(block_.handle());
}
// Clearing the source's address leaves one object responsible for the unlock.
ImportedBlock::ImportedBlock(ImportedBlock &&other) noexcept
    : block_(std::move(other.block_)),
      address_(std::exchange(other.address_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}
// Block, address and size are swapped together, so the old block stays locked in `other` and is
// unlocked and freed by its destructor.
ImportedBlock &ImportedBlock::operator=(ImportedBlock &&other) noexcept {
  std::swap(block_, other.block_);
  std::swap(address_, other.address_);
  std::swap(size_, other.size_);
  return *this;
}

ImportedBlock runImportInPlace(std::span<const std::uint8_t> text, cssfilter::ImportDiagnostics *diagnostics) {
  ImportedBlock imported;
  int status = callImport(text, imported.block_, diagnostics);
  std::optional<std::size_t> used = styleBlockSize(status, imported.block_);
  std::size_t size = GlobalSize(imported.block_.handle());
  if (used && *used < size) size = *used;
  // The lock is taken directly, not through Locked, because it has to outlast this function.
  // address_ is set only once it succeeds, so a failed lock is not undone by the destructor.
  void *address = GlobalLock(imported.block_.handle());
  if (!address)
    throw FilterFailure("cannot lock the result block: " + statusText(CSSFILTER_OUT_OF_MEMORY),
                        CSSFILTER_OUT_OF_MEMORY);
  imported.address_ = static_cast<const std::uint8_t *>(address);
  imported.size_ = size;
  return imported;
}

Bytes runExportToMemory(std::span<const std::uint8_t> documentBlock) {
  GlobalBlock input = GlobalBlock::copyOf(documentBlock);
  GlobalBlock text;
  std::uint32_t length = 0;
  int status = QM_Export(input.handle(), fileHandle(kMemoryMode), text.out(), nullptr, &length);
  if (status != CSSFILTER_OK) throw FilterFailure("export failed: " + statusText(status), status);
  if (!text.handle())
    throw FilterFailure("export reported success but returned no text", CSSFILTER_OK);
  // The reported length cuts off whatever the block holds beyond the text. This is a copy, so both
  // blocks can be freed on return.
  return text.bytes(length);
}

// `fd` must be an open descriptor: -1 equals kMemoryMode and would ask for a memory block, for
// which no place is given here.
std::uint32_t runExportToFile(std::span<const std::uint8_t> documentBlock, int fd) {
  GlobalBlock input = GlobalBlock::copyOf(documentBlock);
  std::uint32_t length = 0;
  int status = QM_Export(input.handle(), fileHandle(fd), nullptr, nullptr, &length);
  if (status != CSSFILTER_OK) throw FilterFailure("export failed: " + statusText(status), status);
  return length;
}

FilterDescription describeFilter() {
  FilterInfo info{};
  // The size is filled in before the call, and the other fields start at zero, so one the filter
  // leaves alone reads as 0.
  info.size = sizeof info;
  GetFilterInfo(&info);
  return {info.size, info.lowestVersion, info.highestVersion, info.value12, info.value22};
}

}  // namespace cssfilter_cli
