// QM_Import never reads past the caller's text: every text below ends right
// before a page that cannot be read, so one byte too many would fault.  Text
// that reaches that page before its terminator is bad input (1).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "support/guarded_memory.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#endif

namespace cssfilter::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ansi(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The byte-order mark, `text` as units of the given order, then the
// terminator when asked for.
Bytes utf16(const std::string& text, bool bigEndian, bool terminated) {
  Bytes bytes;
  auto put = [&](std::uint16_t unit) {
    bytes.push_back(static_cast<std::uint8_t>(bigEndian ? unit >> 8 : unit));
    bytes.push_back(static_cast<std::uint8_t>(bigEndian ? unit : unit >> 8));
  };
  put(0xFEFF);
  for (unsigned char c : text) put(c);
  if (terminated) put(0);
  return bytes;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(ImportGuardedInput, TextEndingAtUnreadableMemory) {
  const std::string css = "p { color: red }";
  const Bytes zero{0};
  struct Case {
    const char* what;
    Bytes bytes;
    std::size_t slack;  // readable bytes after the text
    int status;
  };
  const Case cases[] = {
      {"ANSI, terminated", ansi(css) + zero, 0, 0},
      {"ANSI, no terminator", ansi(css), 0, 1},
      {"ANSI, empty at the last readable byte", zero, 0, 1},
      {"ANSI, one letter and no terminator", ansi("p"), 0, 1},
      {"UTF-16 LE, terminated", utf16(css, false, true), 0, 0},
      {"UTF-16 LE, no terminator", utf16(css, false, false), 0, 1},
      {"UTF-16 BE, terminated", utf16(css, true, true), 0, 0},
      {"UTF-16 BE, no terminator", utf16(css, true, false), 0, 1},
      {"UTF-16 LE, odd address, terminated", utf16(css, false, true), 1, 0},
      {"UTF-16 BE, odd address, terminated", utf16(css, true, true), 1, 0},
      // The last unit's second byte is the first unreadable one.
      {"UTF-16 LE, odd address, no terminator", utf16(css, false, false) + ansi("p"), 0, 1},
      {"UTF-16 BE, odd address, no terminator", utf16(css, true, false) + zero, 0, 1},
      {"UTF-16 LE, a zero byte but no zero unit", utf16(css, false, false) + zero, 0, 1},
      {"the mark alone", utf16("", false, false), 0, 1},
      {"the mark and the terminator", utf16("", false, true), 0, 9},
      {"FF FE 70 00", Bytes{0xFF, 0xFE, 0x70, 0x00}, 0, 1},
      {"FE FF 00 70", Bytes{0xFE, 0xFF, 0x00, 0x70}, 0, 1},
      {"FF FE 70 00 at an odd address", Bytes{0xFF, 0xFE, 0x70, 0x00, 0x70}, 0, 1},
      // ANSI text beginning with the letters \xFF\xFE is taken for UTF-16;
      // its single zero byte does not end it as UTF-16.
      {"ANSI \\xFF\\xFE{}", ansi("\xFF\xFE{}") + zero, 0, 1},
      {"ANSI \\xFF\\xFE alone", ansi("\xFF\xFE") + zero, 0, 1},
      {"ANSI \\xFF\\xFEp{}", ansi("\xFF\xFEp{}") + zero, 0, 1},
  };
  GuardedBytes memory(4096);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const void* text = memory.place(c.bytes.data(), c.bytes.size(), c.slack);
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A));
    const int status = QM_Import(nullptr, nullptr, text, &handle, nullptr, nullptr);
    EXPECT_EQ(status, c.status);
    if (status == 0) {
      EXPECT_GE(GlobalSize(handle), 16u + 274u);
      GlobalFree(handle);
    } else {
      EXPECT_EQ(handle, reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(0x5A5A)));
    }
  }
}

// Long text runs across many pages before it reaches the unreadable one.
TEST(ImportGuardedInput, LongTextAcrossPages) {
  std::string css;
  while (css.size() < 20000) css += "p.x" + std::to_string(css.size()) + " { color: red }\n";
  GuardedBytes memory(2 * css.size() + 8);
  for (bool bigEndian : {false, true}) {
    for (bool terminated : {false, true}) {
      for (std::size_t slack : {0, 1}) {
        SCOPED_TRACE(std::string(bigEndian ? "BE" : "LE") + (terminated ? ", terminated" : ", no terminator") +
                     (slack ? ", odd address" : ""));
        const Bytes bytes = utf16(css, bigEndian, terminated);
        HGLOBAL handle = nullptr;
        const int status =
            QM_Import(nullptr, nullptr, memory.place(bytes.data(), bytes.size(), slack), &handle, nullptr, nullptr);
        EXPECT_EQ(status, terminated ? 0 : 1);
        if (status == 0) GlobalFree(handle);
      }
    }
  }
}

#if !defined(_WIN32)
// A host may hand over text in a mapped file.  Where the mapping runs past
// the end of its file, the pages after the file's last one fault (SIGBUS)
// although the mapping is readable: text that reaches there before its
// terminator is bad input, and nothing faults.
TEST(ImportGuardedInput, TextInAFileMappingPastTheFileEnd) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::string css = "p { color: red }";
  const Bytes zero{0};
  struct Case {
    const char* what;
    Bytes bytes;
    bool atFileEnd;  // placed so that it ends with the file, else in the page after it
    int status;
  };
  const Case cases[] = {
      {"ANSI, terminated", ansi(css) + zero, true, 0},
      {"ANSI, no terminator", ansi(css), true, 1},
      {"UTF-16 LE, terminated", utf16(css, false, true), true, 0},
      {"UTF-16 LE, no terminator", utf16(css, false, false), true, 1},
      {"UTF-16 BE, no terminator", utf16(css, true, false), true, 1},
      {"UTF-16 LE, odd address, no terminator", utf16(css, false, false) + ansi("p"), true, 1},
      {"beyond the file's end", ansi(css) + zero, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char path[] = "/tmp/cssfilter-mapped-text-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    std::string contents(3 * page, 'x');
    std::memcpy(contents.data() + 3 * page - c.bytes.size(), c.bytes.data(), c.bytes.size());
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    // Three pages of file, mapped as six.
    void* mapped = mmap(nullptr, 6 * page, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    const char* text = static_cast<const char*>(mapped) + (c.atFileEnd ? 3 * page - c.bytes.size() : 4 * page);
    HGLOBAL handle = nullptr;
    const int status = QM_Import(nullptr, nullptr, text, &handle, nullptr, nullptr);
    EXPECT_EQ(status, c.status);
    if (status == 0) GlobalFree(handle);
    munmap(mapped, 6 * page);
  }
}
#endif

}  // namespace
}  // namespace cssfilter::testing
