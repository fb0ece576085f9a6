#include "output_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "host_io.h"

namespace cssfilter_cli {
namespace {

std::string systemError(int err) { return std::strerror(err); }

// Links followed along one name, as the kernel allows.
constexpr int kMaxLinks = 40;

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd &operator=(UniqueFd &&other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// The process's umask, read before any thread could create a file (umask
// can only be read by setting it).
mode_t readUmask() {
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}
const mode_t kUmask = readUmask();

std::atomic<bool> namedTemporaries{false};

// ---- interrupt cleanup --------------------------------------------------------
//
// The names of the temporary files that exist in a directory, for the
// signal handler: a slot holds a directory descriptor (-1: free, -2: being
// filled) and a name.  One slot per output being written at once: each
// thread writes one file at a time (-j is at most 1024), the joined output
// and --block come on top.

struct PendingName {
  std::atomic<int> dirFd{-1};
  char name[NAME_MAX + 1];
};
constexpr int kSlots = 1100;
PendingName pending[kSlots];

int claimSlot(int dirFd, const std::string &name) {
  for (int i = 0; i < kSlots; ++i) {
    int expected = -1;
    if (pending[i].dirFd.compare_exchange_strong(expected, -2)) {
      std::memcpy(pending[i].name, name.c_str(), name.size() + 1);
      pending[i].dirFd.store(dirFd);
      return i;
    }
  }
  return -1;  // the file is still removed by the destructor, not by a signal
}
void releaseSlot(int &slot) {
  if (slot >= 0) pending[slot].dirFd.store(-1);
  slot = -1;
}

extern "C" void onInterrupt(int signal) {
  for (PendingName &p : pending) {
    int dirFd = p.dirFd.load();
    if (dirFd >= 0) ::unlinkat(dirFd, p.name, 0);
  }
  ::_exit(128 + signal);
}

// ---- resolving names ------------------------------------------------------------

bool trustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

bool onProc(int dirFd) {
  struct statfs fs {};
  return ::fstatfs(dirFd, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The part of `path` before its last component and that component, trailing
// slashes left out: "a/b" -> ("a", "b"), "b" -> (".", "b"), "/b" -> ("/", "b").
std::pair<std::string, std::string> splitPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path == "/") return {"/", "."};
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string linkText(int linkFd) {
  std::string text(256, '\0');
  for (;;) {
    ssize_t n = ::readlinkat(linkFd, "", text.data(), text.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < text.size()) {
      text.resize(static_cast<std::size_t>(n));
      return text;
    }
    text.resize(2 * text.size());
  }
}

// The last step of a name: the entry `base` of `dirFd`, not followed.
struct Entry {
  bool exists = false;
  struct stat st {};
  UniqueFd pathFd;  // O_PATH, O_NOFOLLOW
};
Entry entryAt(int dirFd, const std::string &base, const std::string &shown) {
  Entry e;
  e.pathFd = UniqueFd(::openat(dirFd, base.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (e.pathFd.get() < 0) {
    if (errno == ENOENT) return e;
    throw FileError(shown + ": cannot open for writing: " + systemError(errno));
  }
  if (::fstat(e.pathFd.get(), &e.st) != 0) throw FileError(shown + ": cannot open for writing: " + systemError(errno));
  e.exists = true;
  return e;
}

// `link`: the link's path as given or as the link before it holds it.
FileError untrustedLink(const std::string &shown, const std::string &link, uid_t owner) {
  return FileError(shown + (link == shown ? ": is a symbolic link that" : ": the symbolic link " + link) +
                   " belongs to another user (uid " + std::to_string(owner) +
                   "); links are followed only when they are yours or root's");
}

UniqueFd openDirectory(int at, const std::string &path, const std::string &shown, bool create, int &links);

// The directory `name` of `at`, not followed when it is a link (but "/",
// "." and ".." are what they are).  One that can be searched but not listed
// serves all the same (it only cannot be synced).
UniqueFd directoryFd(int at, const char *name) {
  UniqueFd fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0 && errno == EACCES) fd = UniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return fd;
}

// What a failure to reach an output's directory is called.
std::string directoryFailure(const std::string &shown, bool create, int err) {
  return shown + (create ? ": cannot make the output directory: " : ": cannot create a file next to it: ") +
         systemError(err);
}

// The directory `base` of `parentFd` (`path`: the name that reached it),
// made first when `create` and missing.
UniqueFd directoryAt(int parentFd, const std::string &base, const std::string &path, const std::string &shown,
                     bool create, int &links) {
  for (int attempt = 0;; ++attempt) {
    Entry e = entryAt(parentFd, base, shown);
    if (!e.exists) {
      if (!create) throw FileError(directoryFailure(shown, create, ENOENT));
      if (::mkdirat(parentFd, base.c_str(), 0777) != 0 && (errno != EEXIST || attempt > 0))
        throw FileError(directoryFailure(shown, create, errno));
      continue;
    }
    if (S_ISLNK(e.st.st_mode)) {
      if (!trustedOwner(e.st.st_uid)) throw untrustedLink(shown, path, e.st.st_uid);
      if (++links > kMaxLinks) throw FileError(directoryFailure(shown, create, ELOOP));
      if (onProc(parentFd)) {
        UniqueFd fd(::openat(parentFd, base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd.get() < 0) throw FileError(directoryFailure(shown, create, errno));
        return fd;
      }
      std::string text = linkText(e.pathFd.get());
      return openDirectory(text.starts_with('/') ? AT_FDCWD : parentFd, text, shown, create, links);
    }
    if (!S_ISDIR(e.st.st_mode)) throw FileError(directoryFailure(shown, create, ENOTDIR));
    UniqueFd fd = directoryFd(parentFd, base.c_str());
    if (fd.get() < 0) throw FileError(directoryFailure(shown, create, errno));
    return fd;
  }
}

// The directory `path` (relative to `at`), one component at a time, so that
// a link anywhere on the way is followed only when it is trusted.
UniqueFd openDirectory(int at, const std::string &path, const std::string &shown, bool create, int &links) {
  UniqueFd dir = directoryFd(at, path.starts_with('/') ? "/" : ".");
  if (dir.get() < 0) throw FileError(directoryFailure(shown, create, errno));
  std::string::size_type start = 0;
  while (start < path.size()) {
    std::string::size_type end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    const std::string reached = path.substr(0, end);
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      dir = directoryFd(dir.get(), "..");
      if (dir.get() < 0) throw FileError(directoryFailure(shown, create, errno));
      continue;
    }
    dir = directoryAt(dir.get(), component, reached, shown, create, links);
  }
  return dir;
}

// Where an output's name finally leads.
struct Resolved {
  UniqueFd dirFd;  // the directory holding `name`
  std::string name;
  Entry entry;     // what `name` is (not followed)
  bool throughLink = false;
  UniqueFd procFd;  // reached through a link of /proc: an O_PATH descriptor of the file
};

void resolveIn(int at, const std::string &path, const std::string &shown, int &links, Resolved &r);

// `r.name` in `r.dirFd`: a link is followed when it is trusted.
void followEntry(const std::string &path, const std::string &shown, int &links, Resolved &r) {
  r.entry = entryAt(r.dirFd.get(), r.name, shown);
  if (!r.entry.exists || !S_ISLNK(r.entry.st.st_mode)) return;
  if (!trustedOwner(r.entry.st.st_uid)) throw untrustedLink(shown, path, r.entry.st.st_uid);
  if (++links > kMaxLinks) throw FileError(shown + ": cannot open for writing: " + systemError(ELOOP));
  r.throughLink = true;
  if (onProc(r.dirFd.get())) {
    // /proc/self/fd/1 and the like name open files, not paths; nobody else
    // can put a link there, so the kernel follows it.
    r.procFd = UniqueFd(::openat(r.dirFd.get(), r.name.c_str(), O_PATH | O_CLOEXEC));
    if (r.procFd.get() < 0) throw FileError(shown + ": cannot open for writing: " + systemError(errno));
    if (::fstat(r.procFd.get(), &r.entry.st) != 0)
      throw FileError(shown + ": cannot open for writing: " + systemError(errno));
    return;
  }
  std::string text = linkText(r.entry.pathFd.get());
  int at = r.dirFd.get();
  UniqueFd keep = std::move(r.dirFd);  // `text` is relative to it
  resolveIn(text.starts_with('/') ? AT_FDCWD : at, text, shown, links, r);
}

void resolveIn(int at, const std::string &path, const std::string &shown, int &links, Resolved &r) {
  if (path.empty() || path.ends_with('/')) throw FileError(shown + ": cannot write: " + systemError(EISDIR));
  auto [parent, base] = splitPath(path);
  if (base == "." || base == "..") throw FileError(shown + ": cannot write: " + systemError(EISDIR));
  r.dirFd = openDirectory(at, parent, shown, false, links);
  r.name = base;
  followEntry(path, shown, links, r);
}

Resolved resolveTarget(const OutputTarget &target) {
  Resolved r;
  const std::string shown = target.shown();
  if (target.directory) {
    r.dirFd = UniqueFd(::fcntl(target.directory->fd(), F_DUPFD_CLOEXEC, 0));
    if (r.dirFd.get() < 0) throw FileError(shown + ": cannot create a file next to it: " + systemError(errno));
    r.name = target.name;
    r.entry = entryAt(r.dirFd.get(), r.name, shown);
    // The tool formed this name: a link here was put by someone else.
    if (r.entry.exists && S_ISLNK(r.entry.st.st_mode))
      throw FileError(shown + ": is a symbolic link; links in an output directory are not followed "
                              "(name it with -o to write through it)");
    return r;
  }
  int links = 0;
  resolveIn(AT_FDCWD, target.path, shown, links, r);
  return r;
}

bool isStandardOutput(const struct stat &st) {
  struct stat out {};
  return ::fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == st.st_dev && out.st_ino == st.st_ino;
}

// What cannot be written at all, whatever reaches it.
void refuseKind(const std::string &shown, const struct stat &st) {
  if (S_ISDIR(st.st_mode)) throw FileError(shown + ": cannot write: " + systemError(EISDIR));
  if (S_ISBLK(st.st_mode))
    throw FileError(shown + ": is a block device; the tool writes files, pipes and character devices only");
}

// Links `fd` (O_TMPFILE) into `dirFd` as `name`.  Linking a descriptor by
// itself needs a capability; /proc/self/fd names it otherwise.
int linkTemporary(int fd, int dirFd, const std::string &name) {
  if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW);
}

// O_TMPFILE descriptors can be linked only through AT_EMPTY_PATH (which
// needs a capability) or /proc.
bool canLinkTemporaries() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string temporaryName(const std::string &base) {
  static std::atomic<unsigned> counter{0};
  thread_local std::minstd_rand random(std::random_device{}() ^ static_cast<unsigned>(::gettid()));
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = ".";
  name.append(base, 0, 200);
  name += ".tmp-";
  unsigned n = random() ^ (counter++ * 2654435761u);
  for (int i = 0; i < 6; ++i, n /= 62) name += letters[n % 62];
  return name;
}

}  // namespace

// ---- inputs ------------------------------------------------------------------------

std::optional<FileId> inputFileId(const std::string &path) {
  struct stat st {};
  int status = isStandardStream(path) ? ::fstat(STDIN_FILENO, &st) : ::stat(path.c_str(), &st);
  if (status != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// ---- output directory -----------------------------------------------------------------

OutputDirectory::OutputDirectory(const std::string &path) : path_(path) {
  int links = 0;
  fd_ = openDirectory(AT_FDCWD, path, path, true, links).release();
}
OutputDirectory::~OutputDirectory() {
  if (fd_ >= 0) ::close(fd_);
}
std::string OutputDirectory::shown(const std::string &name) const {
  return (path_.ends_with('/') ? path_ : path_ + "/") + name;
}

std::string OutputTarget::shown() const {
  if (directory) return directory->shown(name);
  return outputName(path);
}

std::optional<FileId> OutputTarget::existingFile() const {
  if (isStandardOutput()) return std::nullopt;
  Resolved r = resolveTarget(*this);
  if (!r.entry.exists || !S_ISREG(r.entry.st.st_mode)) return std::nullopt;
  return FileId{r.entry.st.st_dev, r.entry.st.st_ino};
}

// ---- output file ------------------------------------------------------------------------

OutputFile::OutputFile(const OutputTarget &target) : shown_(target.shown()) {
  if (target.isStandardOutput()) {
    fd_ = STDOUT_FILENO;
    ownsFd_ = false;
    return;
  }
  Resolved r = resolveTarget(target);
  const struct stat &st = r.entry.st;
  if (r.entry.exists) {
    refuseKind(shown_, st);
    // A link to the tool's own standard output (/dev/stdout, /proc/self/fd/1)
    // is written through the open descriptor, at its position and in its
    // mode (appending, for ">>"); opening the file again would cut it.
    if (r.throughLink && isStandardOutput(st)) {
      fd_ = STDOUT_FILENO;
      ownsFd_ = false;
      return;
    }
    if (r.procFd.get() >= 0) {
      if (S_ISREG(st.st_mode))
        throw FileError(shown_ + ": cannot be replaced safely: it is a file reached through /proc; name the file itself");
      procFd_ = r.procFd.release();
    }
    if (!S_ISREG(st.st_mode)) {
      // A FIFO, socket or character device is opened when the first bytes
      // come (a FIFO waits for its reader), so that a failure before that
      // leaves it alone.
      direct_ = true;
      directId_ = {st.st_dev, st.st_ino};
      dirFd_ = r.dirFd.release();
      name_ = r.name;
      return;
    }
    exists_ = true;
  }

  dirFd_ = r.dirFd.release();
  name_ = r.name;
  replacing_ = true;
  if (!namedTemporaries && canLinkTemporaries())
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd_ < 0 && (namedTemporaries || !canLinkTemporaries() || errno == EOPNOTSUPP || errno == EISDIR ||
                  errno == EINVAL)) {
    // No O_TMPFILE here: a temporary name, removed on failure and by SIGINT
    // and SIGTERM (SIGKILL leaves it).
    namedTemporary_ = true;
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      temporary_ = temporaryName(name_);
      slot_ = claimSlot(dirFd_, temporary_);
      fd_ = ::openat(dirFd_, temporary_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd_ < 0) {
        int err = errno;
        releaseSlot(slot_);
        errno = err;
        if (err != EEXIST) break;
      }
    }
  }
  if (fd_ < 0) {
    int err = errno;
    temporary_.clear();
    replacing_ = false;
    throw FileError(shown_ + ": cannot create a file next to it: " + systemError(err));
  }
  if (exists_) {
    ::fchmod(fd_, st.st_mode & 07777);
    // Keeps the owner where permitted (as root); otherwise the file is ours.
    if (::fchown(fd_, st.st_uid, st.st_gid) != 0) { /* not permitted: stays ours */ }
    if (st.st_nlink > 1) {
      std::size_t others = st.st_nlink - 1;
      note_ = shown_ + ": replaced under this name; its " + std::to_string(others) +
              (others == 1 ? " other name (a hard link) keeps" : " other names (hard links) keep") +
              " the old text";
    }
  } else if (namedTemporary_) {
    ::fchmod(fd_, 0666 & ~kUmask);
  }
}

void OutputFile::openDirect() {
  if (fd_ >= 0 || !direct_) return;
  if (procFd_ >= 0) {
    std::string self = "/proc/self/fd/" + std::to_string(procFd_);
    fd_ = ::open(self.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } else {
    fd_ = ::openat(dirFd_, name_.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  }
  if (fd_ < 0) throw FileError(shown_ + ": cannot open for writing: " + systemError(errno));
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_dev != directId_.device || st.st_ino != directId_.inode)
    throw FileError(shown_ + ": cannot open for writing: it was replaced while the tool ran");
  refuseKind(shown_, st);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  if (!committed_ && namedTemporary_ && !temporary_.empty()) ::unlinkat(dirFd_, temporary_.c_str(), 0);
  releaseSlot(slot_);
  if (dirFd_ >= 0) ::close(dirFd_);
  if (procFd_ >= 0) ::close(procFd_);
}

void OutputFile::write(std::span<const std::uint8_t> bytes) {
  openDirect();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(shown_ + ": cannot write: " + systemError(errno));
    }
    done += static_cast<std::size_t>(n);
  }
}

void OutputFile::commit() {
  openDirect();
  if (!replacing_) {
    int fd = std::exchange(fd_, -1);
    if (ownsFd_ && ::close(fd) != 0) throw FileError(shown_ + ": cannot write: " + systemError(errno));
    committed_ = true;
    return;
  }
  if (::fsync(fd_) != 0) throw FileError(shown_ + ": cannot write: " + systemError(errno));
  auto fail = [&](const char *what) { throw FileError(shown_ + ": " + what + ": " + systemError(errno)); };
  if (namedTemporary_) {
    if (::close(std::exchange(fd_, -1)) != 0) fail("cannot write");
    if (exists_) {
      if (::renameat(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) != 0) fail("cannot replace");
    } else if (::renameat2(dirFd_, temporary_.c_str(), dirFd_, name_.c_str(), RENAME_NOREPLACE) != 0) {
      // A file system without the flag: a link fails just the same when the
      // name was taken meanwhile.
      if (errno != EINVAL && errno != ENOSYS) fail("cannot create");
      if (::linkat(dirFd_, temporary_.c_str(), dirFd_, name_.c_str(), 0) != 0) fail("cannot create");
      ::unlinkat(dirFd_, temporary_.c_str(), 0);
    }
  } else if (!exists_) {
    if (linkTemporary(fd_, dirFd_, name_) != 0) fail("cannot create");
  } else {
    // The complete file gets a temporary name next to the target, then
    // takes the target's name in one step.
    for (int attempt = 0;; ++attempt) {
      temporary_ = temporaryName(name_);
      slot_ = claimSlot(dirFd_, temporary_);
      if (linkTemporary(fd_, dirFd_, temporary_) == 0) break;
      int err = errno;
      releaseSlot(slot_);
      errno = err;
      if (err != EEXIST || attempt == 100) fail("cannot replace");
    }
    namedTemporary_ = true;  // removed by the destructor if the rename fails
    if (::renameat(dirFd_, temporary_.c_str(), dirFd_, name_.c_str()) != 0) fail("cannot replace");
  }
  committed_ = true;
  releaseSlot(slot_);
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  // The new name lasts through a power loss once the directory is synced
  // (an O_PATH directory cannot be; the rename stands all the same).
  ::fsync(dirFd_);
}

std::string writeFile(const OutputTarget &target, std::span<const std::uint8_t> bytes) {
  OutputFile out(target);
  out.write(bytes);
  out.commit();
  return out.note();
}

void installInterruptCleanup() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM}) {
    // A signal the tool was started to ignore (a background job, nohup)
    // stays ignored.
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

void setNamedTemporaryFiles(bool named) { namedTemporaries = named; }

}  // namespace cssfilter_cli
