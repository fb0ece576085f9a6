// Files and memory as a host hands them to the filter: an open file handle
// (a POSIX descriptor carried in a HANDLE on Linux, a real HANDLE on
// Windows) and a page the filter may read but not write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cssfilter::testing {

// A temporary file, open for reading and writing, removed on destruction.
class HostFile {
 public:
  HostFile();
  ~HostFile();
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // The value to pass to QM_Export as its file argument.
  void* handle() const;
  // Writes at the current position.
  void write(std::string_view text);
  // Moves the current position to `offset` from the start.
  void seek(long offset);
  // The whole content, read without moving the current position.
  std::string contents() const;

 private:
  std::string path_;
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// A page of memory that is readable but not writable.
class ReadOnlyPage {
 public:
  ReadOnlyPage();
  ~ReadOnlyPage();
  ReadOnlyPage(const ReadOnlyPage&) = delete;
  ReadOnlyPage& operator=(const ReadOnlyPage&) = delete;
  void* address() const { return page_; }

 private:
  void* page_ = nullptr;
  std::size_t size_ = 0;
};

// The value QM_Export takes as its file argument for memory mode.
inline void* memoryMode() { return reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)); }

}  // namespace cssfilter::testing
