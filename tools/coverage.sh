#!/usr/bin/env bash
# Line and branch coverage of the library and the tool by the whole test
# suite, per folder (gcc --coverage, gcovr).
#
#   tools/coverage.sh [BUILD_DIR]      (default build/coverage)
#
# Configures a Debug build with coverage instrumentation in BUILD_DIR (Ninja),
# builds it, runs every test once and prints, per folder of src/ and for cli/,
# the lines and branches the tests reach.  Headers count with the folder they
# are in; branches that only exceptions take and branches gcc proves
# unreachable are left out (--exclude-throw-branches,
# --exclude-unreachable-branches).  Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/coverage}
jobs=${CSSFILTER_JOBS:-6}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="--coverage -fprofile-update=atomic -O0" -DCMAKE_CXX_FLAGS="--coverage -fprofile-update=atomic -O0" \
  -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null
ninja -C "$build" -j "$jobs" >/dev/null
find "$build" -name '*.gcda' -delete
ctest --test-dir "$build" -j "$jobs" >"$build/ctest.log" 2>&1 || { tail -20 "$build/ctest.log"; exit 1; }

# The platform files compiled a second time for the shipped library (without
# the test controls) are left out: their functions stand at other lines than
# in the test build, which gcovr 5 cannot merge, and the tests run the test
# build.
gcovr -r . --object-directory "$build" -f 'src/' -f 'cli/' -e '.*/vocabulary_ids\.h' \
  --exclude-directories '.*/cssfilter_memory_objects\.dir' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json-summary "$build/coverage.json" >/dev/null 2>"$build/gcovr.log"
python3 - "$build/coverage.json" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
folders = {}
for f in data["files"]:
    name = f["filename"]
    parts = name.split("/")
    folder = "/".join(parts[:2]) if parts[0] == "src" else parts[0]
    t = folders.setdefault(folder, [0, 0, 0, 0])
    t[0] += f["line_covered"]; t[1] += f["line_total"]
    t[2] += f["branch_covered"]; t[3] += f["branch_total"]
print("%-14s %16s %16s" % ("folder", "lines", "branches"))
total = [0, 0, 0, 0]
for folder in sorted(folders):
    t = folders[folder]
    total = [a + b for a, b in zip(total, t)]
    print("%-14s %7.1f %% %6d %7.1f %% %6d" % (folder, 100.0 * t[0] / max(t[1], 1), t[1],
                                              100.0 * t[2] / max(t[3], 1), t[3]))
print("%-14s %7.1f %% %6d %7.1f %% %6d" % ("all", 100.0 * total[0] / total[1], total[1],
                                          100.0 * total[2] / total[3], total[3]))
EOF
