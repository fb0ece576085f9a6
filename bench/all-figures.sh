#!/bin/sh
# Every figure of the performance table, in one run: the side-by-side
# comparison with the peers (bench/compare.sh), the kernel's share of a 1 MB
# import, the DLL under Wine against the native library, one thread against
# three, the export, the fixed cost and the per-rule costs, and the peak
# memory of the two large shapes.  Single-threaded figures run pinned to CPU
# (default 13), the thread scaling to THREE_CPUS (default 12-14), which
# should be otherwise idle.  Builds the linux-bench and windows-bench
# presets first when their programs are missing.
#
#   bench/all-figures.sh [-p CPU] [-t THREE_CPUS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cpu=13
three=12-14
while getopts p:t: option; do
  case $option in
    p) cpu=$OPTARG ;;
    t) three=$OPTARG ;;
    *) echo "usage: $0 [-p CPU] [-t THREE_CPUS]" >&2; exit 2 ;;
  esac
done
cd "$root"
[ -x build/linux-bench/bench/conversion_bench ] ||
  { cmake --preset linux-bench >/dev/null && cmake --build --preset linux-bench -j6 >/dev/null; }
[ -f build/windows-bench/bin/import_files.exe ] ||
  { cmake --preset windows-bench >/dev/null && cmake --build --preset windows-bench -j6 >/dev/null; }
bin=build/linux-bench/bench
echo "== load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== bench/compare.sh (CPU $cpu)"
taskset -c "$cpu" bench/compare.sh
echo "== import_kernel_time (CPU $cpu)"
taskset -c "$cpu" "$bin/import_kernel_time"
echo "== bench/wine-vs-native.sh (CPU $cpu)"
taskset -c "$cpu" bench/wine-vs-native.sh
echo "== threads (CPUs $three)"
taskset -c "$three" "$bin/conversion_bench" --benchmark_filter=Threads --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
echo "== export, fixed cost, per rule (CPU $cpu)"
taskset -c "$cpu" "$bin/conversion_bench" --benchmark_filter='Export|Fixed|Generated' \
  --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
taskset -c "$cpu" "$bin/pointer_checks_bench" --benchmark_filter=SmallImport --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true
echo "== peak RSS (CPU $cpu)"
taskset -c "$cpu" "$bin/import_peak_rss" framework
taskset -c "$cpu" "$bin/import_peak_rss" distinct
echo "== load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
