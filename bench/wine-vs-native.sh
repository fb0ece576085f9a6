#!/bin/sh
# The Windows DLL under Wine against the native library, on the same files
# in one run: import_files of the windows-bench build (cssfilter.dll loaded
# by a Windows program under Wine) and of the linux-bench build
# (libcssfilter.so), each file in a fresh process of each, taking turns
# file by file, ROUNDS times; the median of the rounds is kept.  The time is
# measured inside each process around the calls, so Wine's start-up is not
# in it.  Prints MB/s per file, the DLL's rate as a multiple of the native
# one, and the aggregate.
#
#   bench/wine-vs-native.sh [-r ROUNDS] [-s SAMPLES] [FILE...]
#
# Without FILE: the .css files of $CSSFILTER_CORPUS or ../shared/corpus.
# Build both first:
#   cmake --preset linux-bench && cmake --build --preset linux-bench
#   cmake --preset windows-bench && cmake --build --preset windows-bench
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=3
samples=5
while getopts r:s: option; do
  case $option in
    r) rounds=$OPTARG ;;
    s) samples=$OPTARG ;;
    *) echo "usage: $0 [-r ROUNDS] [-s SAMPLES] [FILE...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
native=$root/build/linux-bench/bench/import_files
windows=$root/build/windows-bench/bin/import_files.exe
for program in "$native" "$windows"; do
  if [ ! -f "$program" ]; then
    echo "wine-vs-native.sh: $program is missing (see the comment at the top)" >&2
    exit 1
  fi
done
if [ $# -eq 0 ]; then
  corpus=${CSSFILTER_CORPUS:-$root/../shared/corpus}
  set -- "$corpus"/*.css
fi
export CSSFILTER_WINEPREFIX="${CSSFILTER_WINEPREFIX:-$root/build/windows-bench/wineprefix}"
results=$(mktemp)
trap 'rm -f "$results"' EXIT
round=1
while [ "$round" -le "$rounds" ]; do
  for file in "$@"; do
    printf 'native\t' >> "$results"
    "$native" --samples "$samples" --min-time 0.05 "$file" >> "$results"
    printf 'wine\t' >> "$results"
    "$root/cmake/wine-run.sh" "$windows" --samples "$samples" --min-time 0.05 "$file" | tr -d '\r' >> "$results"
  done
  round=$((round + 1))
done

awk -F '\t' "$(cat "$here/results.awk")"'
  {
    key = $1 SUBSEP $2
    times[key] = times[key] (times[key] == "" ? "" : " ") $4
    if (!($2 in bytes)) { bytes[$2] = $3; order[++files] = $2 }
    if ($1 == "native") records[$2] = $5; else if (records[$2] != $5) mismatch[$2] = 1
  }
  END {
    printf "%-24s %10s %12s %12s %12s\n", "file", "bytes", "native MB/s", "Wine MB/s", "Wine/native"
    for (i = 1; i <= files; ++i) {
      f = order[i]; b = bytes[f]; n = median("native" SUBSEP f); w = median("wine" SUBSEP f)
      printf "%-24s %10d %12.1f %12.1f %12.3f%s\n", name(f), b, b / n / 1e6, b / w / 1e6, n / w,
             f in mismatch ? "  (record counts differ)" : ""
      tb += b; tn += n; tw += w
      if (i == 1 || n / w < lowest) lowest = n / w
    }
    printf "%-24s %10d %12.1f %12.1f %12.3f\n", "overall", tb, tb / tn / 1e6, tb / tw / 1e6, tn / tw
    printf "%-24s %10s %12s %12s %12.3f\n", "lowest of a file", "", "", "", lowest
  }' "$results"
