// The tool's outputs: files that another user who can write the output
// directory cannot redirect, and that a failure, a full disk or a kill
// never leaves half-written.
//
// A name is resolved one step at a time from open directories (openat with
// O_NOFOLLOW).  A symbolic link at the end of a name the user gave (-o,
// --block, the -d directory, and each link's own text in turn) is followed
// only when it belongs to the user or to root, in any directory; a link in
// the -d directory, whose names the tool forms, is never followed.  What the
// name leads to decides the rest, from fstat of a descriptor of it:
// - a regular file, or none: a complete temporary file is written in the
//   same directory (O_TMPFILE where the file system has it, so that a kill
//   leaves nothing), synced, and renamed over that name (a new file is
//   linked in without replacing anything that appeared meanwhile), and the
//   directory synced.  The name given is replaced: the file's other hard
//   links, if any, keep the old text (note()).  A replaced file keeps its
//   permissions, and its owner where permitted.
// - a FIFO, a socket or a character device: opened as it is and written;
// - a block device or a directory: refused;
// - "-", and any link that leads to the tool's own standard output: written
//   through descriptor 1.
// SIGINT and SIGTERM remove any temporary file that has a name and end the
// tool with 130 and 143 (installInterruptCleanup).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace cssfilter_cli {

// A file's device and inode.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId &) const = default;
};

// The file that `path` names ("-": standard input), following links as a
// read does; nullopt when there is none.
std::optional<FileId> inputFileId(const std::string &path);

// The output directory of -d, opened once (made first, with its parents,
// when missing).  Throws FileError "DIR: cannot make the output directory:
// ..." or, for a link that is not followed, names its owner.
class OutputDirectory {
 public:
  explicit OutputDirectory(const std::string &path);
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory &) = delete;
  OutputDirectory &operator=(const OutputDirectory &) = delete;
  int fd() const { return fd_; }
  // "DIR/NAME", as messages show an output in it.
  std::string shown(const std::string &name) const;

 private:
  std::string path_;
  int fd_ = -1;
};

// Where one output goes: "-", a path the user named, or a name in an
// output directory.
struct OutputTarget {
  std::string path;                          // "-" or the user's path; empty: in `directory`
  const OutputDirectory *directory = nullptr;
  std::string name;                          // in `directory`

  static OutputTarget named(std::string path) { return {std::move(path), nullptr, {}}; }
  static OutputTarget in(const OutputDirectory &dir, std::string name) { return {{}, &dir, std::move(name)}; }
  bool empty() const { return path.empty() && directory == nullptr; }
  bool isStandardOutput() const { return path == "-"; }
  std::string shown() const;  // as messages name it
  // The regular file the output would replace or be written into, when
  // there is one (after following the links the output would follow).
  // Throws FileError where opening the output would.
  std::optional<FileId> existingFile() const;
};

class OutputFile {
 public:
  explicit OutputFile(const OutputTarget &target);
  explicit OutputFile(const std::string &path) : OutputFile(OutputTarget::named(path)) {}
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  // The descriptor of a fresh file (isFreshFile()) or of standard output.
  int fd() const { return fd_; }
  // True when the bytes go to a fresh temporary file: a file the filter may
  // write in file mode (it sets the file's end, which a pipe or a device
  // does not allow).
  bool isFreshFile() const { return replacing_; }
  void write(std::span<const std::uint8_t> bytes);
  // Makes the bytes the target's.  Without commit() a temporary file is
  // removed and the target stays as it was.
  void commit();
  // After commit(): what the user should know ("" or, for a file with other
  // hard links, that those keep the old text).
  const std::string &note() const { return note_; }

 private:
  void openDirect();

  std::string shown_;
  int fd_ = -1;
  bool ownsFd_ = true;
  int dirFd_ = -1;          // the directory the name is in (owned)
  std::string name_;        // the target's name in it
  bool replacing_ = false;  // writing a temporary file that becomes `name_`
  bool exists_ = false;     // `name_` is a regular file that will be replaced
  bool namedTemporary_ = false;  // the temporary file has a name (no O_TMPFILE)
  std::string temporary_;   // that name, in dirFd_
  int slot_ = -1;           // the interrupt cleanup's record of it
  bool direct_ = false;     // a FIFO, socket or character device, opened on first use
  FileId directId_{};
  int procFd_ = -1;         // a target reached through /proc, opened from this O_PATH descriptor
  bool committed_ = false;
  std::string note_;
};

// Writes `bytes` to `target` through an OutputFile; returns its note.
std::string writeFile(const OutputTarget &target, std::span<const std::uint8_t> bytes);
inline std::string writeFile(const std::string &path, std::span<const std::uint8_t> bytes) {
  return writeFile(OutputTarget::named(path), bytes);
}

// SIGINT and SIGTERM: remove the named temporary files being written and
// exit with 128 + the signal's number.
void installInterruptCleanup();

// For tests: temporary files are made with a name (as on a file system
// without O_TMPFILE) while this is set.
void setNamedTemporaryFiles(bool named);

}  // namespace cssfilter_cli
