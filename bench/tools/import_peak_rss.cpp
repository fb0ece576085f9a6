// Peak resident memory of one QM_Import of a large sheet, against what the
// call must hold anyway: the input text and the result block.
//
//   import_peak_rss framework [MB] [SHEET]  SHEET (default: the largest sheet
//                                           of the corpus) repeated to MB
//                                           megabytes (default 100)
//   import_peak_rss distinct [MB]           rules of distinct selectors to MB
//   import_peak_rss file SHEET              SHEET as it is
//
// The high-water mark of the process is reset just before the call
// (/proc/self/clear_refs), so the peak is that of the call itself (with
// what was resident before it, the input among it).  Prints the input and
// block sizes, the resident size before the call, the peak, and
// peak / (input + block).
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_sheets.h"
#include "cssfilter/cssfilter.h"
#include "cssfilter/host_memory.h"

namespace {

double megabytes(double bytes) { return bytes / 1e6; }

// Resident bytes now (VmRSS) or at most so far (VmHWM).
double statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0) return std::strtod(line.c_str() + length + 1, nullptr) * 1024.0;
  return 0;
}

std::string largestCorpusSheet() {
  std::string best;
  std::uintmax_t bestSize = 0;
  for (const auto& path : cssfilter::bench::corpusFiles())
    if (const auto size = std::filesystem::file_size(path); size > bestSize) {
      bestSize = size;
      best = path.string();
    }
  return best;
}

int usage() {
  std::fprintf(stderr, "usage: import_peak_rss framework [MB] [SHEET] | distinct [MB] | file SHEET\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string shape = argv[1];
  const double targetMb = argc > 2 && shape != "file" ? std::strtod(argv[2], nullptr) : 100.0;
  const auto target = static_cast<std::size_t>(targetMb * 1e6);
  std::string css;
  if (shape == "framework") {
    const std::string path = argc > 3 ? argv[3] : largestCorpusSheet();
    if (path.empty()) return usage();
    const std::string sheet = cssfilter::bench::readFile(path);
    if (sheet.empty()) return usage();
    css.reserve(target + sheet.size() + 1);
    while (css.size() < target) css += sheet;
    std::printf("shape: %s repeated %zu times\n", path.c_str(), css.size() / sheet.size());
  } else if (shape == "distinct") {
    css.reserve(target + 128);
    std::size_t selectors = 0;
    while (css.size() < target) cssfilter::bench::appendRule(css, selectors++);
    std::printf("shape: %zu distinct selectors\n", selectors);
  } else if (shape == "file" && argc > 2) {
    css = cssfilter::bench::readFile(argv[2]);
    std::printf("shape: %s\n", argv[2]);
  } else {
    return usage();
  }

  // Writing 5 resets the peak to what is resident now.
  if (std::FILE* clear = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", clear);
    std::fclose(clear);
  } else {
    std::fprintf(stderr, "import_peak_rss: cannot reset the peak (/proc/self/clear_refs)\n");
    return 1;
  }
  const double before = statusBytes("VmRSS:");
  HGLOBAL block = nullptr;
  const int status = QM_Import(nullptr, nullptr, css.c_str(), &block, nullptr, nullptr);
  if (status != 0) {
    std::fprintf(stderr, "import_peak_rss: import failed (%d)\n", status);
    return 1;
  }
  const double blockBytes = static_cast<double>(GlobalSize(block));
  const double peak = statusBytes("VmHWM:");
  GlobalFree(block);
  const double input = static_cast<double>(css.size());
  std::printf("input: %.1f MB\nresult block: %.1f MB\nresident before the call: %.1f MB\n", megabytes(input),
              megabytes(blockBytes), megabytes(before));
  std::printf("peak RSS: %.1f MB\npeak / (input + block): %.2f\n", megabytes(peak), peak / (input + blockBytes));
  return 0;
}
