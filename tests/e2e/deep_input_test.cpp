// Deep and huge inputs on a thread with a 1 MiB stack: nesting that a
// recursive scanner would follow down, runs of one bracket, megabyte-long
// selectors and values, and a comment or string that never ends.  Each
// import must finish with a status (no crash, no stack overflow); the time
// each takes is printed, not judged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace cssfilter::testing {
namespace {

constexpr std::size_t kStackBytes = std::size_t{1} << 20;
constexpr std::size_t kMiB = std::size_t{1} << 20;

// Runs `work` on a new thread whose stack is 1 MiB and waits for it.
void onSmallStack(const std::function<void()>& work) {
#if defined(_WIN32)
  auto entry = [](LPVOID p) -> DWORD {
    (*static_cast<const std::function<void()>*>(p))();
    return 0;
  };
  HANDLE thread = CreateThread(nullptr, kStackBytes, entry, const_cast<std::function<void()>*>(&work),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  ASSERT_NE(thread, nullptr);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
#else
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kStackBytes), 0);
  pthread_t thread;
  auto entry = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&work)), 0);
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
#endif
}

std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(ImportDeepInput, FinishesOnAOneMebibyteStack) {
  struct Case {
    const char* what;
    std::string css;
  };
  const Case cases[] = {
      {"2 MiB of {", repeat("{", 2 * kMiB)},
      {"2 MiB of (", "p { color: " + repeat("(", 2 * kMiB)},
      {"2 MiB of [", repeat("[", 2 * kMiB) + " { color: red }"},
      {"2 MiB of }", repeat("}", 2 * kMiB) + " p { color: red }"},
      {"100,000 nested at-rules",
       repeat("@media print { ", 100000) + "p { color: red }" + repeat(" }", 100000)},
      {"100,000 nested blocks", "p " + repeat("{ ", 100000) + repeat("} ", 100000)},
      {"1 MiB selector", "p." + std::string(kMiB, 'a') + " { color: red }"},
      {"1 MiB selector group", repeat("h1, ", kMiB / 4) + "h2 { color: red }"},
      {"1 MiB value", "p { font-family: " + std::string(kMiB, 'a') + " }"},
      {"1 MiB of declarations", "p { " + repeat("color: red; ", kMiB / 12) + "}"},
      {"unterminated comment", "p { color: red } /* " + std::string(kMiB, 'x')},
      {"unterminated string", "p { font-family: 'Arial" + std::string(kMiB, 'x')},
      {"unterminated block", "p { color: red; " + std::string(kMiB, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int status = -1;
    HGLOBAL handle = nullptr;
    const auto start = std::chrono::steady_clock::now();
    onSmallStack([&] { status = QM_Import(nullptr, nullptr, c.css.c_str(), &handle, nullptr, nullptr); });
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-26s status %d, %8.1f ms\n", c.what, status, ms);
    EXPECT_TRUE(status == 0 || status == 1 || status == 9) << status;
    if (status == 0) {
      EXPECT_GE(GlobalSize(handle), 16u);
      GlobalFree(handle);
    }
  }
}

}  // namespace
}  // namespace cssfilter::testing
