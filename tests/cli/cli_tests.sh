#!/usr/bin/env bash
# End-to-end tests of the cssfilter command-line tool.
#
#   bash cli_tests.sh CSSFILTER_BINARY SOURCE_DIR WORK_DIR CASE
#
# Each function case_NAME below is one CTest test (tests/cli/CMakeLists.txt
# registers them by name).  A case runs the built binary in its own empty
# directory, with the examples and the golden files of tests/cli/golden.
# Set CSSFILTER_UPDATE_GOLDEN=1 to rewrite the golden files from the current
# output (then read the diff before committing it).
set -u

BIN=$1
SRC=$2
WORK=$3
CASE=$4
EX=$SRC/examples
GOLDEN=$SRC/tests/cli/golden
DATA=$SRC/tests/cli/data

fail() {
  echo "FAIL: $*" >&2
  if [ -s out ]; then echo "--- stdout (first lines):" >&2; head -20 out >&2; fi
  if [ -s err ]; then echo "--- stderr:" >&2; cat err >&2; fi
  exit 1
}

# run STATUS ARGS...: runs the tool, stdout to ./out, stderr to ./err, and
# checks the exit status.  A sanitizer report or a crash never passes.
run() {
  local want=$1
  shift
  "$BIN" "$@" >out 2>err
  local got=$?
  if grep -q -E 'Sanitizer|runtime error:' err; then fail "sanitizer report from: cssfilter $*"; fi
  [ "$got" -eq "$want" ] || fail "cssfilter $* exited with $got, expected $want"
}

# golden NAME [FILE]: FILE (default ./out) must equal tests/cli/golden/NAME byte for byte.
golden() {
  local name=$1 file=${2:-out}
  if [ "${CSSFILTER_UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$file" "$GOLDEN/$name"
    return
  fi
  [ -f "$GOLDEN/$name" ] || fail "golden file $name is missing"
  cmp -s "$file" "$GOLDEN/$name" || {
    diff "$GOLDEN/$name" "$file" | head -40 >&2
    fail "$file differs from golden $name"
  }
}

# stderr_is TEXT: the whole standard error is exactly TEXT (one line).
stderr_is() {
  local got
  got=$(cat err)
  [ "$got" = "$1" ] || fail "stderr was [$got], expected [$1]"
}
# stderr_starts TEXT
stderr_starts() {
  local got
  got=$(head -c ${#1} err)
  [ "$got" = "$1" ] || fail "stderr began [$(head -1 err)], expected [$1...]"
}
stdout_empty() { [ ! -s out ] || fail "expected no output on stdout"; }
contains() { grep -q -F -- "$2" "$1" || fail "$1 lacks [$2]"; }
lacks() { ! grep -q -F -- "$2" "$1" || fail "$1 holds [$2]"; }
same() { cmp -s "$1" "$2" || { diff "$1" "$2" | head -20 >&2; fail "$1 and $2 differ"; }; }
# No temporary output file may be left next to a target.
no_leftovers() { ! ls -a | grep -q '\.tmp-' || fail "a temporary file was left behind: $(ls -a)"; }

# ---- import ------------------------------------------------------------------

case_import_report_table() {
  run 0 import "$EX/report.css"
  golden import_report.txt
}

case_import_tables_table() {
  run 0 import "$EX/tables.css"
  golden import_tables.txt
}

case_import_letter_json() {
  run 0 import "$EX/letter.css" --format json
  golden import_letter.json
}

# --block writes the raw block, and dump reads it back to the same description.
case_import_block_file_dumps_the_same() {
  run 0 import "$EX/report.css" --block report.bin
  cp out shown.txt
  [ -s report.bin ] || fail "no block written"
  [ "$(od -An -tu4 -j4 -N8 report.bin | tr -s ' ')" = " 16 100" ] || fail "not a HostStyleBlock header"
  run 0 dump report.bin
  same out shown.txt
  run 0 import "$EX/report.css" --format json
  cp out shown.json
  run 0 dump report.bin --format json
  same out shown.json
  no_leftovers
}

# The file's bytes go to the filter as they are, with a zero character of the
# right width: UTF-16 with either mark (and an odd trailing byte) imports like
# the ANSI text.
case_import_utf16_both_byte_orders() {
  printf 'h1 { font-size: 18pt; color: teal }\np.note { margin-left: 1in; font-style: italic }\n' >ansi.css
  { printf '\xff\xfe'; iconv -f latin1 -t UTF-16LE ansi.css; } >le.css
  { printf '\xfe\xff'; iconv -f latin1 -t UTF-16BE ansi.css; } >be.css
  { cat le.css; printf '\x00'; } >odd.css
  run 0 import ansi.css --format json
  cp out ansi.json
  for f in le.css be.css odd.css; do
    run 0 import $f --format json
    same out ansi.json
  done
  contains ansi.json '"name": "p.note"'
}

# ---- export ------------------------------------------------------------------

case_export_styles_json() {
  run 0 export "$EX/styles.json"
  golden export_styles.css
}

# Border widths are points, whatever the screen: --dpi changes nothing.
case_export_dpi_changes_nothing() {
  run 0 export "$EX/styles.json" --dpi 120
  golden export_styles.css
  contains out "border-width: 0pt 0pt 0pt 1.5pt;"
}

# The JSON style list and the HostDocumentBlock built from it export alike,
# in memory and file mode; the block dumps to JSON that builds the same block.
case_export_json_equals_raw_block() {
  run 0 export "$EX/styles.json" --save-block styles.bin
  cp out from_json.css
  golden export_styles.css from_json.css
  run 0 export styles.bin
  same out from_json.css
  run 0 export styles.bin -o file.css
  stdout_empty
  same file.css from_json.css
  run 0 dump styles.bin --format json
  cp out dumped.json
  run 0 export dumped.json --save-block again.bin
  same out from_json.css
  same again.bin styles.bin
  no_leftovers
}

# Version 1147 puts "{" first in a raw block (and 1115 "["); such a block is
# still read as a block, not as JSON.
case_export_raw_block_that_begins_like_json() {
  for version in 1147 1115; do
    printf '{"version": %s, "styles": [{"name": "Strong", "kind": "character", "bold": true}]}' $version >v.json
    run 0 export v.json --save-block v.bin
    cp out from_json.css
    case "$(head -c 1 v.bin)" in "{" | "[") ;; *) fail "block of version $version begins otherwise" ;; esac
    run 0 export v.bin
    same out from_json.css
    contains out "font-weight: bold;"
  done
}

case_export_file_replaces_target_only_on_success() {
  printf 'old contents\n' >out.css
  run 0 export "$EX/styles.json" -o out.css
  stdout_empty
  golden export_styles.css out.css
  no_leftovers
}

case_dump_document_block() {
  run 0 export "$EX/styles.json" --save-block styles.bin
  run 0 dump styles.bin
  golden dump_styles_block.txt
}

# ---- roundtrip -----------------------------------------------------------------

# Headings, lists, a bordered paragraph, table cells and character styles.
case_roundtrip_report() {
  run 0 roundtrip "$EX/report.css"
  golden roundtrip_report.css
}

case_roundtrip_letter() {
  run 0 roundtrip "$EX/letter.css"
  golden roundtrip_letter.css
  # The double bottom border of .sender is 1pt, and stays 1pt.
  contains out "border-width: 0pt 0pt 1pt;"
}

case_roundtrip_tables() {
  run 0 roundtrip "$EX/tables.css"
  golden roundtrip_tables.css
}

# The JSON that import prints exports to the same CSS as the roundtrip of
# the import's own records: the two paths from an import to a host block agree.
case_roundtrip_equals_export_of_import_json() {
  for sheet in report letter tables; do
    run 0 import "$EX/$sheet.css" --format json
    cp out $sheet.json
    run 0 export $sheet.json
    cp out $sheet.from_json.css
    run 0 roundtrip "$EX/$sheet.css"
    same out $sheet.from_json.css
  done
}

# Records of kind 0 reach the export and are skipped; list types the import
# left at 0 become "no list", unless --raw-records hands them over as they are.
case_roundtrip_list_type_and_unconverted_records() {
  printf 'h1 { color: red }\n.gone { display: none; color: red }\nli.x { list-style-type: square }\n' >s.css
  run 0 roundtrip s.css
  lacks out ".gone"
  lacks out "disc"
  contains out "list-style-type: square;"
  run 0 roundtrip s.css --raw-records
  contains out "list-style-type: disc;"
  lacks out ".gone"
}

# ---- whole sheets: names with what a selector cannot carry --------------------

# An id selector, an at-rule block and escaped class names: the import names
# the records with what the escapes stand for, and the export writes every
# name, with escapes where a selector cannot carry a character as it is.
# No style is left out for its name: only the one the export cannot hold
# for its kind (display: none) is, and the tool says so.
case_roundtrip_escapes_names() {
  run 0 roundtrip "$DATA/selectors.css"
  golden roundtrip_selectors.css
  contains err "selectors.css:9:1: warning: .sm:hidden is left out of the export: its record is of kind none"
  [ "$(grep -c 'left out' err)" = 1 ] || fail "more than one style left out: $(cat err)"
  lacks err "is named"
  contains out '\23 main {'
  contains out '.w-1\2f 2 {'
  contains out "h1 {"
  contains out "em.strong {"
}

# The same for export, from JSON and from the raw block; a style based on
# one with such a name is reduced against it as against any other.
case_export_writes_every_name() {
  printf '[{"name": "[Normal]"}, {"name": "Base/1", "fontSize": 12, "italic": true},
    {"name": "Child", "basedOn": 2, "fontSize": 12, "bold": true}, {"name": "a{b", "kind": "character", "bold": true},
    {"name": "ok@", "kind": "none", "bold": true}]' >names.json
  sed 's|Base/1|Base_1|; s|a{b|a_b|' names.json >plain.json
  run 0 export plain.json
  awk '/^Child/,/^}/' out >child.expected
  run 0 export names.json --block names.bin
  stderr_is 'cssfilter: names.json: warning: style 5 ("ok@") is left out of the export: its kind is none, not paragraph or character' 
  cp out from_json.css
  awk '/^Child/,/^}/' out >child.got
  same child.got child.expected
  contains out 'Base\2f 1 {'
  contains out 'a\7b b {'
  lacks out "ok"
  run 0 export names.bin
  same out from_json.css
}

