// What the measuring programs of bench/tools share: reading a file whole,
// their options (--samples N, --min-time SECONDS) and the figure they print,
// the median of N samples, each the mean time of calls repeated for at
// least the minimum time.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cssfilter::bench {

// The whole file; exits with a message naming `program` when it cannot be
// opened.
inline std::string readWholeFile(const char* program, const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: %s: cannot open\n", program, path);
    std::exit(1);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct SampleOptions {
  long samples = 5;
  double minTime = 0.05;
  int firstFile = 1;  // the index of the first FILE argument
};

// Reads the leading --samples and --min-time options.
inline SampleOptions sampleOptions(int argc, char** argv) {
  SampleOptions options;
  int& i = options.firstFile;
  while (i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0) {
    if (std::strcmp(argv[i], "--samples") == 0) {
      options.samples = std::max(1L, std::strtol(argv[i + 1], nullptr, 10));
    } else if (std::strcmp(argv[i], "--min-time") == 0) {
      options.minTime = std::strtod(argv[i + 1], nullptr);
    } else {
      break;
    }
    i += 2;
  }
  return options;
}

// The median over the samples of the seconds one call of `call` takes;
// `call` returns false to stop (a failure), and then so does this (-1).
template <class Call>
double medianSeconds(const SampleOptions& options, Call&& call) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (long sample = 0; sample < options.samples; ++sample) {
    const auto start = Clock::now();
    long calls = 0;
    double elapsed = 0;
    do {
      if (!call()) return -1;
      ++calls;
      elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < options.minTime);
    times.push_back(elapsed / static_cast<double>(calls));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace cssfilter::bench
