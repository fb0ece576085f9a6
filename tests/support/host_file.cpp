/*
 * Provides a temporary file and a read-only page, each owned by an object that releases it on
 * destruction, in one Windows and one POSIX version. A HostFile is written and positioned by the
 * test, its handle goes to the filter, and contents() then reads everything back while keeping the
 * position. Failures during setup or writing are thrown as runtime_error.
 */
#include "support/host_file.h"

#include <stdexcept>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace cssfilter::testing {

#if defined(_WIN32)

HostFile::HostFile() {
  char dir[MAX_PATH];
  char name[MAX_PATH];
  if (GetTempPathA(MAX_PATH, dir) == 0 || GetTempFileNameA(dir, "css", 0, name) == 0)
    throw std::runtime_error("no temporary file name");
  path_ = name;
  // GetTempFileNameA with 0 as its number has already created the file, so CREATE_ALWAYS opens
  // that empty file again rather than failing on it.
  handle_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path_);
}

HostFile::~HostFile() {
  // The handle was opened without delete sharing, so it has to be closed before the file can be
  // deleted.
  CloseHandle(handle_);
  DeleteFileA(path_.c_str());
}

void* HostFile::handle() const { return handle_; }

void HostFile::write(std::string_view text) {
  DWORD written = 0;
  if (!WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size())
    throw std::runtime_error("write failed");
}

void HostFile::seek(long offset) { SetFilePointer(handle_, offset, nullptr, FILE_BEGIN); }

std::string HostFile::contents() const {
  // ReadFile moves the file position, so the current one is saved here and restored after the
  // loop.
  const DWORD here = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
  SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
  std::string out;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) && got != 0) out.append(chunk, got);
  SetFilePointer(handle_, static_cast<LONG>(here), nullptr, FILE_BEGIN);
  return out;
}

ReadOnlyPage::ReadOnlyPage() {
  size_ = 4096;
  page_ = VirtualAlloc(nullptr, size_, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY);
  if (page_ == nullptr) throw std::runtime_error("VirtualAlloc failed");
}

// MEM_RELEASE requires a size of 0 and frees the whole reservation.
ReadOnlyPage::~ReadOnlyPage() { VirtualFree(page_, 0, MEM_RELEASE); }

#else

HostFile::HostFile() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/cssfilter-XXXXXX";
  // mkstemp replaces the six X characters in place, so the real path is known only after this
  // call.
  fd_ = mkstemp(pattern.data());
  if (fd_ < 0) throw std::runtime_error("cannot create a temporary file");
  path_ = pattern;
}

HostFile::~HostFile() {
  close(fd_);
  unlink(path_.c_str());
}

// The descriptor number itself becomes the pointer value, 5 turning into address 5. A valid
// descriptor is never negative, so it cannot be mistaken for memoryMode(), which is -1.
void* HostFile::handle() const { return reinterpret_cast<void*>(static_cast<std::intptr_t>(fd_)); }

void HostFile::write(std::string_view text) {
  // A partial write counts as a failure as well.
  if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    throw std::runtime_error("write failed");
}

void HostFile::seek(long offset) { lseek(fd_, offset, SEEK_SET); }

std::string HostFile::contents() const {
  std::string out;
  char chunk[4096];
  off_t at = 0;
  for (;;) {
    // pread takes its own offset and leaves the descriptor's position alone, so nothing has to be
    // restored.
    const ssize_t got = pread(fd_, chunk, sizeof chunk, at);
    if (got <= 0) break;
    out.append(chunk, static_cast<std::size_t>(got));
    at += got;
  }
  return out;
}

ReadOnlyPage::ReadOnlyPage() {
  size_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  page_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page_ == MAP_FAILED) throw std::runtime_error("mmap failed");
}

ReadOnlyPage::~ReadOnlyPage() { munmap(page_, size_); }

#endif

}  // namespace cssfilter::testing