# The shared corpus of real framework style sheets, kept outside the
# repository; without it the calling case is reported as skipped.
corpus_dir() {
  local corpus=${CSSFILTER_CORPUS:-$SRC/../shared/corpus}
  if ! ls "$corpus"/*.css >/dev/null 2>&1; then
    echo "skipped: no corpus at $corpus (set CSSFILTER_CORPUS)" >&2
    exit 77
  fi
  echo "$corpus"
}

# Every sheet of the corpus goes through, whatever names it holds.
case_roundtrip_corpus() {
  local corpus sheet
  corpus=$(corpus_dir) || exit 77
  for sheet in "$corpus"/*.css; do
    run 0 roundtrip "$sheet"
    [ -s out ] || fail "roundtrip of $sheet printed nothing"
  done
}

# ---- report ---------------------------------------------------------------------

# The report names its input as given: the sheets are copied here so that
# the golden files hold no path.
case_report_examples_table() {
  local sheet
  for sheet in report letter tables; do
    cp "$EX/$sheet.css" .
    run 0 report "$sheet.css"
    golden "report_$sheet.txt"
  done
}

case_report_reasons() {
  cp "$DATA/report_reasons.css" .
  run 0 report report_reasons.css
  golden report_reasons.txt
  run 0 report report_reasons.css --format json
  golden report_reasons.json
  run 0 report report_reasons.css --only dropped
  golden report_reasons_dropped.txt
}

case_report_json() {
  cp "$EX/report.css" .
  run 0 report report.css --format json
  golden report_report.json
  # Versioned, and the summary adds up.
  python3 - out <<'PY' || fail "the JSON report does not hold together"
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["schema"] == "cssfilter-report" and doc["version"] == 1
d = doc["summary"]["declarations"]
assert d["stored"] + d["changed"] + d["dropped"] == d["total"]
assert sum(len(r.get("declarations", [])) for r in doc["rules"]) == d["total"]
PY
}

# -: standard input; -o through the output helper; --only dropped keeps the
# summary whole.
case_report_streams_and_filter() {
  cp "$EX/report.css" .
  "$BIN" report - <report.css >stdin.txt 2>err || fail "report from standard input failed"
  run 0 report report.css
  cp out file.txt
  diff <(sed 's/standard input/report.css/' stdin.txt) file.txt >/dev/null || fail "standard input gave another report"
  head -1 stdin.txt | grep -q '^standard input$' || fail "standard input is not named [$(head -1 stdin.txt)]"
  run 0 report report.css -o written.txt
  stdout_empty
  same written.txt file.txt
  # report.css drops nothing: the reasons sheet shows the filter.
  cp "$DATA/report_reasons.css" .
  run 0 report report_reasons.css
  cp out reasons.txt
  run 0 report report_reasons.css --only dropped
  lacks out "stored:"
  contains out "dropped: value refused by the check"
  diff <(sed -n '/^summary of/,$p' out) <(sed -n '/^summary of/,$p' reasons.txt) >/dev/null ||
    fail "--only dropped changed the summary"
}

# The summary of import and roundtrip goes to standard error; standard
# output stays what it was.
case_import_and_roundtrip_summary() {
  run 0 import "$EX/report.css"
  cp out plain.txt
  lacks err "summary of"
  run 0 report "$EX/report.css"
  sed -n '/^summary of/,$p' out >summary.txt
  run 0 import "$EX/report.css" --summary
  same out plain.txt
  same err summary.txt
  run 0 roundtrip "$EX/report.css"
  cp out plain.css
  run 0 roundtrip "$EX/report.css" --summary
  same out plain.css
  same err summary.txt
}

case_report_corpus() {
  local corpus sheet
  corpus=$(corpus_dir) || exit 77
  for sheet in "$corpus"/*.css; do
    run 0 report "$sheet" --format json
    contains out '"schema": "cssfilter-report"'
  done
}

case_report_errors() {
  run 1 report missing.css
  stderr_is "cssfilter: missing.css: cannot open: No such file or directory"
  printf '/* nothing */\n' >empty.css
  run 1 report empty.css
  stderr_is "cssfilter: empty.css: holds no rules, only blanks and comments"
  printf '@media screen { p { color: red } }\n' >screen.css
  run 1 report screen.css
  stderr_is "cssfilter: screen.css: import failed: conversion failed (9): the sheet holds no rule the filter could read"
  run 2 report "$EX/report.css" --only stored
  stderr_starts "cssfilter: --only: "
}

# ---- preview -----------------------------------------------------------------------

# One page per sheet: standard output, -o, standard input, -d (named .html);
# several sheets need -d; what the page is made from is said when it fails.
case_preview_outputs() {
  cp "$EX/report.css" "$EX/letter.css" .
  run 0 preview report.css
  head -1 out | grep -q '^<!DOCTYPE html>$' || fail "the page does not start as HTML"
  contains out '<title>report.css: what the filter makes of each style</title>'
  cp out page.html
  run 0 preview report.css -o written.html
  stdout_empty
  same written.html page.html
  "$BIN" preview - <report.css >stdin.html 2>err || fail "preview from standard input failed: $(cat err)"
  contains stdin.html '<h1 class="page-title">standard input</h1>'
  run 0 preview report.css letter.css -d pages -j 2
  same pages/report.html page.html
  [ -s pages/letter.html ] || fail "no page for letter.css"
  run 2 preview report.css letter.css
  stderr_starts "cssfilter: preview writes one page per sheet: give several sheets -d DIR"
  run 2 preview report.css letter.css -o both.html
  [ ! -e both.html ] || fail "a page was written for two sheets"
  run 1 preview missing.css
  stderr_is "cssfilter: missing.css: cannot open: No such file or directory"
  run 0 export "$EX/styles.json" --block block.bin
  run 1 preview block.bin
  stderr_is "cssfilter: block.bin: is a binary file, not CSS text (dump shows what a host block holds)"
}

