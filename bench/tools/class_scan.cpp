// The floor of bench/compare.sh: a scan that looks at every byte once,
// branching on each through a 256-entry class table and counting the
// structural characters of CSS ({ } ; : " ' and the /* of a comment).  Any
// scanner that examines each byte costs at least this.  Prints the lines of
// import_files (path, bytes, seconds of one scan as the median of N samples,
// the number of braces, the number of other counted characters).
//
//   class_scan [--samples N] [--min-time SECONDS] FILE...
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum Class : unsigned char { Other, OpenBrace, CloseBrace, Semicolon, Colon, DoubleQuote, SingleQuote, Slash, kClasses };

constexpr std::array<unsigned char, 256> kClassOf = [] {
  std::array<unsigned char, 256> table{};
  table['{'] = OpenBrace;
  table['}'] = CloseBrace;
  table[';'] = Semicolon;
  table[':'] = Colon;
  table['"'] = DoubleQuote;
  table['\''] = SingleQuote;
  table['/'] = Slash;
  return table;
}();

// Counts per class; `text` ends with a NUL, so text[i + 1] is always there.
__attribute__((noinline)) std::array<std::size_t, kClasses> scan(const char* text, std::size_t n) {
  std::array<std::size_t, kClasses> counts{};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = kClassOf[bytes[i]];
    if (c != Other) {
      if (c != Slash) {
        ++counts[c];
      } else if (bytes[i + 1] == '*') {
        ++counts[Slash];
      }
    }
  }
  return counts;
}

std::string readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "class_scan: %s: cannot open\n", path);
    std::exit(1);
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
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
    std::fprintf(stderr, "usage: class_scan [--samples N] [--min-time SECONDS] FILE...\n");
    return 2;
  }
  using Clock = std::chrono::steady_clock;
  for (int i = first; i < argc; ++i) {
    const std::string css = readFile(argv[i]);
    std::array<std::size_t, kClasses> counts{};
    std::vector<double> times;
    for (long sample = 0; sample < samples; ++sample) {
      const auto start = Clock::now();
      long calls = 0;
      double elapsed = 0;
      do {
        counts = scan(css.c_str(), css.size());
        asm volatile("" : : "r"(counts.data()) : "memory");
        ++calls;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < minTime);
      times.push_back(elapsed / static_cast<double>(calls));
    }
    std::sort(times.begin(), times.end());
    std::size_t others = 0;
    for (int c = Semicolon; c < kClasses; ++c) others += counts[c];
    std::printf("%s\t%zu\t%.9f\t%zu\t%zu\n", argv[i], css.size(), times[times.size() / 2],
                counts[OpenBrace] + counts[CloseBrace], others);
  }
  return 0;
}
