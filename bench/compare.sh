#!/bin/sh
# Our whole QM_Import side by side with its peers over the same bytes, in
# one run:
#  - peer: the Rust cssparser 0.29, building every rule with its (name,
#    value) declarations, inside at-rule blocks too (bench/peers);
#  - scan: a loop that branches on every byte through a 256-entry class
#    table, counting { } ; : " ' and /* (bench/tools/class_scan.cpp), the
#    floor of any scanner that looks at each byte.
# Each program converts each file in a fresh process and reports the median
# of SAMPLES samples (each the mean over calls repeated for 50 ms); the
# three take turns file by file, ROUNDS times, so that all see the same
# machine state, and the median of the rounds is kept.  Prints MB/s per file,
# our rate as a multiple of each peer's, and per group of files the
# aggregate (total bytes / total time).
#
#   bench/compare.sh [-r ROUNDS] [-s SAMPLES] [-b BUILD_DIR] [-c] [FILE...]
#
# Without FILE: the .css files of $CSSFILTER_CORPUS or ../shared/corpus, each
# also with its at-rules removed (so that no block is passed over unread)
# and minified, and a 1 MB sheet of custom properties (bench/tools/
# make_sheets.cpp makes them in a temporary directory); -c: the corpus
# sheets only.  Defaults: ROUNDS 3, SAMPLES 5, BUILD_DIR build/linux-bench.
# Pin it to one CPU (taskset -c N bench/compare.sh) on a shared machine.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rounds=3
samples=5
build=$root/build/linux-bench
corpus_only=false
while getopts r:s:b:c option; do
  case $option in
    r) rounds=$OPTARG ;;
    s) samples=$OPTARG ;;
    b) build=$OPTARG ;;
    c) corpus_only=true ;;
    *) echo "usage: $0 [-r ROUNDS] [-s SAMPLES] [-b BUILD_DIR] [-c] [FILE...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
ours=$build/bench/import_files
scan=$build/bench/class_scan
shapes=$build/bench/make_sheets
peer=$root/build/peers/cssparser-peer
for program in "$ours" "$scan" "$shapes"; do
  if [ ! -x "$program" ]; then
    echo "compare.sh: $program is missing (cmake --preset linux-bench && cmake --build --preset linux-bench)" >&2
    exit 1
  fi
done
[ -x "$peer" ] || "$here/peers/build.sh" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One line per file to measure: group, path.
list=$work/list
if [ $# -eq 0 ]; then
  corpus=${CSSFILTER_CORPUS:-$root/../shared/corpus}
  set -- "$corpus"/*.css
  for file in "$@"; do printf 'corpus\t%s\n' "$file"; done > "$list"
  if ! $corpus_only; then
    mkdir "$work/sheets"
    for file in "$@"; do
      name=$(basename "$file" .css)
      "$shapes" strip "$file" > "$work/sheets/$name-no-at-rules.css"
      printf 'corpus, at-rules removed\t%s\n' "$work/sheets/$name-no-at-rules.css" >> "$list"
    done
    for file in "$@"; do
      name=$(basename "$file" .css)
      "$shapes" minify "$file" > "$work/sheets/$name-minified.css"
      printf 'corpus, minified\t%s\n' "$work/sheets/$name-minified.css" >> "$list"
    done
    "$shapes" custom 1 > "$work/sheets/custom-properties.css"
    printf 'custom properties\t%s\n' "$work/sheets/custom-properties.css" >> "$list"
  fi
else
  for file in "$@"; do printf 'given\t%s\n' "$file"; done > "$list"
fi

results=$work/results
round=1
while [ "$round" -le "$rounds" ]; do
  while IFS="$(printf '\t')" read -r group file; do
    for program in ours peer scan; do
      case $program in
        ours) command=$ours ;;
        peer) command=$peer ;;
        scan) command=$scan ;;
      esac
      printf '%s\t%s\t' "$program" "$group" >> "$results"
      "$command" --samples "$samples" --min-time 0.05 "$file" >> "$results"
    done
  done < "$list"
  round=$((round + 1))
done

# Fields of a result line: program, group, path, bytes, seconds, ...
awk -F '\t' "$(cat "$here/results.awk")"'
  {
    key = $1 SUBSEP $3
    times[key] = times[key] (times[key] == "" ? "" : " ") $5
    if (!($3 in bytes)) { bytes[$3] = $4; group[$3] = $2; order[++files] = $3 }
  }
  function line(label, b, o, p, s) {
    printf "%-34s %10d %9.1f %9.1f %9.1f %9.3f %9.3f\n", label, b, b / o / 1e6, b / p / 1e6, b / s / 1e6, p / o, s / o
  }
  END {
    printf "%-34s %10s %9s %9s %9s %9s %9s\n", "file", "bytes", "ours", "peer", "scan", "ours/peer", "ours/scan"
    printf "%-34s %10s %9s %9s %9s\n", "", "", "MB/s", "MB/s", "MB/s"
    last = ""
    for (i = 1; i <= files; ++i) {
      f = order[i]; g = group[f]
      if (g != last) { if (last != "") print ""; print "[" g "]"; last = g; groups[++ngroups] = g }
      o = median("ours" SUBSEP f); p = median("peer" SUBSEP f); s = median("scan" SUBSEP f)
      line(name(f), bytes[f], o, p, s)
      tb[g] += bytes[f]; to[g] += o; tp[g] += p; ts[g] += s
      if (!(g in lowest) || p / o < lowest[g]) lowest[g] = p / o
    }
    print ""
    for (k = 1; k <= ngroups; ++k) {
      g = groups[k]
      line("all: " g, tb[g], to[g], tp[g], ts[g])
      printf "%-34s %10s %9s %9s %9s %9.3f\n", "  lowest ours/peer of a file", "", "", "", "", lowest[g]
    }
  }' "$results"