# Every sheet of the corpus gets a page with one article per record and a
# specimen for each record with formatting.
case_preview_corpus() {
  local corpus sheet
  corpus=$(corpus_dir) || exit 77
  for sheet in "$corpus"/*.css; do
    run 0 preview "$sheet" -o page.html
    run 0 report "$sheet" --format json -o report.json
    python3 - page.html report.json <<'PY' || fail "the page of $sheet does not show its records"
import json, re, sys
page = open(sys.argv[1], encoding='utf-8').read()
records = json.load(open(sys.argv[2]))['records']
assert page.count('<article ') == len(records), (page.count('<article '), len(records))
assert page.count('class="frame source"') == sum(r['formatting'] for r in records)
anchors = re.findall(r'<article [^>]*id="record-(\d+)"', page)
assert sorted(map(int, anchors)) == [r['number'] for r in records]
assert page.rstrip().endswith('</html>')
PY
  done
}

# ---- files: "-", -o on every command, what a target may be ------------------------

# "-" is standard input and standard output; -o writes what the command
# would print, on every command.
case_standard_streams_and_output_option() {
  run 0 roundtrip "$EX/report.css"
  cp out expected.css
  "$BIN" roundtrip - <"$EX/report.css" >piped.css 2>err || fail "roundtrip - failed: $(cat err)"
  same piped.css expected.css
  run 0 roundtrip "$EX/report.css" -o -
  same out expected.css
  [ ! -e ./- ] || fail 'a file named "-" was written'
  run 0 export "$EX/styles.json" --block doc.bin
  local c
  for c in "import $EX/tables.css" "import $EX/tables.css --format json" "dump doc.bin" \
           "roundtrip $EX/letter.css" "export $EX/styles.json" "info"; do
    run 0 $c
    cp out printed
    run 0 $c -o written
    stdout_empty
    same written printed
  done
  "$BIN" export - <"$EX/styles.json" >from_stdin.css 2>err || fail "export - failed: $(cat err)"
  run 0 export "$EX/styles.json"
  same from_stdin.css out
  run 2 import - -
  stderr_starts 'cssfilter: standard input ("-") can be read only once'
  no_leftovers
}

# What -o may name: a pipe, a FIFO and /dev/null are written as they are; a
# symbolic link is written through and stays a link; a regular file is
# replaced by a complete new one with its permissions, under the name given
# (another hard link keeps the old text, and the tool says so); a block
# device is refused; in a read-only directory no file can be replaced or
# made.  Nothing but a regular file is ever replaced.
case_output_targets() {
  run 0 roundtrip -q "$EX/report.css"
  cp out expected.css
  # A pipe.
  "$BIN" roundtrip "$EX/report.css" -o /dev/stdout 2>err | cat >piped.css
  same piped.css expected.css
  # A FIFO, read by another process.
  mkfifo fifo
  cat fifo >from_fifo.css &
  local reader=$!
  run 0 roundtrip -q "$EX/report.css" -o fifo
  wait $reader
  [ -p fifo ] || fail "the FIFO was replaced"
  same from_fifo.css expected.css
  # /dev/null, in every encoding (file mode would try to cut it to length).
  for encoding in utf-8 cp1252; do
    run 0 roundtrip -q "$EX/report.css" --output-encoding $encoding -o /dev/null
    stdout_empty
    [ -c /dev/null ] || fail "/dev/null is no longer a device"
  done
  # A symbolic link, to a file and to /dev/stdout.
  printf 'old\n' >target.css
  ln -s target.css link.css
  for encoding in utf-8 cp1252; do
    run 0 roundtrip -q "$EX/report.css" --output-encoding $encoding -o link.css
    [ -L link.css ] || fail "link.css was replaced by a file"
    same target.css expected.css
  done
  ln -s /dev/stdout out-link
  run 0 roundtrip -q "$EX/report.css" -o out-link
  [ -L out-link ] || fail "the link to /dev/stdout was replaced"
  same out expected.css
  # /dev/stdout itself, standard output being a regular file.
  local kind
  kind=$(stat -c %F /dev/stdout)
  run 0 roundtrip -q "$EX/report.css" -o /dev/stdout
  [ "$(stat -c %F /dev/stdout)" = "$kind" ] || fail "/dev/stdout became a $(stat -c %F /dev/stdout)"
  same out expected.css
  # A file with a second name: the name given gets the new text, the other
  # keeps the old one.
  printf 'old\n' >first-name.css
  ln first-name.css second-name.css
  # (-q silences warnings, not what became of the user's files.)
  run 0 roundtrip -q "$EX/report.css" -o second-name.css
  same second-name.css expected.css
  [ "$(cat first-name.css)" = old ] || fail "the other hard link was changed"
  stderr_is "cssfilter: second-name.css: replaced under this name; its 1 other name (a hard link) keeps the old text"
  # /dev/stdout when standard output appends to a file: the file keeps what
  # it held.
  printf 'kept\n' >appended.css
  "$BIN" roundtrip "$EX/report.css" -o /dev/stdout >>appended.css || fail "the append run failed"
  { printf 'kept\n'; cat expected.css; } >kept-then-text.css
  same appended.css kept-then-text.css
  # A dangling link creates the file it names.
  ln -s made.css dangling.css
  run 0 roundtrip -q "$EX/report.css" -o dangling.css
  [ -L dangling.css ] && [ -f made.css ] || fail "the dangling link was not written through"
  # A regular file keeps its permissions.
  printf 'old\n' >private.css
  chmod 640 private.css
  run 0 export -q "$EX/styles.json" --output-encoding cp1252 -o private.css
  [ "$(stat -c %a private.css)" = 640 ] || fail "permissions became $(stat -c %a private.css)"
  run 0 roundtrip -q "$EX/report.css" -o private.css
  [ "$(stat -c %a private.css)" = 640 ] || fail "permissions became $(stat -c %a private.css)"
  same private.css expected.css
  no_leftovers
  # A block device is refused before it is opened (as root, who can make
  # one; its numbers name no device, so that nothing could be written).
  if [ "$(id -u)" -eq 0 ] && mknod blockdev b 240 77 2>/dev/null; then
    run 1 roundtrip -q "$EX/report.css" -o blockdev
    stderr_is "cssfilter: blockdev: is a block device; the tool writes files, pipes and character devices only"
    [ -b blockdev ] || fail "the block device was replaced"
  fi
  # A read-only directory, as an ordinary user (root writes anywhere): an
  # existing file, even a writable one, cannot be replaced whole, so it is
  # left as it is; a new one cannot be made.  That user may reach neither
  # this directory nor the build (a clone in a private home, such as root's),
  # so the tool, the sheet and the directory are copies in a directory of
  # the case's own that everyone can enter.
  local as=() own
  [ "$(id -u)" -ne 0 ] || as=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  shared_scratch || exit 77
  own=$SCRATCH
  mkdir "$own/ro"
  printf 'old\n' >"$own/ro/existing.css"
  chmod 666 "$own/ro/existing.css"
  cp "$EX/report.css" "$own/ro/report.css"
  chmod 644 "$own/ro/report.css"
  chmod 555 "$own/ro"
  local target
  for target in existing new; do
    (cd "$own/ro" && "${as[@]}" "$own/cssfilter" roundtrip -q report.css -o $target.css) >out 2>err &&
      fail "ro/$target.css was written in a read-only directory"
    stderr_starts "cssfilter: $target.css: cannot create a file next to it: Permission denied"
  done
  [ "$(cat "$own/ro/existing.css")" = old ] || fail "ro/existing.css was changed"
  [ "$(ls -A "$own/ro" | tr '\n' ' ')" = "existing.css report.css " ] || fail "files left in ro: $(ls -A "$own/ro")"
}

# shared_scratch: SCRATCH becomes a new directory under /tmp that every user
# can enter and read, holding a copy of the tool (cssfilter); it is removed
# when the case ends.  Fails, saying why, when a copy there cannot run.
shared_scratch() {
  SCRATCH=$(mktemp -d /tmp/cssfilter-cli.XXXXXX) || { echo "skipped: cannot make a directory in /tmp" >&2; return 1; }
  trap 'chmod -R u+w "'"$SCRATCH"'" 2>/dev/null; rm -rf "'"$SCRATCH"'"' EXIT
  chmod 755 "$SCRATCH"
  cp "$BIN" "$SCRATCH/cssfilter" && chmod 755 "$SCRATCH/cssfilter"
  if ! "$SCRATCH/cssfilter" --version >/dev/null 2>&1; then
    echo "skipped: a copy of the tool cannot run in $SCRATCH (/tmp mounted noexec?)" >&2
    return 1
  fi
}

# A clone in a private home (a root newcomer's /root, mode 700, which no
# other user may enter): the cases that run the tool as another user still
# pass, with the tool, the sources and the work directory all in there.
case_clone_in_private_home() {
  mkdir -m 700 home
  mkdir -p home/clone/tests home/clone/build
  cp -r "$EX" home/clone/examples
  cp -r "$SRC/tests/cli" home/clone/tests/cli
  cp "$BIN" home/clone/build/cssfilter
  local c
  for c in output_targets; do
    bash home/clone/tests/cli/cli_tests.sh "$PWD/home/clone/build/cssfilter" "$PWD/home/clone" \
      "$PWD/home/clone/build/work" $c >log 2>&1 || { cat log >&2; fail "case $c fails in a private home"; }
  done
}

# need_root WHAT: the calling case is skipped, with the reason, unless run as
# root (CI runs as root).
need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: $1 needs root (CI runs as root)" >&2
    exit 77
  fi
}

# wait_for COMMAND...: polls COMMAND until it succeeds (for at most a minute).
wait_for() {
  local i
  for ((i = 0; i < 1200; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  fail "gave up waiting for: $*"
}

# temporary_written PID BYTES: the process holds a temporary output file (an
# unnamed O_TMPFILE one, or a .NAME.tmp- one) here with BYTES or more in it.
temporary_written() {
  local pid=$1 want=$2 here fd link pos
  here=$(pwd -P)
  for fd in /proc/"$pid"/fd/*; do
    link=$(readlink "$fd" 2>/dev/null) || continue
    case $link in "$here"/\#*" (deleted)" | "$here"/.*.tmp-*) ;; *) continue ;; esac
    pos=$(sed -n 's/^pos:[[:space:]]*//p' /proc/"$pid"/fdinfo/"${fd##*/}" 2>/dev/null)
    [ "${pos:-0}" -ge "$want" ] && return 0
  done
  return 1
}

size_is() { [ "$(stat -c %s "$1" 2>/dev/null)" = "$2" ]; }

# Another user who can write where the output goes cannot send it elsewhere
# with a link (each attack exits 0 and writes the victim without the owner
# rule): (a) a link planted in the -d directory; (b) a dangling link, named
# with -o, that would create a file where it points; (c) a -d directory that
# is itself a link; (d) (a) in a world-writable directory without the sticky
# bit, and with it.  A link is followed only where the user named it (-o,
# --block, -d) and only when it is the user's or root's, at every step.
case_output_links_of_other_users() {
  need_root "planting links that belong to another user"
  local other=65534
  plant() { ln -s "$1" "$2" && chown -h $other "$2"; }
  untouched() { [ "$(cat victim)" = secret ] && [ "$(stat -c %a victim)" = 600 ] || fail "the victim was written"; }
  cp "$EX/report.css" in.css
  run 0 roundtrip -q in.css
  cp out expected.css
  printf 'secret\n' >victim
  chmod 600 victim
  mkdir outdir shared sticky elsewhere
  chmod 777 shared
  chmod 1777 sticky
  local dir
  # (a), (d): not followed in an output directory, another user's link or root's.
  for dir in outdir shared sticky; do
    plant ../victim $dir/in.css
    run 1 roundtrip -q in.css -d $dir
    stderr_is "cssfilter: $dir/in.css: is a symbolic link; links in an output directory are not followed (name it with -o to write through it)"
    untouched
    [ "$(readlink $dir/in.css)" = ../victim ] || fail "the planted link was changed"
  done
  ln -sf ../victim outdir/in.css
  run 1 roundtrip -q in.css -d outdir
  stderr_starts "cssfilter: outdir/in.css: is a symbolic link; links in an output directory are not followed"
  untouched
  # (a) and (d) through -o, and --block: another user's link is not followed.
  for dir in shared sticky; do
    run 1 roundtrip -q in.css -o $dir/in.css
    stderr_is "cssfilter: $dir/in.css: is a symbolic link that belongs to another user (uid $other); links are followed only when they are yours or root's"
    untouched
  done
  run 1 import -q in.css --block shared/in.css -o /dev/null
  stderr_starts "cssfilter: shared/in.css: is a symbolic link that belongs to another user (uid $other)"
  untouched
  # ... nor a link of root's that leads to one of theirs.
  plant victim hop
  ln -s hop mine.css
  run 1 roundtrip -q in.css -o mine.css
  stderr_is "cssfilter: mine.css: the symbolic link hop belongs to another user (uid $other); links are followed only when they are yours or root's"
  untouched
  # (b) A dangling link creates nothing where it points.
  plant elsewhere/made.css dangling.css
  run 1 roundtrip -q in.css -o dangling.css
  stderr_starts "cssfilter: dangling.css: is a symbolic link that belongs to another user"
  plant ../elsewhere/made.css outdir/new.css
  run 1 roundtrip -q in.css -o outdir/new.css
  [ -z "$(ls -A elsewhere)" ] || fail "a file was made through a dangling link: $(ls -A elsewhere)"
  # (c) A -d directory, or the directory of -o, that is another user's link.
  plant elsewhere linked
  run 1 roundtrip -q in.css -d linked
  stderr_is "cssfilter: linked: is a symbolic link that belongs to another user (uid $other); links are followed only when they are yours or root's"
  run 1 roundtrip -q in.css -o linked/in.css
  stderr_is "cssfilter: linked/in.css: the symbolic link linked belongs to another user (uid $other); links are followed only when they are yours or root's"
  run 1 roundtrip -q in.css -d linked/deeper
  [ -z "$(ls -A elsewhere)" ] || fail "a file was written through the linked directory: $(ls -A elsewhere)"
  # The user's own links (root's, here) are followed, in any directory: a
  # -d directory, the directory of -o, a file, a dangling link, a chain.
  ln -s elsewhere mine
  run 0 roundtrip -q in.css -d mine
  same elsewhere/in.css expected.css
  rm elsewhere/in.css
  run 0 roundtrip -q in.css -o mine/in.css
  same elsewhere/in.css expected.css
  ln -s ../elsewhere/chained.css shared/root-link.css
  ln -s shared/root-link.css chain.css
  run 0 roundtrip -q in.css -o chain.css
  same elsewhere/chained.css expected.css
  [ -L shared/root-link.css ] && [ -L chain.css ] || fail "a link of the chain was replaced"
  untouched
  no_leftovers
}

