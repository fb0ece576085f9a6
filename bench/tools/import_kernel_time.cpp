// The share of an import's time spent in the kernel (system calls and page
// faults), from the thread's own CPU accounting:
//  - the first call of a process, averaged over fresh child processes
//    (each imports once; its memory is the program's, not yet the filter's);
//  - later calls, over many calls in one process.
//
//   import_kernel_time [--processes N] [--calls N] [FILE]
//
// Without FILE, the sheets of the corpus in name order are joined until
// they make 1 MB.  The kernel splits a thread's time into user and system
// time by sampling, so one call is too short to measure alone: the figures
// are sums over many calls.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_sheets.h"
#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

namespace {

struct Times {
  double wall = 0;
  double user = 0;
  double system = 0;
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; }

// Imports `css` `calls` times and returns the time they took.
Times measure(const std::string& css, long calls) {
  rusage before{};
  rusage after{};
  getrusage(RUSAGE_THREAD, &before);
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) {
    HGLOBAL block = nullptr;
    if (QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr) != 0) {
      std::fprintf(stderr, "import_kernel_time: import failed\n");
      std::exit(1);
    }
    GlobalFree(block);
  }
  const auto end = std::chrono::steady_clock::now();
  getrusage(RUSAGE_THREAD, &after);
  return Times{std::chrono::duration<double>(end - start).count(),
               seconds(after.ru_utime) - seconds(before.ru_utime),
               seconds(after.ru_stime) - seconds(before.ru_stime)};
}

void print(const char* what, const Times& t, long calls) {
  const double n = static_cast<double>(calls);
  std::printf("%s: wall %.3f ms, user %.3f ms, kernel %.3f ms per call: kernel %.1f %% of CPU time\n", what,
              t.wall / n * 1e3, t.user / n * 1e3, t.system / n * 1e3,
              100.0 * t.system / (t.user + t.system));
}

}  // namespace

int main(int argc, char** argv) {
  long processes = 100;
  long calls = 300;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    if (std::strcmp(argv[i], "--processes") == 0) {
      processes = std::max(1L, std::strtol(argv[i + 1], nullptr, 10));
    } else if (std::strcmp(argv[i], "--calls") == 0) {
      calls = std::max(1L, std::strtol(argv[i + 1], nullptr, 10));
    } else {
      break;
    }
  }
  std::string css;
  std::string names;
  if (i < argc) {
    css = cssfilter::bench::readFile(argv[i]);
    names = argv[i];
  } else {
    for (const auto& path : cssfilter::bench::corpusFiles()) {
      if (css.size() >= 1000000) break;
      css += cssfilter::bench::readFile(path);
      names += (names.empty() ? "" : " + ") + path.filename().string();
    }
  }
  if (css.empty()) {
    std::fprintf(stderr, "usage: import_kernel_time [--processes N] [--calls N] [FILE]\n");
    return 2;
  }
  std::printf("sheet: %s (%zu bytes)\n", names.c_str(), css.size());
  std::fflush(stdout);

  // Each child sends the times of its one call through the pipe.
  int channel[2];
  if (pipe(channel) != 0) return 1;
  Times first;
  for (long p = 0; p < processes; ++p) {
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
      const Times t = measure(css, 1);
      const ssize_t written = write(channel[1], &t, sizeof t);
      _exit(written == sizeof t ? 0 : 1);
    }
    Times t;
    if (read(channel[0], &t, sizeof t) != sizeof t) return 1;
    int status = 0;
    waitpid(child, &status, 0);
    first.wall += t.wall;
    first.user += t.user;
    first.system += t.system;
  }
  print(("first call of a process (" + std::to_string(processes) + " processes)").c_str(), first, processes);

  measure(css, 1);  // the process's first call, left out
  print(("later calls (" + std::to_string(calls) + " in one process)").c_str(), measure(css, calls), calls);
  return 0;
}
