#!/bin/sh
# Our whole QM_Import against the cssparser peer (rules and declarations,
# parse only) over the same bytes, in one run.  Each file is converted in a
# fresh process of each program, best of REPEAT calls inside that process;
# the two programs take turns file by file so that both see the same
# machine state.  Prints MB/s per file and overall (total bytes / total of
# the best times) and our rate as a multiple of the peer's.
#
#   bench/compare.sh [-r REPEAT] [-b BUILD_DIR] [FILE...]
#
# Defaults: REPEAT 20, BUILD_DIR build/linux-bench (configure and build it with
# the linux-bench preset), the .css files of $CSSFILTER_CORPUS or
# ../shared/corpus.  The peer is built by bench/peers/build.sh when missing.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
repeat=20
build=$root/build/linux-bench
while getopts r:b: option; do
  case $option in
    r) repeat=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-r REPEAT] [-b BUILD_DIR] [FILE...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
  corpus=${CSSFILTER_CORPUS:-$root/../shared/corpus}
  set -- "$corpus"/*.css
fi
ours=$build/bench/import_files
peer=$root/build/peers/cssparser-peer
if [ ! -x "$ours" ]; then
  echo "compare.sh: $ours is missing (cmake --preset linux-bench && cmake --build --preset linux-bench)" >&2
  exit 1
fi
[ -x "$peer" ] || "$here/peers/build.sh" >/dev/null

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for file in "$@"; do
  printf 'ours\t' >> "$results"; "$ours" --repeat "$repeat" "$file" >> "$results"
  printf 'peer\t' >> "$results"; "$peer" --repeat "$repeat" "$file" >> "$results"
done

awk -F '\t' '
  function name(path) { n = split(path, parts, "/"); return parts[n] }
  $1 == "ours" { bytes[$2] = $3; ours[$2] = $4; order[++files] = $2 }
  $1 == "peer" { peer[$2] = $4 }
  END {
    printf "%-24s %10s %12s %12s %10s\n", "file", "bytes", "ours MB/s", "peer MB/s", "ours/peer"
    for (i = 1; i <= files; ++i) {
      f = order[i]; b = bytes[f]
      printf "%-24s %10d %12.1f %12.1f %10.3f\n", name(f), b, b / ours[f] / 1e6, b / peer[f] / 1e6, peer[f] / ours[f]
      totalBytes += b; totalOurs += ours[f]; totalPeer += peer[f]
    }
    printf "%-24s %10d %12.1f %12.1f %10.3f\n", "overall", totalBytes, totalBytes / totalOurs / 1e6,
           totalBytes / totalPeer / 1e6, totalPeer / totalOurs
  }' "$results"