# A full disk: the target keeps its old text whatever reaches it (its name,
# a symbolic link, a second hard link, the filter writing the file itself,
# the joined output of several inputs), a new file is not made, and nothing
# is left behind.
case_output_full_disk() {
  need_root "mounting a small tmpfs"
  mkdir small
  mount -t tmpfs -o size=1m,nr_inodes=64 tmpfs small 2>err ||
    { echo "skipped: cannot mount a tmpfs here: $(cat err)" >&2; exit 77; }
  trap 'umount "'"$PWD"'/small"' EXIT
  awk 'BEGIN { for (i = 0; i < 6000; i++) printf ".rule-%05d { color: #%06x; font-size: %dpt; margin-left: %dpt }\n", i, i * 2654435 % 16777216, 8 + i % 20, i % 40 }' >big.css
  run 0 roundtrip big.css
  [ "$(stat -c %s out)" -gt 700000 ] || fail "the output is too small to fill the disk: $(stat -c %s out)"
  head -c 600000 /dev/zero | tr '\0' x >small/target.css
  cp small/target.css old.css
  ln small/target.css small/second.css
  ln -s target.css small/link.css
  local listing="link.css second.css target.css " name
  for name in target second link; do
    run 1 roundtrip big.css -o small/$name.css
    stderr_is "cssfilter: small/$name.css: cannot write: No space left on device"
    same small/target.css old.css
    [ "$(ls -A small | tr '\n' ' ')" = "$listing" ] || fail "files left in small: $(ls -A small)"
  done
  run 1 roundtrip big.css --output-encoding cp1252 -o small/target.css
  stderr_is "cssfilter: big.css: export failed: output failed (5)"
  run 1 roundtrip big.css big.css -o small/link.css
  stderr_is "cssfilter: small/link.css: cannot write: No space left on device"
  run 1 roundtrip big.css -d small
  stderr_is "cssfilter: small/big.css: cannot write: No space left on device"
  same small/target.css old.css
  [ "$(ls -A small | tr '\n' ' ')" = "$listing" ] || fail "files left in small: $(ls -A small)"
}

# Killed while writing: the first input's text is in the temporary file and
# the second input is a FIFO that nobody writes, so the tool waits in the
# middle of its output.  SIGKILL, SIGINT and SIGTERM leave the target (a
# file, a link to one, or none) as it was and no file behind; SIGINT and
# SIGTERM end the tool with 130 and 143.
case_output_killed_mid_write() {
  cp "$EX/report.css" a.css
  run 0 roundtrip a.css
  local part signal target status pid jobs=1
  part=$(stat -c %s out)
  declare -A want=([KILL]=137 [INT]=130 [TERM]=143)
  set -m  # a background job takes SIGINT, as the tool does at a terminal
  for signal in KILL INT TERM; do
    for target in result link new; do
      rm -f result.css link.css new.css slow.css
      printf 'old\n' >result.css
      ln -s result.css link.css
      mkfifo slow.css
      "$BIN" roundtrip a.css slow.css -j $jobs -o $target.css >out 2>err &
      pid=$!
      wait_for temporary_written $pid "$part"
      kill -$signal $pid
      wait $pid
      status=$?
      [ "$status" -eq "${want[$signal]}" ] || fail "SIG$signal: exit status $status, expected ${want[$signal]}"
      [ "$(cat result.css)" = old ] || fail "SIG$signal: result.css changed through $target.css"
      [ -L link.css ] && [ ! -e new.css ] || fail "SIG$signal: $target.css: $(ls -l)"
      no_leftovers
      jobs=$((3 - jobs))  # one and two threads in turn
    done
  done
  set +m
}

