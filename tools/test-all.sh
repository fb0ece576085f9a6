#!/usr/bin/env bash
# Sets up a fresh Debian machine and runs every test suite of cssfilter:
#   1. native build and tests (library, CLI, end-to-end and unit tests, the
#      preview pages in headless Chromium, whose figures are printed after);
#   2. the same under AddressSanitizer and UndefinedBehaviorSanitizer, and the
#      end-to-end tests (concurrent conversions among them) under ThreadSanitizer;
#   3. cssfilter.dll cross-built with mingw-w64 (without a warning), the
#      end-to-end tests run under Wine against it, and its zip checked
#      (exports, symbols, both import libraries, a program linked through
#      each and run under Wine);
#   4. the Debian packages made, installed with dpkg -i, built against and
#      removed again; the API documentation built (Doxygen, without a warning);
#   5. the Python module installed into a virtual environment with
#      `pip install --no-build-isolation .`, and its tests (pytest) run against
#      that install (the native stage runs them against the build tree);
#   6. the fuzzers (clang, libFuzzer) replayed on their corpora and run for
#      CSSFILTER_FUZZ_SECONDS each (default 60), all at once
#      (tools/fuzz-long.sh).
# Missing Debian packages are installed (tools/setup.sh: as root, or through sudo).
set -euo pipefail
cd "$(dirname "$0")/.."

# The build's packages (tools/setup.sh) and those of the other stages.
bash tools/setup.sh googletest libbenchmark-dev clang libclang-rt-14-dev mingw-w64 wine wine64 \
  llvm unzip dpkg-dev file doxygen python3-dev python3-pybind11 python3-pytest python3-venv python3-setuptools \
  zsh fish bash-completion man-db chromium fonts-dejavu-core

fuzz_seconds="${CSSFILTER_FUZZ_SECONDS:-60}"

# The tests a stage skipped, by name and with the reason each gave (CTest's
# summary names them without one).
skipped() { python3 tools/skipped_tests.py "build/$1"; }

echo "== native build and tests"
cmake --workflow --preset linux
skipped linux
echo "== preview pages in headless Chromium: the share of specimens whose halves are identical"
[ -f build/linux/tests/browser/preview-fidelity.txt ] ||
  { echo "the browser test (browser.preview_pages) did not run: see its output above"; exit 1; }
cat build/linux/tests/browser/preview-fidelity.txt

echo "== sanitizer build and tests (ASan + UBSan)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  cmake --workflow --preset linux-asan
skipped linux-asan

echo "== end-to-end tests under ThreadSanitizer"
cmake --preset linux-tsan
cmake --build --preset linux-tsan
ctest --preset linux-tsan
skipped linux-tsan

echo "== Windows DLL (mingw-w64), end-to-end tests under Wine, the zip"
cmake --preset windows
# The mingw build has no warnings; a new one fails the stage.
cmake --build --preset windows 2>&1 | tee build/windows-build.log
if grep -E 'warning:' build/windows-build.log; then
  echo "the mingw build gave warnings"; exit 1
fi
ctest --preset windows
skipped windows

echo "== Debian packages (dpkg -i) and the API documentation"
cmake --preset linux-package
cmake --build --preset linux-package
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/linux-package/CMakeCache.txt)
bash tests/package/package_test.sh deb build/linux-package build/linux-package/package-test "$version" cc
cmake --build --preset linux --target docs

echo "== Python module: pip install --no-build-isolation, tests against the install"
# Debian's Python, whose packages hold pybind11 and pytest; nothing is fetched.
venv=build/python-venv
rm -rf "$venv"
/usr/bin/python3 -m venv --system-site-packages "$venv"
"$venv/bin/pip" install --quiet --no-build-isolation --no-index .
"$venv/bin/python" -c 'import sys, cssfilter; assert cssfilter.__file__.startswith(sys.prefix), cssfilter.__file__'
# From outside the tree, so that the installed package is the one imported.
(cd build && CSSFILTER_TOOL="$PWD/linux/cli/cssfilter" CSSFILTER_VERSION="$version" \
   CSSFILTER_EXAMPLES_DIR="$PWD/../examples" PYTHONDONTWRITEBYTECODE=1 \
   "$PWD/python-venv/bin/python" -m pytest -q -p no:cacheprovider ../python/tests)

echo "== fuzzers"
# Every target at once, each from its committed corpus (replayed first) for
# CSSFILTER_FUZZ_SECONDS, under ASan and UBSan; any finding fails the stage.
tools/fuzz-long.sh "$fuzz_seconds"

echo "== all test suites passed"
