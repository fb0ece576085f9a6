#!/usr/bin/env bash
# Runs every libFuzzer target at once, one process each, for SECONDS seconds,
# each from its committed corpus (fuzz/corpus/<name>) with its dictionary,
# and prints per target the runs, the rate, the coverage and the findings
# (crash, leak, timeout and out-of-memory inputs, kept under
# build/fuzz-long/<name>/).
#
#   tools/fuzz-long.sh SECONDS [--merge] [TARGET...]
#
# --merge minimises each committed corpus together with what the run found
# (libFuzzer -merge=1) and writes the result back to fuzz/corpus/<name>.
# CSSFILTER_FUZZ_SEEDS names further directories of style sheets that the
# CSS text targets (import, parse, report) read as seeds but never write to;
# an input the run grew that still holds 128 bytes or more of one of them
# is left out of the merge, so no seed sheet finds its way into the tree.
# Builds and uses the linux-fuzz preset (clang, ASan and UBSan), or the one
# CSSFILTER_FUZZ_PRESET names: linux-fuzz-fast runs without sanitizers, at
# several times the rate, and then replays what it found and the corpora
# under the linux-fuzz build.  The exit status is 1 when any target found
# something.
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -ge 1 ] || { echo "usage: tools/fuzz-long.sh SECONDS [--merge] [TARGET...]" >&2; exit 2; }
seconds=$1
shift
merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi

preset=${CSSFILTER_FUZZ_PRESET:-linux-fuzz}
for p in "$preset" linux-fuzz; do
  cmake --preset "$p" >/dev/null
  cmake --build --preset "$p" >/dev/null
done
bin="build/$preset/fuzz"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for fuzzer in "$bin"/*_fuzzer; do
    [ -x "$fuzzer" ] && targets+=("$(basename "$fuzzer" _fuzzer)")
  done
fi

# Inputs longer than this add run time but no new structure.
max_len() {
  case $1 in
    roundtrip) echo 512 ;;
    export_structure) echo 1024 ;;
    *) echo 8192 ;;
  esac
}
dictionary() {
  case $1 in
    import|parse|report) echo fuzz/css.dict ;;
    cli) echo fuzz/cli.dict ;;
  esac
}

pids=()
for name in "${targets[@]}"; do
  work="build/fuzz-long/$name"
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/findings"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name"/. "$work/corpus"/
  dict=$(dictionary "$name")
  seeds=()
  [ -n "$dict" ] && [ "$name" != cli ] && read -r -a seeds <<<"${CSSFILTER_FUZZ_SEEDS:-}"
  "$bin/${name}_fuzzer" -max_total_time="$seconds" -max_len="$(max_len "$name")" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/" \
    ${dict:+-dict=$dict} "$work/corpus" ${seeds[@]+"${seeds[@]}"} >"$work/log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

# Without sanitizers a fault may pass unseen: the sanitized build replays
# the corpus the run grew, and its own findings count as well.
if [ "$preset" != linux-fuzz ]; then
  for name in "${targets[@]}"; do
    work="build/fuzz-long/$name"
    "build/linux-fuzz/fuzz/${name}_fuzzer" -runs=0 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$work/findings/sanitized-" "$work/corpus" >"$work/replay.log" 2>&1 || true
  done
fi

found=0
printf '%-18s %14s %10s %8s %8s %8s  %s\n' target runs runs/s cov ft corpus findings
for name in "${targets[@]}"; do
  work="build/fuzz-long/$name"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log" | tail -1)
  last=$(grep -aE '^#[0-9]+.*cov: ' "$work/log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(find "$work/corpus" -type f | wc -l)
  findings=$(find "$work/findings" -type f | wc -l)
  [ "$findings" -eq 0 ] || found=1
  printf '%-18s %14s %10s %8s %8s %8s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" \
    "$corpus" "$( [ "$findings" -eq 0 ] && echo none || ls "$work/findings" | tr '\n' ' ')"
done

if [ "$merge" -eq 1 ]; then
  for name in "${targets[@]}"; do
    work="build/fuzz-long/$name"
    rm -rf "$work/merged"
    mkdir -p "$work/merged"
    sources=("$work/corpus")
    [ -d "fuzz/corpus/$name" ] && sources=("fuzz/corpus/$name" "${sources[@]}")
    "$bin/${name}_fuzzer" -merge=1 -max_len="$(max_len "$name")" "$work/merged" \
      "${sources[@]}" >"$work/merge.log" 2>&1
    if [ -n "${CSSFILTER_FUZZ_SEEDS:-}" ]; then
      # shellcheck disable=SC2086
      python3 - "$work/merged" $CSSFILTER_FUZZ_SEEDS <<'PY'
import os, sys
# A run of 128 bytes in common holds one of the seed's 64-byte pieces that
# start at a multiple of 64.
piece = 64
merged, seed_dirs = sys.argv[1], sys.argv[2:]
pieces = set()
for d in seed_dirs:
    for root, _, files in os.walk(d):
        for f in files:
            data = open(os.path.join(root, f), 'rb').read()
            pieces.update(data[i:i + piece] for i in range(0, len(data) - piece + 1, piece))
left_out = 0
for f in os.listdir(merged):
    path = os.path.join(merged, f)
    data = open(path, 'rb').read()
    if any(data[i:i + piece] in pieces for i in range(0, len(data) - piece + 1)):
        os.remove(path)
        left_out += 1
print(f"{merged}: {left_out} inputs holding a piece of a seed sheet left out")
PY
    fi
    rm -rf "fuzz/corpus/$name"
    mkdir -p "fuzz/corpus/$name"
    cp "$work/merged"/* "fuzz/corpus/$name"/
    echo "fuzz/corpus/$name: $(ls "fuzz/corpus/$name" | wc -l) inputs after merging"
  done
fi
exit "$found"