# settled PID: every thread of PID sleeps (on a lock, a pipe or a FIFO not
# yet opened by its writer): until the test acts, the tool does nothing more.
settled() {
  local stat rest
  for stat in /proc/"$1"/task/*/stat; do
    rest=$(cat "$stat" 2>/dev/null) || return 1
    rest=${rest##*) }
    [ "${rest%% *}" = S ] || return 1
  done
}
# has_reader FIFO: some process has FIFO open, or is opening it, for reading.
has_reader() {
  python3 -c 'import os, sys
try:
    os.close(os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK))
except OSError:
    sys.exit(1)' "$1"
}

# With several inputs and one output, each input's text is written as soon
# as it and the inputs before it are done, in their order: while the second
# input (a FIFO) waits for its writer, the first is out and the third, done,
# is held back.  With -d, at most -j inputs are between their start and their
# messages: the fourth (a FIFO too) is not opened while the second waits.
# The FIFOs are the test's: the tool waits on them, not the test on a clock.
case_batch_streams_in_order() {
  cp "$EX/report.css" a.css
  cp "$EX/letter.css" c.css
  cp "$EX/tables.css" d.source
  local f
  for f in a c; do
    run 0 roundtrip $f.css
    cp out $f.expected
  done
  run 0 roundtrip d.source
  cp out d.expected
  mkfifo b.css
  "$BIN" roundtrip a.css b.css c.css -j 2 >streamed.css 2>err &
  local pid=$!
  wait_for size_is streamed.css "$(stat -c %s a.expected)"
  wait_for settled $pid
  size_is streamed.css "$(stat -c %s a.expected)" || fail "the third input was written before the second"
  cat a.css >b.css
  wait $pid || fail "the streamed run failed: $(cat err)"
  cat a.expected a.expected c.expected >expected.css
  same streamed.css expected.css
  mkfifo d.css
  mkdir outdir
  "$BIN" roundtrip a.css b.css c.css d.css -j 2 -d outdir >out 2>err &
  pid=$!
  wait_for test -e outdir/c.css
  wait_for settled $pid
  ! has_reader d.css || fail "more than -j inputs were started"
  cat a.css >b.css
  cat d.source >d.css
  wait $pid || fail "the run with -d failed: $(cat err)"
  for f in a c d; do same outdir/$f.css $f.expected; done
  same outdir/b.css a.expected
}

# An output that is an input, under any name (a link, a second hard link, a
# name -d forms), is refused before anything is written; so is --block -
# with the command's output on standard output.
case_output_never_over_an_input() {
  cp "$EX/report.css" a.css
  cp a.css a.orig
  ln -s a.css alias.css
  ln a.css hard.css
  local target
  for target in a.css alias.css hard.css; do
    run 2 roundtrip a.css -o $target
    stderr_is "cssfilter: the output $target is the input a.css (the same file); the input would be lost
Run 'cssfilter roundtrip --help' for usage."
  done
  run 2 roundtrip "$EX/letter.css" a.css -o a.css
  stderr_starts "cssfilter: the output a.css is the input a.css"
  run 2 roundtrip "$EX/letter.css" a.css -d .
  stderr_starts "cssfilter: the output ./a.css is the input a.css"
  run 2 import a.css --block alias.css
  stderr_starts "cssfilter: the output alias.css is the input a.css"
  run 2 roundtrip - -o a.css <a.css
  stderr_starts "cssfilter: the output a.css is the input standard input"
  same a.css a.orig
  stdout_empty
  run 0 export "$EX/styles.json" --block doc.txt
  run 2 dump doc.txt -d .
  stderr_starts "cssfilter: the output ./doc.txt is the input doc.txt"
  # --block - and the table on standard output would be one stream.
  run 2 import a.css --block -
  stderr_starts "cssfilter: --block - and the command's output would both go to standard output"
  run 2 export "$EX/styles.json" --block - -o -
  stderr_starts "cssfilter: --block - and the command's output would both go to standard output"
  run 0 import a.css --block - -o table.txt
  [ "$(od -An -tu4 -j4 -N8 out | tr -s ' ')" = " 16 100" ] || fail "standard output is not the block"
  run 0 import a.css
  same table.txt out
}

# An input past --max-input is refused by its size before it is read (a
# sparse file of 4 GiB costs nothing) or, for a stream, once it passes the
# limit (/dev/zero); the limit itself is allowed.
case_input_size_limit() {
  truncate -s 4G sparse.css
  run 1 import sparse.css
  stderr_is "cssfilter: sparse.css: too large (4.0 GiB; the limit is 1 GiB, see --max-input)"
  run 1 report /dev/zero --max-input 16M
  stderr_is "cssfilter: /dev/zero: too large (more than 16 MiB; the limit is 16 MiB, see --max-input)"
  cp "$EX/report.css" r.css
  local size
  size=$(stat -c %s r.css)
  run 0 import r.css --max-input "$size"
  cp out whole.txt
  "$BIN" import - --max-input "$size" <r.css >piped.txt 2>err || fail "a stream at the limit was refused: $(cat err)"
  same piped.txt <(sed '1s/r.css/standard input/' whole.txt)
  run 1 import r.css --max-input $((size - 1))
  stderr_is "cssfilter: r.css: too large ($(awk -v n="$size" 'BEGIN { printf "%.1f KiB", n / 1024 }'); the limit is $((size - 1)) bytes, see --max-input)"
  cat r.css | "$BIN" import - --max-input $((size - 1)) >out 2>err && fail "a stream past the limit was read"
  stderr_is "cssfilter: standard input: too large (more than $((size - 1)) bytes; the limit is $((size - 1)) bytes, see --max-input)"
  run 2 import r.css --max-input 12X
  stderr_starts "cssfilter: --max-input: 12X is not a size"
  run 2 import r.css --max-input 16E
  stderr_starts "cssfilter: --max-input: 16E is not a size"
}

# Running out of memory names the file and what the tool was doing, in a
# sentence, with status 1 (not a crash).  An address-space limit makes the
# allocations fail; the sanitizers reserve more than that, so the case is
# skipped under them.
case_out_of_memory_names_the_file() {
  if ldd "$BIN" 2>/dev/null | grep -q -E 'libasan|libtsan'; then
    echo "skipped: the sanitizers need more address space than the limit that makes allocations fail" >&2
    exit 77
  fi
  local status
  truncate -s 100M zeros.css
  (ulimit -v 70000 && exec "$BIN" import zeros.css) >out 2>err
  status=$?
  [ $status -eq 1 ] || fail "reading past the memory limit: status $status"
  stderr_is "cssfilter: out of memory while reading zeros.css"
  # 38 MB of UTF-8 is read, then does not fit twice more as UTF-16.
  yes '.é { color: red }' | head -n 2000000 >wide.css
  (ulimit -v 70000 && exec "$BIN" import wide.css) >out 2>err
  status=$?
  [ $status -eq 1 ] || fail "converting past the memory limit: status $status"
  stderr_is "cssfilter: out of memory while converting wide.css"
}

# Memory in proportion: on 160,000 plain rules the tool's peak stays within
# three times the input and the block the import returns, for import and
# report in both formats (the output is written as it is made; the whole
# JSON report of such a sheet once took 7 GB).  The sanitizers' own memory is
# not the tool's, so the case is skipped under them.
case_memory_in_proportion_to_the_sheet() {
  if ldd "$BIN" 2>/dev/null | grep -q -E 'libasan|libtsan'; then
    echo "skipped: the sanitizers' memory would be counted as the tool's" >&2
    exit 77
  fi
  awk 'BEGIN { for (i = 0; i < 160000; i++) printf ".rule-%06d { color: #%06x; font-size: %dpt; margin-left: %dpt; font-style: italic }\n", i, (i * 2654435) % 16777216, 8 + i % 20, i % 40 }' >plain.css
  run 0 import plain.css --block plain.bin -o /dev/null
  local bound command peak
  bound=$((3 * ($(stat -c %s plain.css) + $(stat -c %s plain.bin)) / 1024))
  for command in "import" "import --format json" "report" "report --format json"; do
    # shellcheck disable=SC2086
    peak=$(python3 - "$BIN" $command plain.css -o /dev/null <<'PY'
import resource, subprocess, sys
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
) || fail "cssfilter $command plain.css failed"
    [ "$peak" -le "$bound" ] || fail "$command: a peak of $peak KiB, past 3 x (input + block) = $bound KiB"
  done
}

# ---- encodings -------------------------------------------------------------------

# UTF-8, with or without a byte-order mark, reaches the filter as UTF-16: the
# names keep their letters, the table stays aligned, the CSS comes out as
# UTF-8; cp1252 gives the filter's own bytes; --newline lf drops the CRs.
case_utf8_sheets() {
  run 0 import "$DATA/utf8.css"
  golden import_utf8.txt
  contains out ".ünï"
  run 0 import "$DATA/utf8-bom.css"
  same out "$GOLDEN/import_utf8.txt"
  run 0 roundtrip "$DATA/utf8.css"
  golden roundtrip_utf8.css
  contains out ".ünï {"
  contains out "h2.café {"
  iconv -f utf-8 -t utf-8 out >/dev/null || fail "the CSS is not UTF-8"
  run 0 roundtrip "$DATA/utf8-bom.css"
  same out "$GOLDEN/roundtrip_utf8.css"
  run 0 roundtrip "$DATA/utf8.css" --output-encoding cp1252
  iconv -f cp1252 -t utf-8 out >as_utf8.css
  same as_utf8.css "$GOLDEN/roundtrip_utf8.css"
  run 0 roundtrip "$DATA/utf8.css" --newline lf
  tr -d '\r' <"$GOLDEN/roundtrip_utf8.css" >lf.css
  same out lf.css
  # Forced Windows-1252: each UTF-8 byte is a character of its own.
  run 0 import "$DATA/utf8.css" --input-encoding cp1252
  contains out ".Ã¼nÃ¯"
  # Windows-1252 text that is not UTF-8 stays Windows-1252.
  printf '.caf\xe9 { color: red }\n' >latin.css
  run 0 roundtrip latin.css
  contains out ".café {"
  # Columns are counted in characters: "kind" stands in one column on
  # every line of the table.
  run 0 import "$DATA/utf8.css"
  local columns
  columns=$(sed -n '2,$p' out | while IFS= read -r line; do
    prefix=${line%%paragraph*}
    [ "$prefix" = "$line" ] && prefix=${line%%kind*}
    echo ${#prefix}
  done | sort -u | wc -l)
  [ "$columns" -eq 1 ] || fail "the kind column is not aligned: $(cat out)"
}

# Encodings by any name iconv knows, in any letter case and by its aliases;
# UTF-16 without a byte-order mark told by its zero bytes, or named; a byte
# not valid in the named encoding an error that gives its offset; on
# output, a character the encoding lacks an error that names it.
case_encodings() {
  run 0 roundtrip "$DATA/utf8.css"
  cp out auto.css
  local name
  for name in utf-8 UTF-8 utf8 Utf8; do
    run 0 roundtrip "$DATA/utf8.css" --input-encoding $name
    same out auto.css
  done
  # The mark of UTF-8 named is left out, as the automatic choice leaves it.
  run 0 roundtrip "$DATA/utf8-bom.css" --input-encoding UTF-8
  same out auto.css
  printf '.caf\xe9 { color: red }\n' >latin.css
  run 0 roundtrip latin.css
  cp out latin.expected
  contains out ".café {"
  for name in latin1 ISO-8859-1 windows-1252 CP1252 cp1252; do
    run 0 roundtrip latin.css --input-encoding $name
    same out latin.expected
  done
  # UTF-16 of either order, without a mark, detected or named; with a mark,
  # named as plain UTF-16.
  iconv -f utf-8 -t UTF-16LE "$DATA/utf8.css" >le.css
  iconv -f utf-8 -t UTF-16BE "$DATA/utf8.css" >be.css
  { printf '\xff\xfe'; cat le.css; } >marked.css
  for f in le.css be.css; do
    run 0 roundtrip $f
    same out auto.css
  done
  run 0 roundtrip le.css --input-encoding utf-16le
  same out auto.css
  run 0 roundtrip be.css --input-encoding UTF-16BE
  same out auto.css
  run 0 roundtrip marked.css --input-encoding utf-16
  same out auto.css
  # A byte that is not valid, or text that ends inside a character.
  run 1 roundtrip latin.css --input-encoding utf-8
  stderr_is "cssfilter: latin.css: offset 4: byte 0xE9 is not valid utf-8"
  stdout_empty
  printf 'p { color: red }\n.caf\xc3' >cut.css
  run 1 import cut.css --input-encoding UTF-8
  stderr_is "cssfilter: cut.css: offset 21: the text ends inside a character of UTF-8"
  run 1 import latin.css --input-encoding ASCII
  stderr_is "cssfilter: latin.css: offset 4: byte 0xE9 is not valid ASCII"
  # Zero bytes that are no UTF-16 are still a binary file.
  printf 'p { color: red }\0\0\0\0x { color: blue }' >zeros.css
  run 1 import zeros.css
  stderr_is "cssfilter: zeros.css: is a binary file, not CSS text (dump shows what a host block holds)"
  # Output: any name iconv knows; the filter's own bytes under any name of
  # its code page (in file mode too); a character the encoding lacks named.
  run 0 roundtrip latin.css --output-encoding cp1252
  cp out ansi.css
  grep -q $'\xe9' ansi.css || fail "cp1252 output is not the filter's bytes"
  run 0 roundtrip latin.css --output-encoding Windows-1252
  same out ansi.css
  run 0 roundtrip latin.css --output-encoding windows-1252 -o file.css
  same file.css ansi.css
  run 0 roundtrip latin.css --output-encoding latin1
  same out ansi.css
  run 0 roundtrip latin.css --output-encoding UTF-16LE
  iconv -f UTF-16LE -t utf-8 out >from16.css
  same from16.css latin.expected
  run 1 roundtrip latin.css --output-encoding ascii
  stderr_is 'cssfilter: latin.css: line 1 of the CSS holds "é" (U+00E9), which ascii lacks (--output-encoding)'
  stdout_empty
  # Line ends: crlf (and its older name keep) as the filter writes, lf and
  # native (lf) without the CRs.
  for name in crlf keep; do
    run 0 roundtrip latin.css --newline $name
    same out latin.expected
  done
  tr -d '\r' <latin.expected >lf.expected
  for name in lf native; do
    run 0 roundtrip latin.css --newline $name
    same out lf.expected
    run 0 roundtrip latin.css --newline $name --output-encoding UTF-16LE
    iconv -f UTF-16LE -t utf-8 out >from16.css
    same from16.css lf.expected
  done
}

# ---- warnings ----------------------------------------------------------------------

# warnings_are FILE...: standard error is exactly these lines.
warnings_are() {
  local expected
  expected=$(printf '%s\n' "$@")
  [ "$(cat err)" = "$expected" ] || { diff <(printf '%s\n' "$expected") err >&2; fail "other warnings than expected"; }
}

# What a conversion lost that the user did not ask to lose is said on
# standard error, with the file and the line and column, and the output is
# what it was: styles the code page made one record (both named, and the
# record), names and values with characters the code page lacks, a sheet
# from which no style came through, styles the export leaves out, and the
# count of declarations dropped (overrides, which CSS means, not counted).
case_warnings_of_losses() {
  printf '.\xc5\x9b{color:red} .\xc5\xba{font-size:20pt}\n' >c.css
  run 0 import c.css
  contains out "1  .?    paragraph  fontSize=20pt  color=#ff0000"
  [ "$(grep -c paragraph out)" = 1 ] || fail "not one record: $(cat out)"
  warnings_are 'cssfilter: c.css:1:1: warning: .ś is named ".?": Windows-1252 has no ś' \
    'cssfilter: c.css:1:15: warning: .ź and .ś (1:1) become one record, ".?": Windows-1252 has no ź, ś, so their declarations merge'
  # The report says the same of the selector, not merely "made by the rule
  # at line 1".
  run 0 report c.css
  contains out ".? (written .ź; Windows-1252 has no ź) -> record 1 (paragraph), made by the rule at line 1; the same record as .ś (1:1)"
  run 0 report c.css --format json
  python3 - out <<'PY' || fail "the JSON report lacks the collapse"
import json, sys
s = [s for r in json.load(open(sys.argv[1]))["rules"] for s in r["selectors"]]
assert s[0]["written"] == ".\u015b" and s[0]["replaced"] == ["\u015b"] and "collapsesWith" not in s[0]
assert s[1]["collapsesWith"] == {"name": ".\u015b", "line": 1, "column": 1}, s[1]
PY
  # A face with a character the code page lacks; a name with several.
  printf '.\xe6\x97\xa5\xe6\x9c\xac { color: red }\np {\n  font-family: "A\xe5\xbe\xaeB" }\n' >names.css
  run 0 roundtrip names.css
  # A string keeps every byte, the code page's "?" too (the export
  # escapes it).
  contains out "font-family: 'A\\3f B';"
  warnings_are 'cssfilter: names.css:1:1: warning: .日本 is named ".??": Windows-1252 has no 日, 本' \
    "cssfilter: names.css:3:3: warning: font-family: \"A微B\" is stored as face 'A?B': Windows-1252 has no 微"
  # No style came through: nothing but values the check refuses, or
  # properties the filter has no field for; the output is empty.
  printf 'a { color: ; font-size: 12qq }\n' >nothing.css
  run 0 roundtrip nothing.css
  stdout_empty
  warnings_are "cssfilter: nothing.css: warning: no style came through: 1 rule, none with a property the filter maps; 'cssfilter report nothing.css' says why" \
    "cssfilter: nothing.css: warning: 2 of 2 declarations dropped (value-refused 1, empty-value 1); 'cssfilter report nothing.css' says why"
  # A style the export leaves out for its kind, and dropped declarations
  # counted by reason; an overridden one is not a loss.
  printf '.gone { display: none; color: red }\n' >left.css
  run 0 roundtrip left.css
  lacks out ".gone"
  [ "$(head -1 err)" = 'cssfilter: left.css:1:1: warning: .gone is left out of the export: its record is of kind none, and the export writes paragraph and character styles only' ] ||
    fail "the style left out is not told: $(cat err)"
  # import does not export: nothing is said of the export there.
  run 0 import left.css
  lacks err "left out"
  printf 'p { color: red; color: blue; zoom: 1; margin-top: 12qq }\n' >dropped.css
  run 0 import dropped.css
  warnings_are "cssfilter: dropped.css: warning: 2 of 4 declarations dropped (unknown-property 1, value-refused 1); 'cssfilter report dropped.css' says why"
  # -v adds each dropped declaration, in source order, the overridden too;
  # --summary shows the counts instead of the line of its own.
  run 0 import dropped.css -v
  warnings_are 'cssfilter: dropped.css:1:5: warning: color: red dropped: overridden by a later declaration: by line 1 (color)' \
    'cssfilter: dropped.css:1:30: warning: zoom: 1 dropped: property outside the vocabulary' \
    'cssfilter: dropped.css:1:39: warning: margin-top: 12qq dropped: value refused by the check: margin-top "12qq" (wanted a length with a unit)' \
    "cssfilter: dropped.css: warning: 2 of 4 declarations dropped (unknown-property 1, value-refused 1); 'cssfilter report dropped.css' says why"
  run 0 import dropped.css --summary
  lacks err "declarations dropped"
  contains err "summary of dropped.css"
  # The export: styles it leaves out, names and faces with characters the
  # code page lacks, and two styles it writes under one name.
  printf '[{"name": "\xe6\xa0\x87", "fontSize": 12}, {"name": "\xe6\xad\xa3", "fontSize": 10},
    {"name": "Body", "face": "\xe5\xbe\xae", "fontSize": 9}, {"name": "", "bold": true},
    {"name": "x", "kind": 0, "bold": true}, {"name": "y", "kind": 0}]' >styles.json
  run 0 export styles.json
  contains out "font-family: '\\3f ';"
  warnings_are 'cssfilter: styles.json: warning: style 1 ("标") is written "?": Windows-1252 has no 标' \
    'cssfilter: styles.json: warning: style 2 ("正") is written "?": Windows-1252 has no 正' \
    'cssfilter: styles.json: warning: style 2 ("正") and style 1 ("标") are written under one name, "?", which the import makes one style' \
    'cssfilter: styles.json: warning: style 3 ("Body"): its face "微" is written "?": Windows-1252 has no 微' \
    'cssfilter: styles.json: warning: style 4 is left out of the export: it has no name' \
    'cssfilter: styles.json: warning: style 5 ("x") is left out of the export: its kind is none, not paragraph or character'
  # A raw block that does not hold together stays the filter's to refuse.
  run 0 export styles.json --block doc.bin -q
  head -c 100 doc.bin >cut.bin
  run 1 export cut.bin
  stderr_is "cssfilter: cut.bin: export failed: bad input (1)"
  # Sheets that lose nothing say nothing.
  printf 'p { color: red }\n' >clean.css
  run 0 roundtrip clean.css
  [ ! -s err ] || fail "a clean sheet gave warnings: $(cat err)"
}

# -q silences the warnings; --fail-on-warning (and its older name --strict)
# gives status 3 when one was given and nothing failed, also with -q; a
# failure gives 1 all the same.  The output is the same either way.
case_warnings_quiet_and_failing() {
  printf '.\xc5\x9b{color:red} .\xc5\xba{font-size:20pt}\n' >c.css
  printf 'p { color: red }\n' >clean.css
  run 0 roundtrip c.css
  cp out plain.css
  run 0 roundtrip c.css -q
  [ ! -s err ] || fail "-q left warnings: $(cat err)"
  same out plain.css
  local c
  for c in "roundtrip c.css --fail-on-warning" "roundtrip c.css --strict" "import c.css --fail-on-warning" \
           "roundtrip clean.css c.css --fail-on-warning -j 2"; do
    run 3 $c
    contains err "warning: .ź and .ś (1:1) become one record"
  done
  run 3 roundtrip c.css --fail-on-warning -q
  [ ! -s err ] || fail "-q left warnings: $(cat err)"
  same out plain.css
  run 0 roundtrip clean.css --fail-on-warning
  run 1 roundtrip c.css missing.css --fail-on-warning
  contains err "cssfilter: 1 of 2 inputs failed"
  printf '[{"name": "x", "kind": 0, "bold": true}]' >none.json
  run 3 export none.json --fail-on-warning -q
  [ ! -s err ] || fail "-q left warnings: $(cat err)"
}

# ---- several inputs ---------------------------------------------------------------

# Several inputs: one output each under -d, a failure reported while the
# others go on, the exit status saying so, and the same bytes and messages
# for any number of threads.
case_batch() {
  cp "$EX/report.css" "$EX/letter.css" "$EX/tables.css" "$DATA/selectors.css" .
  : >empty.css
  local inputs=(report.css empty.css letter.css selectors.css tables.css missing.css)
  local jobs
  for jobs in 1 4; do
    mkdir out$jobs
    run 1 roundtrip "${inputs[@]}" -d out$jobs -j $jobs
    cp err err$jobs
    [ "$(ls out$jobs | tr '\n' ' ')" = "letter.css report.css selectors.css tables.css " ] ||
      fail "outputs under -j $jobs: $(ls out$jobs)"
    run 1 roundtrip "${inputs[@]}" -j $jobs
    cp out joined$jobs
    cp err joinederr$jobs
  done
  same out1/report.css "$GOLDEN/roundtrip_report.css"
  same out1/tables.css "$GOLDEN/roundtrip_tables.css"
  for f in report letter selectors tables; do same out1/$f.css out4/$f.css; done
  same err1 err4
  same joined1 joined4
  same joinederr1 err1
  cat out1/report.css out1/letter.css out1/selectors.css out1/tables.css >expected_joined
  same joined1 expected_joined
  contains err1 "cssfilter: empty.css: is empty"
  contains err1 "cssfilter: missing.css: cannot open: No such file or directory"
  [ "$(tail -1 err1)" = "cssfilter: 2 of 6 inputs failed" ] || fail "last message: $(tail -1 err1)"
  # All succeed: status 0.  Import and dump name their outputs by format.
  mkdir imp
  run 0 import report.css letter.css -d imp --format json
  [ "$(ls imp | tr '\n' ' ')" = "letter.json report.json " ] || fail "import outputs: $(ls imp)"
  run 0 import report.css --format json
  same imp/report.json out
  # A missing output directory is made, parents and all; a file in its place
  # is an error.
  run 0 import report.css -d made/deeper --format json
  same made/deeper/report.json imp/report.json
  : >plain-file
  run 1 import report.css -d plain-file
  stderr_is "cssfilter: plain-file: cannot make the output directory: Not a directory"
  # Two inputs that would write the same output are refused before anything runs.
  mkdir sub
  cp report.css sub/
  run 2 roundtrip report.css sub/report.css -d imp
  stderr_starts "cssfilter: sub/report.css and report.css would both be written to imp/report.css"
}

# Progress on a long batch: on a terminal (standard error a pseudo-terminal
# here), once the batch has taken more than a second, "N of M files done" on
# one line that is written over, cleared before each message and at the end;
# nothing when standard error is not a terminal, with -q, or for a batch
# that is done within the second.  The first input is a FIFO that is written
# after a second and a half.
case_progress_on_a_terminal() {
  printf 'p { color: red }\n' >a.css
  printf 'p { zoom: 1 }\n' >b.css
  cp a.css slow.source
  python3 - "$BIN" <<'PY' || fail "progress was not shown as it should be"
import os, pty, subprocess, sys, threading, time

tool = sys.argv[1]

def run(args, terminal, slow):
    if slow:
        if os.path.exists("slow.css"):
            os.remove("slow.css")
        os.mkfifo("slow.css")
        def feed():
            time.sleep(1.5)
            with open("slow.css", "wb") as fifo, open("slow.source", "rb") as source:
                fifo.write(source.read())
        threading.Thread(target=feed, daemon=True).start()
    inputs = (["slow.css"] if slow else []) + ["a.css", "b.css"]
    with open("out", "wb") as out:
        if not terminal:
            with open("err", "wb") as err:
                status = subprocess.run([tool] + args + inputs, stdout=out, stderr=err).returncode
            return status, open("err", "rb").read()
        leader, follower = pty.openpty()
        child = subprocess.Popen([tool] + args + inputs, stdout=out, stderr=follower)
        os.close(follower)
        seen = b""
        while True:
            try:
                piece = os.read(leader, 4096)
            except OSError:  # the other end closed
                break
            if not piece:
                break
            seen += piece
        os.close(leader)
        return child.wait(), seen.replace(b"\r\n", b"\n")

CLEAR = b"\r\x1b[K"
ok = True
def check(what, condition):
    global ok
    if not condition:
        print("progress: " + what, file=sys.stderr)
        ok = False

for jobs in ("1", "2"):
    status, seen = run(["roundtrip", "-j", jobs], terminal=True, slow=True)
    check("status %d" % status, status == 0)
    check("-j %s: no count of all three: %r" % (jobs, seen), b"cssfilter: 3 of 3 files done\x1b[K" in seen)
    check("-j %s: the line is not cleared at the end: %r" % (jobs, seen), seen.endswith(CLEAR))
    # The warning of b.css starts a line of its own.
    warning = b"cssfilter: b.css: warning:"
    check("-j %s: the warning is not on a line of its own: %r" % (jobs, seen),
          warning in seen and seen[seen.index(warning) - len(CLEAR):seen.index(warning)] == CLEAR)
    if jobs == "2":
        check("no count while the first input waits: %r" % seen, b"cssfilter: 0 of 3 files done" in seen)
for what, args, terminal, slow in [("not a terminal", ["roundtrip", "-j", "2"], False, True),
                                   ("-q", ["roundtrip", "-q", "-j", "2"], True, True),
                                   ("a short batch", ["roundtrip", "-j", "2"], True, False)]:
    status, seen = run(args, terminal, slow)
    check(what + ": status %d" % status, status == 0)
    check(what + ": a count was shown: %r" % seen, b"files done" not in seen)
sys.exit(0 if ok else 1)
PY
}

# ---- messages ------------------------------------------------------------------

# Each input is recognised for what it is before it is used.
case_messages_name_the_input_kind() {
  run 1 export "$EX/report.css"
  stderr_is "cssfilter: $EX/report.css: is CSS text, not a host block (import or roundtrip take style sheets)"
  run 1 dump "$EX/report.css"
  stderr_is "cssfilter: $EX/report.css: is CSS text, not a host block (import or roundtrip take style sheets)"
  run 1 dump "$EX/styles.json"
  stderr_is "cssfilter: $EX/styles.json: is a JSON style list, not a host block (export --block FILE builds the block)"
  : >empty.bin
  run 1 dump empty.bin
  stderr_is "cssfilter: empty.bin: is empty, not a host block"
  : >empty.css
  run 1 import empty.css
  stderr_is "cssfilter: empty.css: is empty: a style sheet with no rules"
  printf '/* no rules at all */\n\n<!-- -->\n/* unterminated' >comment.css
  for c in import roundtrip; do
    run 1 $c comment.css
    stderr_is "cssfilter: comment.css: holds no rules, only blanks and comments"
  done
  { printf '\xff\xfe'; printf '/* c */ ' | iconv -t UTF-16LE; } >comment16.css
  run 1 import comment16.css
  stderr_is "cssfilter: comment16.css: holds no rules, only blanks and comments"
  run 0 export "$EX/styles.json" --block doc.bin
  run 1 import doc.bin
  stderr_is "cssfilter: doc.bin: is a binary file, not CSS text (dump shows what a host block holds)"
  run 1 roundtrip "$EX/styles.json"
  stderr_is "cssfilter: $EX/styles.json: is a JSON style list, not CSS text (export turns it into CSS)"
}

