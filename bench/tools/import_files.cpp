// The import side of bench/compare.sh and bench/wine-vs-native.sh: imports
// each file given on the command line through QM_Import, and prints one
// line per file in the peer's format: path, bytes, seconds of one call (the
// import and freeing its block; the median of N samples, each the mean over
// calls repeated for at least --min-time seconds), records, and the block
// size.  Built for Linux and, with the windows-bench preset, for Windows,
// where it loads cssfilter.dll as a host does.
//
//   import_files [--samples N] [--min-time SECONDS] FILE...
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

namespace {

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "import_files: %s: cannot open\n", path);
    std::exit(1);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::uint32_t readU32(const unsigned char* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

struct Result {
  std::uint32_t records = 0;
  std::size_t blockSize = 0;
};

// One call as a host makes it: import, read the record count, free.
bool importOnce(const std::string& css, Result& result) {
  HGLOBAL block = nullptr;
  if (QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr) != 0) return false;
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
  result.blockSize = GlobalSize(block);
  result.records = result.blockSize >= 16 ? readU32(bytes + 12) : 0;
  GlobalUnlock(block);
  GlobalFree(block);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long samples = 5;
  double minTime = 0.05;
  while (first + 1 < argc && std::strncmp(argv[first], "--", 2) == 0) {
    if (std::strcmp(argv[first], "--samples") == 0) {
      samples = std::max(1L, std::strtol(argv[first + 1], nullptr, 10));
    } else if (std::strcmp(argv[first], "--min-time") == 0) {
      minTime = std::strtod(argv[first + 1], nullptr);
    } else {
      break;
    }
    first += 2;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: import_files [--samples N] [--min-time SECONDS] FILE...\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  for (int i = first; i < argc; ++i) {
    const std::string css = readFile(argv[i]);
    Result result;
    std::vector<double> times;
    for (long sample = 0; sample < samples; ++sample) {
      const auto start = Clock::now();
      long calls = 0;
      double elapsed = 0;
      do {
        if (!importOnce(css, result)) {
          std::fprintf(stderr, "import_files: %s: import failed\n", argv[i]);
          return 1;
        }
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < minTime);
      times.push_back(elapsed / static_cast<double>(calls));
    }
    std::sort(times.begin(), times.end());
    std::printf("%s\t%zu\t%.9f\t%u\t%zu\n", argv[i], css.size(), times[times.size() / 2], result.records,
                result.blockSize);
  }
  return 0;
}
