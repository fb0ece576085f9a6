/*
 * Checks WriteFile and SetEndOfFile on POSIX descriptors passed as handles. Temporary files show
 * where a cut and the following write land, while pipes and invalid handles bring out the failures
 * and the error codes. A second thread drains the pipe for the large write.
 */
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/win32.h"

namespace {

// Widening through intptr_t keeps the sign, so -1 would become INVALID_HANDLE_VALUE.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(fd)); }

// Stops at end of file or on an error. On a pipe it blocks until the write end is closed.
std::string readAll(int fd) {
  std::string s;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) s.append(chunk, static_cast<std::size_t>(n));
  return s;
}

TEST(Win32Files, TruncateAtCurrentPositionThenWrite) {
  char path[] = "/tmp/cssfilter-files-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // The open descriptor keeps the unlinked file alive, so no name is left behind if an assertion
  // ends the test early.
  unlink(path);
  ASSERT_EQ(write(fd, "hello world", 11), 11);
  ASSERT_EQ(lseek(fd, 5, SEEK_SET), 5);

  ASSERT_TRUE(SetEndOfFile(handleOf(fd)));
  // Besides measuring the file, this puts the position at 5, where the next write appends.
  EXPECT_EQ(lseek(fd, 0, SEEK_END), 5);
  DWORD written = 99;
  ASSERT_TRUE(WriteFile(handleOf(fd), " there", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  EXPECT_EQ(readAll(fd), "hello there");
  close(fd);
}

TEST(Win32Files, FailuresAreReported) {
  DWORD written = 99;
  EXPECT_FALSE(WriteFile(INVALID_HANDLE_VALUE, "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(SetEndOfFile(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(SetEndOfFile(nullptr));

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(SetEndOfFile(handleOf(fds[1])));  // a pipe has no end to cut
  // Writing to a pipe without reader fails instead of raising SIGPIPE.
  close(fds[0]);
  EXPECT_FALSE(WriteFile(handleOf(fds[1]), "x", 1, &written, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  close(fds[1]);
  EXPECT_FALSE(WriteFile(handleOf(fds[1]), "x", 1, &written, nullptr));  // closed descriptor
}

TEST(Win32Files, LargeWriteToPipeArrivesWhole) {
  // A pipe takes a large write in pieces; WriteFile delivers all of it.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string received;
  // The reader must already be running: 1 MiB exceeds a pipe's default capacity, so the write
  // would otherwise block.
  std::thread reader([&] { received = readAll(fds[0]); });
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(handleOf(fds[1]), data.data(), static_cast<DWORD>(data.size()), &written,
                        nullptr));
  // Gives the reader its end of file; joining first would hang.
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_EQ(written, data.size());
  EXPECT_TRUE(received == data);
}

}  // namespace