# ---- info, help, version -------------------------------------------------------

case_info() {
  run 0 info
  golden info.txt
}

case_help_and_version() {
  run 0 --help
  for c in import export dump roundtrip report preview info; do contains out "$c"; done
  for c in import export dump roundtrip report preview info; do
    run 0 $c --help
    contains out "Usage:"
  done
  run 0 --version
  [ "$(cat out)" = "cssfilter ${CSSFILTER_VERSION:?}" ] || fail "version printed as [$(cat out)]"
}

# ---- errors -------------------------------------------------------------------

case_error_missing_file() {
  run 1 import missing.css
  stderr_is "cssfilter: missing.css: cannot open: No such file or directory"
  stdout_empty
  run 1 export missing.json
  stderr_is "cssfilter: missing.json: cannot open: No such file or directory"
  run 1 dump .
  stderr_is "cssfilter: .: cannot read: Is a directory"
}

case_error_malformed_json() {
  printf '{\n  "styles": [\n    { "name": "a",, }\n  ]\n}\n' >bad.json
  run 1 export bad.json
  stderr_starts "cssfilter: bad.json: malformed JSON at line 3, column 19: "
  printf '[ { "name": "a" }' >short.json
  run 1 export short.json -o out.css
  stderr_starts "cssfilter: short.json: malformed JSON at line 1, column 18: "
  [ ! -e out.css ] || fail "output written for malformed input"
}

