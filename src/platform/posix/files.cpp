// WriteFile and SetEndOfFile on a HANDLE that carries a POSIX file
// descriptor: (HANDLE)(intptr_t)fd.  Null (which would be descriptor 0) and
// INVALID_HANDLE_VALUE are not files, as on Windows.

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/posix/win32_subset.h"

namespace {

// The descriptor a handle carries, or -1.
int descriptorOf(HANDLE file) {
  auto value = reinterpret_cast<std::intptr_t>(file);
  if (value <= 0 || value > INT_MAX) return -1;
  return static_cast<int>(value);
}

DWORD errorFromErrno(int error) {
  switch (error) {
    case EBADF: return ERROR_INVALID_HANDLE;
    case EFAULT: return ERROR_NOACCESS;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ESPIPE: return ERROR_SEEK_ON_DEVICE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EFBIG: return ERROR_HANDLE_DISK_FULL;
    default: return ERROR_WRITE_FAULT;
  }
}

// Writing to a pipe whose reader has gone raises SIGPIPE, which would end
// the process; WriteFile reports the failure instead.  The signal is blocked
// in this thread while writing, and one raised by our write is consumed.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipeOnly_);
    sigaddset(&pipeOnly_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    active_ = pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_) == 0;
  }
  ~SigpipeBlock() {
    if (!active_) return;
    if (sawBrokenPipe_ && !wasPending_) {
      const struct timespec now{0, 0};
      while (sigtimedwait(&pipeOnly_, nullptr, &now) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock &) = delete;
  SigpipeBlock &operator=(const SigpipeBlock &) = delete;
  void brokenPipe() { sawBrokenPipe_ = true; }

 private:
  sigset_t pipeOnly_;
  sigset_t previous_;
  bool wasPending_ = false;
  bool active_ = false;
  bool sawBrokenPipe_ = false;
};

}  // namespace

extern "C" {

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  // Only synchronous writes at the current position exist here, and then
  // the count must be reported.
  if (overlapped != nullptr || bytesWritten == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int fd = descriptorOf(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (bytesToWrite == 0) return TRUE;
  if (buffer == nullptr) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const auto *p = static_cast<const unsigned char *>(buffer);
  DWORD done = 0;
  SigpipeBlock sigpipe;
  while (done < bytesToWrite) {
    ssize_t n = ::write(fd, p + done, bytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (error == EPIPE) sigpipe.brokenPipe();
      *bytesWritten = done;
      SetLastError(errorFromErrno(error));
      return FALSE;
    }
    if (n == 0) {  // no progress and no error: the device takes no more
      *bytesWritten = done;
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  *bytesWritten = done;
  return TRUE;
}

BOOL SetEndOfFile(HANDLE file) {
  const int fd = descriptorOf(file);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const off_t position = ::lseek(fd, 0, SEEK_CUR);
  if (position < 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  int rc;
  do {
    rc = ::ftruncate(fd, position);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
