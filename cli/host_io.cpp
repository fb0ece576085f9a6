#include "host_io.h"

#include "filter/observed_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "cssfilter/cssfilter.h"
#include "platform/test_controls.h"
#include "text_codec.h"

namespace cssfilter_cli {
namespace {

std::string systemError(int err) { return std::strerror(err); }

// Locks a block for the lifetime of the object.
class Locked {
 public:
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
const std::intptr_t kMemoryMode = -1;

}  // namespace

FilterFailure::FilterFailure(const std::string &what, int status)
    : std::runtime_error(what), status(status) {}

std::string statusText(int status) {
  const char *name = nullptr;
  switch (status) {
    case CSSFILTER_BAD_INPUT: name = "bad input"; break;
    case CSSFILTER_OUT_OF_MEMORY: name = "out of memory"; break;
    case CSSFILTER_OUTPUT_FAILED: name = "output failed"; break;
    case CSSFILTER_CONVERSION_FAILED: name = "conversion failed"; break;
    case CSSFILTER_VERSION_TOO_NEW: name = "version too new"; break;
    case CSSFILTER_BAD_STYLE_NAME: name = "bad style name"; break;
    default: return "status " + std::to_string(status);
  }
  return std::string(name) + " (" + std::to_string(status) + ")";
}

std::string inputName(const std::string &path) {
  return isStandardStream(path) ? "standard input" : path;
}
std::string outputName(const std::string &path) {
  return isStandardStream(path) ? "standard output" : path;
}

Bytes readFile(const std::string &path) {
  const std::string name = inputName(path);
  const bool standard = isStandardStream(path);
  int fd = standard ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError(name + ": cannot open: " + systemError(errno));
  auto finish = [&] {
    if (!standard) ::close(fd);
  };
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    finish();
    throw FileError(name + ": cannot read: " + systemError(EISDIR));
  }
  Bytes bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      finish();
      throw FileError(name + ": cannot read: " + systemError(err));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  finish();
  return bytes;
}

GlobalBlock::~GlobalBlock() {
  if (handle_) GlobalFree(handle_);
}

GlobalBlock GlobalBlock::copyOf(std::span<const std::uint8_t> bytes) {
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size()));
  if (!block.handle_)
    throw FilterFailure("cannot allocate a block: " + statusText(CSSFILTER_OUT_OF_MEMORY),
                        CSSFILTER_OUT_OF_MEMORY);
  Locked lock(block.handle_);
  if (!lock.address())
    throw FilterFailure("cannot lock a block: " + statusText(CSSFILTER_OUT_OF_MEMORY),
                        CSSFILTER_OUT_OF_MEMORY);
  if (!bytes.empty()) std::memcpy(lock.address(), bytes.data(), bytes.size());
  return block;
}

Bytes GlobalBlock::bytes(std::optional<std::size_t> limit) const {
  std::size_t size = GlobalSize(handle_);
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

// UTF-8 bytes (a byte-order mark left out) as UTF-16LE with a byte-order
// mark and a terminating zero character.
Bytes utf16TextFromUtf8(std::span<const std::uint8_t> bytes) {
  if (hasUtf8Mark(bytes)) bytes = bytes.subspan(3);
  std::u16string units =
      utf8ToUtf16(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
  Bytes text;
  text.reserve(2 * units.size() + 4);
  auto put = [&](char16_t u) {
    text.push_back(static_cast<std::uint8_t>(u & 0xFF));
    text.push_back(static_cast<std::uint8_t>(u >> 8));
  };
  put(0xFEFF);
  for (char16_t u : units) put(u);
  put(0);
  return text;
}

}  // namespace

Bytes importText(std::span<const std::uint8_t> fileBytes, InputEncoding encoding) {
  std::string_view asText(reinterpret_cast<const char *>(fileBytes.data()), fileBytes.size());
  if (encoding == InputEncoding::Utf8 ||
      (encoding == InputEncoding::Auto && !hasUtf16Mark(fileBytes) &&
       (hasUtf8Mark(fileBytes) || (hasNonAscii(asText) && isValidUtf8(asText)))))
    return utf16TextFromUtf8(fileBytes);
  // The bytes as they are.  The filter reads UTF-16 when they begin with a
  // byte-order mark and ANSI otherwise; both end at a zero character of
  // their width, so an even length and two zero bytes end either.
  Bytes text(fileBytes.begin(), fileBytes.end());
  if (text.size() % 2 != 0) text.push_back(0);
  text.push_back(0);
  text.push_back(0);
  return text;
}

Bytes runImport(std::span<const std::uint8_t> text, cssfilter::ImportDiagnostics *diagnostics) {
  GlobalBlock result;
  int status = diagnostics == nullptr
                   ? QM_Import(nullptr, nullptr, text.data(), result.out(), nullptr, nullptr)
                   : cssfilter::importObserved(text.data(), result.out(), diagnostics);
  if (status != CSSFILTER_OK) throw FilterFailure("import failed: " + statusText(status), status);
  if (!result.handle())
    throw FilterFailure("import reported success but returned no block", CSSFILTER_OK);
  // The header's size word says how much of the block is the style block.
  Bytes bytes = result.bytes();
  if (bytes.size() >= 4) {
    std::size_t used = static_cast<std::size_t>(bytes[0]) | (std::size_t{bytes[1]} << 8) |
                       (std::size_t{bytes[2]} << 16) | (std::size_t{bytes[3]} << 24);
    if (used < bytes.size()) bytes.resize(used);
  }
  return bytes;
}

Bytes runExportToMemory(std::span<const std::uint8_t> documentBlock) {
  GlobalBlock input = GlobalBlock::copyOf(documentBlock);
  GlobalBlock text;
  std::uint32_t length = 0;
  int status = QM_Export(input.handle(), fileHandle(kMemoryMode), text.out(), nullptr, &length);
  if (status != CSSFILTER_OK) throw FilterFailure("export failed: " + statusText(status), status);
  if (!text.handle())
    throw FilterFailure("export reported success but returned no text", CSSFILTER_OK);
  return text.bytes(length);
}

std::uint32_t runExportToFile(std::span<const std::uint8_t> documentBlock, int fd) {
  GlobalBlock input = GlobalBlock::copyOf(documentBlock);
  std::uint32_t length = 0;
  int status = QM_Export(input.handle(), fileHandle(fd), nullptr, nullptr, &length);
  if (status != CSSFILTER_OK) throw FilterFailure("export failed: " + statusText(status), status);
  return length;
}

FilterDescription describeFilter() {
  FilterInfo info{};
  info.size = sizeof info;
  GetFilterInfo(&info);
  return {info.size, info.lowestVersion, info.highestVersion, info.value12, info.value22};
}

void setScreenDpi(int dpi) { cssfilter_set_screen_dpi(dpi); }
void failGlobalMemoryAfter(int n) { cssfilter_fail_global_memory_after(n); }

}  // namespace cssfilter_cli
