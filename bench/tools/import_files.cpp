// The import side of bench/compare.sh: imports each file given on the
// command line through QM_Import, `--repeat N` times, and prints one line per
// file in the peer's format: path, bytes, best seconds of one call (the
// import and freeing its block), records, and the block size.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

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

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long repeat = 1;
  if (argc > 2 && std::strcmp(argv[1], "--repeat") == 0) {
    repeat = std::max(1L, std::strtol(argv[2], nullptr, 10));
    first = 3;
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: import_files [--repeat N] FILE...\n");
    return 2;
  }
  for (int i = first; i < argc; ++i) {
    const std::string css = readFile(argv[i]);
    double best = std::numeric_limits<double>::infinity();
    std::uint32_t records = 0;
    std::size_t blockSize = 0;
    for (long run = 0; run < repeat; ++run) {
      HGLOBAL block = nullptr;
      const auto start = std::chrono::steady_clock::now();
      const int status = QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr);
      if (status != 0) {
        std::fprintf(stderr, "import_files: %s: import failed (%d)\n", argv[i], status);
        return 1;
      }
      // The record count, read as the host would: the block stays in use
      // until it is freed.
      const auto* bytes = static_cast<const unsigned char*>(GlobalLock(block));
      blockSize = GlobalSize(block);
      records = blockSize >= 16 ? readU32(bytes + 12) : 0;
      GlobalUnlock(block);
      GlobalFree(block);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("%s\t%zu\t%.6f\t%u\t%zu\n", argv[i], css.size(), best, records, blockSize);
  }
  return 0;
}
