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

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {
  if (isStandardStream(target_)) {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return;
  }
  struct stat link {};
  bool exists = ::lstat(target_.c_str(), &link) == 0;
  if (exists && S_ISLNK(link.st_mode)) {
    struct stat named {};
    if (::stat(target_.c_str(), &named) != 0) {
      // A dangling link: create the file it names.
      openDirect(O_CREAT | O_TRUNC);
      return;
    }
    if (S_ISDIR(named.st_mode)) throw FileError(target_ + ": cannot write: " + systemError(EISDIR));
    // A link to our own standard output (/dev/stdout, /proc/self/fd/1) is
    // written through the open descriptor, at its position and in its mode
    // (appending, for ">>"); opening the file again would cut it.
    struct stat out {};
    if (::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == named.st_dev && out.st_ino == named.st_ino) {
      fd_ = STDOUT_FILENO;
      ownsFd_ = false;
      return;
    }
    openDirect(S_ISREG(named.st_mode) ? O_TRUNC : 0);
    return;
  }
  if (exists && S_ISDIR(link.st_mode)) throw FileError(target_ + ": cannot write: " + systemError(EISDIR));
  if (exists && !S_ISREG(link.st_mode)) {
    openDirect(0);
    return;
  }
  // A file with other names keeps them: a rename would leave the other names
  // on the old contents, so such a file is written in place, as a link's
  // target is.
  if (exists && link.st_nlink > 1) {
    openDirect(O_TRUNC);
    return;
  }

  std::string::size_type slash = target_.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  temp_ = dir + "." + base + ".tmp-XXXXXX";
  fd_ = ::mkstemp(temp_.data());
  if (fd_ < 0) {
    int err = errno;
    temp_.clear();
    if (exists && (err == EACCES || err == EROFS || err == EPERM) && ::access(target_.c_str(), W_OK) == 0) {
      openDirect(O_TRUNC);
      return;
    }
    throw FileError(target_ + ": cannot create a file next to it: " + systemError(err));
  }
  if (exists) {
    ::fchmod(fd_, link.st_mode & 07777);
    // Keeps the owner where permitted (as root); otherwise the file is ours.
    if (::fchown(fd_, link.st_uid, link.st_gid) != 0) { /* not permitted: stays ours */ }
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
  }
}

// A target written in place is opened (and, if regular, cut) only when the
// first bytes or the commit come, so that a failure before that leaves it
// as it was.
void OutputFile::openDirect(int flags) {
  directFlags_ = flags;
  direct_ = true;
}

void OutputFile::openPending() {
  if (fd_ >= 0 || !direct_) return;
  fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | directFlags_, 0666);
  if (fd_ < 0) throw FileError(target_ + ": cannot open for writing: " + systemError(errno));
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  openPending();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(outputName(target_) + ": cannot write: " + systemError(errno));
    }
    done += static_cast<std::size_t>(n);
  }
}

void OutputFile::commit() {
  openPending();
  int fd = fd_;
  fd_ = -1;
  if (ownsFd_ && ::close(fd) != 0)
    throw FileError(outputName(target_) + ": cannot write: " + systemError(errno));
  if (!temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0)
    throw FileError(target_ + ": cannot replace: " + systemError(errno));
  committed_ = true;
}

void writeFile(const std::string &path, std::span<const std::uint8_t> bytes) {
  OutputFile out(path);
  out.write(bytes);
  out.commit();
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