case_error_style_list() {
  printf '[{"name": "a", "fontsize": 12}]' >typo.json
  run 1 export typo.json
  stderr_is 'cssfilter: typo.json: style 1 ("a"): "fontsize" is not a style field'
  printf '[{"name": "a"}, {"name": "b", "color": "red"}]' >colour.json
  run 1 export colour.json
  stderr_is 'cssfilter: colour.json: style 2 ("b"): "color" must be "#rrggbb", null or a colour number'
  printf '[{"name": "b", "basedOn": "nothing"}]' >base.json
  run 1 export base.json
  stderr_is 'cssfilter: base.json: style 1 ("b"): "basedOn" names no style of the list'
}

# Every status the filter can return, by name and number, naming the file
# (out of memory, which needs the test build's memory failures, is checked
# in-process: CliHostCalls in decoder_tests.cpp).
case_error_filter_statuses() {
  printf '@media print { }\n' >atrule.css
  run 1 import atrule.css
  stderr_is "cssfilter: atrule.css: import failed: conversion failed (9): the sheet holds no rule the filter could read"
  printf '{"version": 899, "styles": [{"name": "a"}]}' >old.json
  run 1 export old.json
  stderr_is "cssfilter: old.json: export failed: bad input (1)"
  printf '{"version": 1501, "styles": [{"name": "a"}]}' >new.json
  run 1 export new.json
  stderr_is "cssfilter: new.json: export failed: version too new (10)"
  # A device is written as it is, and a full one says so.
  run 1 export "$EX/styles.json" --output-encoding cp1252 -o /dev/full
  stderr_is "cssfilter: /dev/full: cannot write: No space left on device"
}

# A failed export leaves no file: neither a new one nor a temporary one, and
# an existing target keeps its contents.
case_error_export_writes_nothing_on_failure() {
  printf '{"version": 1501, "styles": [{"name": "Title"}]}' >name.json
  for encoding in utf-8 cp1252; do
    run 1 export name.json --output-encoding $encoding -o new.css
    [ ! -e new.css ] || fail "new.css was created"
  done
  # Through a symbolic link (written in place) the target is not even cut.
  printf 'keep me\n' >linked.css
  ln -s linked.css link.css
  for encoding in utf-8 cp1252; do
    run 1 export name.json --output-encoding $encoding -o link.css
    [ "$(cat linked.css)" = "keep me" ] || fail "the file behind link.css was changed"
  done
  printf 'keep me\n' >old.css
  run 1 export name.json --output-encoding cp1252 -o old.css
  [ "$(cat old.css)" = "keep me" ] || fail "old.css was changed"
  no_leftovers
  run 1 export name.json -o no/such/dir/x.css
  stderr_starts "cssfilter: name.json: export failed: version too new (10)"
  run 1 export "$EX/styles.json" -o no/such/dir/x.css
  stderr_starts "cssfilter: no/such/dir/x.css: cannot create a file next to it: "
}

case_error_export_of_a_style_block() {
  run 0 import "$EX/letter.css" --block letter.bin
  run 1 export letter.bin
  stderr_starts "cssfilter: letter.bin: is a HostStyleBlock"
}

# usage_error HELP MESSAGE ARGS...: the tool, given ARGS, exits with 2,
# prints nothing on standard output and on standard error exactly MESSAGE
# and the help to read: 'cssfilter HELP--help' (HELP is a command and a
# space, or nothing).
usage_error() {
  local help=$1 message=$2
  shift 2
  run 2 "$@"
  stdout_empty
  stderr_is "cssfilter: $message
Run 'cssfilter $help--help' for usage."
}

