#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test suite of cssfilter:
#   1. native build and tests (library, CLI, end-to-end and unit tests);
#   2. the same under AddressSanitizer and UndefinedBehaviorSanitizer, and the
#      end-to-end tests (concurrent conversions among them) under ThreadSanitizer;
#   3. cssfilter.dll cross-built with mingw-w64, its exports checked, and the
#      end-to-end tests run under Wine against it;
#   4. the fuzzers (clang, libFuzzer) replayed on their corpora and run for
#      CSSFILTER_FUZZ_SECONDS each (default 60), all at once
#      (tools/fuzz-long.sh).
# Missing Debian packages are installed (tools/setup.sh: as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's packages (tools/setup.sh) and those of the other stages.
bash tools/setup.sh googletest libbenchmark-dev clang libclang-rt-14-dev mingw-w64 wine wine64

fuzz_seconds="${CSSFILTER_FUZZ_SECONDS:-60}"

echo "== native build and tests"
cmake --workflow --preset linux

echo "== sanitizer build and tests (ASan + UBSan)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  cmake --workflow --preset linux-asan

echo "== end-to-end tests under ThreadSanitizer"
cmake --preset linux-tsan
cmake --build --preset linux-tsan
ctest --preset linux-tsan

echo "== Windows DLL (mingw-w64) and end-to-end tests under Wine"
cmake --preset windows
cmake --build --preset windows
exports=$(x86_64-w64-mingw32-objdump -p build/windows/bin/cssfilter.dll |
          awk '/\[Ordinal\/Name Pointer\] Table/{t=1;next} t&&/\[/{print $NF} t&&!/\[/{t=0}' | sort | tr '\n' ' ')
echo "cssfilter.dll exports: $exports"
[ "$exports" = "GetFilterInfo QM_Export QM_Import " ] || { echo "unexpected DLL exports"; exit 1; }
if x86_64-w64-mingw32-objdump -p build/windows/bin/cssfilter.dll | grep -iE 'DLL Name: (libstdc|libgcc|libwinpthread)'; then
  echo "cssfilter.dll must not depend on the compiler's runtime DLLs"; exit 1
fi
ctest --preset windows

echo "== fuzzers"
# Every target at once, each from its committed corpus (replayed first) for
# CSSFILTER_FUZZ_SECONDS, under ASan and UBSan; any finding fails the stage.
tools/fuzz-long.sh "$fuzz_seconds"

echo "== all test suites passed"
