// The floor of bench/compare.sh: a scan that looks at every byte once,
// branching on each through a 256-entry class table and counting the
// structural characters of CSS ({ } ; : " ' and the /* of a comment).  Any
// scanner that examines each byte costs at least this.  Prints the lines of
// import_files (path, bytes, seconds of one scan as the median of N samples,
// the number of braces, the number of other counted characters).
//
//   class_scan [--samples N] [--min-time SECONDS] FILE...
#include <array>
#include <cstddef>
#include <cstdio>
#include <string>

#include "sampling.h"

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

}  // namespace

int main(int argc, char** argv) {
  const cssfilter::bench::SampleOptions options = cssfilter::bench::sampleOptions(argc, argv);
  if (options.firstFile >= argc) {
    std::fprintf(stderr, "usage: class_scan [--samples N] [--min-time SECONDS] FILE...\n");
    return 2;
  }
  for (int i = options.firstFile; i < argc; ++i) {
    const std::string css = cssfilter::bench::readWholeFile("class_scan", argv[i]);
    std::array<std::size_t, kClasses> counts{};
    const double seconds = cssfilter::bench::medianSeconds(options, [&] {
      counts = scan(css.c_str(), css.size());
      asm volatile("" : : "r"(counts.data()) : "memory");
      return true;
    });
    std::size_t others = 0;
    for (int c = Semicolon; c < kClasses; ++c) others += counts[c];
    std::printf("%s\t%zu\t%.9f\t%zu\t%zu\n", argv[i], css.size(), seconds,
                counts[OpenBrace] + counts[CloseBrace], others);
  }
  return 0;
}
