#!/usr/bin/env bash
# The rate of one libFuzzer target, one worker, measured the same way each
# time: a fixed seed, for SECONDS seconds, from a copy of the committed
# corpus (fuzz/corpus/<name>, so that the run does not grow it) with the
# target's dictionary and the -max_len that tools/fuzz-long.sh gives it.
# Prints the target, the runs per second of the whole run (the corpus
# loaded at the start included) and the load average when it ended; the
# machine may be shared, so compare figures taken at a similar load.
#
#   tools/fuzz-rate.sh [-b BUILD_DIR] [-c CORPORA] SECONDS TARGET...
#
# BUILD_DIR defaults to build/linux-fuzz (ASan and UBSan); CORPORA, the
# directory holding a corpus directory per target, to fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/linux-fuzz
corpora=fuzz/corpus
while [ "${1:-}" = "-b" ] || [ "${1:-}" = "-c" ]; do
  case $1 in
    -b) build=$2 ;;
    -c) corpora=$2 ;;
  esac
  shift 2
done
[ $# -ge 2 ] || { echo "usage: tools/fuzz-rate.sh [-b BUILD_DIR] [-c CORPORA] SECONDS TARGET..." >&2; exit 2; }
seconds=$1
shift

for name in "$@"; do
  case $name in
    roundtrip) max_len=512 ;;
    export_structure) max_len=1024 ;;
    *) max_len=8192 ;;
  esac
  case $name in
    import|parse|report) dict=(-dict=fuzz/css.dict) ;;
    cli) dict=(-dict=fuzz/cli.dict) ;;
    *) dict=() ;;
  esac
  work=$(mktemp -d)
  cp -r "$corpora/$name"/. "$work"/
  "$build/fuzz/${name}_fuzzer" -seed=1 -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 ${dict[@]+"${dict[@]}"} "$work" >"$work.log" 2>&1 || true
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work.log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log" | tail -1)
  printf '%-18s %10s runs/s %12s runs  load %s\n' "$name" "${rate:-?}" "${runs:-?}" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
  rm -rf "$work" "$work.log"
done
