// The import side of bench/compare.sh and bench/wine-vs-native.sh: imports
// each file given on the command line through QM_Import, and prints one
// line per file in the peer's format: path, bytes, seconds of one call (the
// import and freeing its block; the median of N samples, each the mean over
// calls repeated for at least --min-time seconds), records, and the block
// size.  Built for Linux and, with the windows-bench preset, for Windows,
// where it loads cssfilter.dll as a host does.
//
//   import_files [--samples N] [--min-time SECONDS] FILE...
#include <cstdint>
#include <cstdio>
#include <string>

#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"
#include "sampling.h"

namespace {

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
  const cssfilter::bench::SampleOptions options = cssfilter::bench::sampleOptions(argc, argv);
  if (options.firstFile >= argc) {
    std::fprintf(stderr, "usage: import_files [--samples N] [--min-time SECONDS] FILE...\n");
    return 2;
  }
  for (int i = options.firstFile; i < argc; ++i) {
    const std::string css = cssfilter::bench::readWholeFile("import_files", argv[i]);
    Result result;
    const double seconds = cssfilter::bench::medianSeconds(options, [&] { return importOnce(css, result); });
    if (seconds < 0) {
      std::fprintf(stderr, "import_files: %s: import failed\n", argv[i]);
      return 1;
    }
    std::printf("%s\t%zu\t%.9f\t%u\t%zu\n", argv[i], css.size(), seconds, result.records, result.blockSize);
  }
  return 0;
}