# Usage errors: the argument parser's own checks in words of the tool's
# validators, and the words no definition took named with the likeliest
# one meant; the help named is the command's once there is a command.
case_error_usage() {
  printf 'p { color: red }\n' >s.css
  local commands="import, export, dump, roundtrip, report, preview and info"
  usage_error "" "a command is required: $commands"
  usage_error "" "unknown option --versoin (did you mean --version?)" --versoin
  usage_error "" 'unknown command "improt" (did you mean import?)' improt s.css
  usage_error "" "unknown command \"frobnicate\" (commands: $commands)" frobnicate
  usage_error "" "--dpi is an option of export and roundtrip; name the command first" --dpi 3 s.css
  usage_error "import " "unknown option --formt for import (did you mean --format?)" import --formt json s.css
  usage_error "import " "unknown option --formt for import (did you mean --format?)" import s.css --formt=json
  usage_error "import " "unknown option --frobnicate for import" import s.css --frobnicate
  usage_error "import " "import takes no --dpi (export and roundtrip do)" import s.css --dpi 3
  usage_error "report " "report takes no --raw-records (roundtrip does)" report s.css --raw-records
  # A stray word is named even where it leaves a required operand missing.
  usage_error "import " "unknown option --formt for import (did you mean --format?)" import --formt
  usage_error "import " "STYLE is required" import
  usage_error "dump " "BLOCK is required" dump
  # Numbers are checked as numbers.
  usage_error "roundtrip " "--dpi: abc is not a whole number" roundtrip s.css --dpi abc
  usage_error "roundtrip " "--dpi: 2.5 is not a whole number" roundtrip s.css --dpi 2.5
  usage_error "export " "--dpi: 0 is not between 1 and 100000" export "$EX/styles.json" --dpi 0
  usage_error "roundtrip " "--jobs: 0 is not between 1 and 1024" roundtrip s.css -j 0
  usage_error "roundtrip " "--jobs: 99999999999999999999 is not between 1 and 1024" roundtrip s.css -j 99999999999999999999
  usage_error "import " "--max-input: 12X is not a size (bytes, or a number with K, M, G or T)" import s.css --max-input 12X
  # Values: one of a list, an encoding iconv knows, there at all.
  usage_error "import " "--format: xml is not one of table, json" import s.css --format xml
  usage_error "roundtrip " "--newline: cr is not one of crlf, lf, native, keep" roundtrip s.css --newline cr
  usage_error "import " "--input-encoding: klingon is not an encoding iconv knows ('iconv -l' lists them)" \
    import s.css --input-encoding klingon
  usage_error "export " "--output-encoding: auto is not an encoding iconv knows ('iconv -l' lists them)" \
    export "$EX/styles.json" --output-encoding auto
  usage_error "import " "--format needs a value (table|json)" import s.css --format
  usage_error "import " "-o needs a value (FILE)" import s.css -o
  usage_error "import " "--output excludes --directory" import s.css -o x.txt -d out
  # "-" is a value like any other, and a value that only looks like an
  # option is still one.
  run 0 import s.css -o -
  contains out "HostStyleBlock"
  # Help for a command is the command's own.
  local c
  for c in import export dump roundtrip report preview info; do
    run 0 $c --help
    contains out "Usage: cssfilter $c"
    lacks out "TEXT"
    lacks out "INT"
  done
}

# The manual page and the completions are made from the option
# definitions (the build writes them with --print-man and
# --print-completion): each names every option that each command's help
# names, and the page has the sections a manual page has.
case_docs_name_every_option() {
  run 0 --print-man
  cp out cssfilter.1
  local shell
  for shell in bash zsh fish; do
    run 0 --print-completion $shell
    cp out completion.$shell
  done
  usage_error "" "--print-completion: tcsh is not one of bash, zsh, fish" --print-completion tcsh
  local c option
  for c in import export dump roundtrip report preview info; do
    run 0 $c --help
    for option in $(sed -n 's/^  \(-[^ ]*\).*/\1/p' out | tr ',' ' '); do
      contains cssfilter.1 "$(sed 's/-/\\-/g' <<<"$option")"
      grep -q -- "$c)" completion.bash || fail "the bash completion has no case for $c"
      sed -n "/^    $c)/,/^      ;;\$/p" completion.bash | grep -q -- "$option" || fail "bash: $c lacks $option"
      sed -n "/^        $c)/,/^          ;;\$/p" completion.zsh | grep -q -- "'$option[=+[]" || fail "zsh: $c lacks $option"
      case $option in
        --*) grep -q -- "__fish_seen_subcommand_from $c'.* -l ${option#--}\b" completion.fish || fail "fish: $c lacks $option" ;;
        *) grep -q -- "__fish_seen_subcommand_from $c'.* -s ${option#-}\b" completion.fish || fail "fish: $c lacks $option" ;;
      esac
    done
  done
  local section
  for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS WARNINGS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH $section\$" cssfilter.1 || fail "the manual page has no $section"
  done
  contains cssfilter.1 '\fB\-\-version\fR'
  contains cssfilter.1 '\fB\-h\fR, \fB\-\-help\fR'
  contains cssfilter.1 "cssfilter ${CSSFILTER_VERSION:?}"
  if command -v man >/dev/null; then
    man --warnings -l cssfilter.1 2>warnings >/dev/null
    [ ! -s warnings ] || fail "the manual page gives warnings: $(cat warnings)"
  fi
}

# The completions complete: bash through bash-completion, zsh and fish
# checked by the shells themselves (fish completes a command line too).
case_docs_completions_complete() {
  local missing=() shell
  [ -f /usr/share/bash-completion/bash_completion ] || missing+=(bash-completion)
  command -v zsh >/dev/null || missing+=(zsh)
  command -v fish >/dev/null || missing+=(fish)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "skipped: needs ${missing[*]} (tools/test-all.sh installs them)" >&2
    exit 77
  fi
  for shell in bash zsh fish; do
    run 0 --print-completion $shell
    cp out completion.$shell
  done
  # complete_bash WORDS...: what the bash completion offers for the last word.
  complete_bash() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source ./completion.bash
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _cssfilter; [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\n" "${COMPREPLY[@]}"' cssfilter "$@" | sort | tr '\n' ' '
  }
  [ "$(complete_bash cssfilter rou)" = "roundtrip " ] || fail "bash, a command: [$(complete_bash cssfilter rou)]"
  [ "$(complete_bash cssfilter import --fo)" = "--format " ] || fail "bash, an option: [$(complete_bash cssfilter import --fo)]"
  [ "$(complete_bash cssfilter import --format '')" = "json table " ] || fail "bash, a value: [$(complete_bash cssfilter import --format '')]"
  [ "$(complete_bash cssfilter roundtrip --newline '')" = "crlf lf native " ] || fail "bash, --newline"
  [ "$(complete_bash cssfilter report --dpi)" = "" ] || fail "bash offers --dpi for report"
  printf 'x' >a.css
  printf 'x' >b.json
  [ "$(complete_bash cssfilter import '')" = "a.css " ] || fail "bash, a sheet: [$(complete_bash cssfilter import '')]"
  zsh -n completion.zsh || fail "the zsh completion does not parse"
  fish --no-execute completion.fish || fail "the fish completion does not parse"
  complete_fish() { fish -c "source completion.fish; complete -C '$1'" | cut -f1 | sort | tr '\n' ' '; }
  [ "$(complete_fish 'cssfilter rou')" = "roundtrip " ] || fail "fish, a command: [$(complete_fish 'cssfilter rou')]"
  [ "$(complete_fish 'cssfilter import --format ')" = "json table " ] || fail "fish, a value: [$(complete_fish 'cssfilter import --format ')]"
  [ "$(complete_fish "cssfilter import --sum")" = "--summary " ] || fail "fish, an option: [$(complete_fish "cssfilter import --sum")]"
}

# Damaged blocks are reported as malformed, naming the file.  (Every
# truncation and corruption of both kinds of block is covered in-process by
# cli_decoder_tests; here a sample goes through the whole tool.)
case_error_malformed_blocks() {
  run 0 import "$EX/tables.css" --block style.bin
  run 0 export "$EX/styles.json" --save-block doc.bin
  head -c 20 style.bin >short.bin
  run 1 dump short.bin
  stderr_starts "cssfilter: short.bin: malformed block: the header gives the block size "
  # Bytes after the size a HostStyleBlock's header gives are stray, and
  # the header's size must be where its records end.
  { cat style.bin; printf 'x'; } >stray1.bin
  run 1 dump stray1.bin
  stderr_is "cssfilter: stray1.bin: 1 stray byte after the HostStyleBlock: its header gives the size $(stat -c %s style.bin), the file has $(($(stat -c %s style.bin) + 1)) bytes"
  stdout_empty
  { cat style.bin; printf 'notes\n'; } >stray6.bin
  run 1 dump stray6.bin --format json
  stderr_starts "cssfilter: stray6.bin: 6 stray bytes after the HostStyleBlock"
  stdout_empty
  python3 -c 'import sys; b = bytearray(open("style.bin", "rb").read()); b[0:4] = (len(b) + 4).to_bytes(4, "little"); sys.stdout.buffer.write(b + bytes(4))' >slack.bin
  run 1 dump slack.bin
  stderr_starts "cssfilter: slack.bin: malformed block: the header gives the block size $(($(stat -c %s style.bin) + 4)), but its "
  contains err ": 4 bytes of the block belong to no record"
  run 0 dump style.bin
  head -c 10 doc.bin >tiny.bin
  run 1 dump tiny.bin
  stderr_is "cssfilter: tiny.bin: malformed block: a HostDocumentBlock needs more than 14 bytes; the file has 10"
  for block in style.bin doc.bin; do
    local size n
    size=$(stat -c %s $block)
    for ((n = 1; n < size; n += 97)); do
      head -c $n $block >cut.bin
      run 1 dump cut.bin --format json
      stderr_starts "cssfilter: cut.bin: malformed block: "
      stdout_empty
    done
  done
}

# ------------------------------------------------------------------------------

fn=case_$CASE
declare -F "$fn" >/dev/null || { echo "no such case: $CASE" >&2; exit 2; }
rm -rf "$WORK/$CASE"
mkdir -p "$WORK/$CASE"
cd "$WORK/$CASE" || exit 1
"$fn"
echo "ok: $CASE"
