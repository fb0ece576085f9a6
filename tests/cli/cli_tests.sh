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

# -o writes the raw block, and dump reads it back to the same description.
case_import_block_file_dumps_the_same() {
  run 0 import "$EX/report.css" -o report.bin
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

case_export_dpi_changes_pixel_widths() {
  run 0 export "$EX/styles.json" --dpi 120
  golden export_styles_120dpi.css
  run 0 export "$EX/styles.json"
  contains out "border-width: 0px 0px 0px 2px;"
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
  # The double bottom border of .sender is 1pt: 1px at 96 per inch, 2px at 144.
  contains out "border-width: 0px 0px 1px;"
  run 0 roundtrip "$EX/letter.css" --dpi 144
  contains out "border-width: 0px 0px 2px;"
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

# ---- info, help, version -------------------------------------------------------

case_info() {
  run 0 info
  golden info.txt
}

case_help_and_version() {
  run 0 --help
  for c in import export dump roundtrip info; do contains out "$c"; done
  for c in import export dump roundtrip info; do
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

# Every status the filter can return, by name and number, naming the file.
case_error_filter_statuses() {
  : >empty.css
  run 1 import empty.css
  stderr_is "cssfilter: empty.css: import failed: bad input (1)"
  printf '/* no rules at all */\n' >comment.css
  run 1 import comment.css
  stderr_is "cssfilter: comment.css: import failed: conversion failed (9)"
  run 1 roundtrip comment.css
  stderr_is "cssfilter: comment.css: import failed: conversion failed (9)"
  run 1 --fail-memory-after 0 import "$EX/report.css"
  stderr_is "cssfilter: $EX/report.css: import failed: out of memory (3)"
  printf '{"version": 899, "styles": [{"name": "a"}]}' >old.json
  run 1 export old.json
  stderr_is "cssfilter: old.json: export failed: bad input (1)"
  printf '{"version": 1501, "styles": [{"name": "a"}]}' >new.json
  run 1 export new.json
  stderr_is "cssfilter: new.json: export failed: version too new (10)"
  printf '[{"name": "ok"}, {"name": "A/B"}]' >name.json
  run 1 export name.json
  stderr_is "cssfilter: name.json: export failed: bad style name (11)"
  stdout_empty
  # A device cannot be cut to length: the filter's output fails.
  run 1 export "$EX/styles.json" -o /dev/full
  stderr_is "cssfilter: $EX/styles.json: export failed: output failed (5)"
}

# A failed export leaves no file: neither a new one nor a temporary one, and
# an existing target keeps its contents.
case_error_export_writes_nothing_on_failure() {
  printf '[{"name": "Title"}, {"name": "a@b"}]' >name.json
  run 1 export name.json -o new.css
  [ ! -e new.css ] || fail "new.css was created"
  printf 'keep me\n' >old.css
  run 1 export name.json -o old.css
  [ "$(cat old.css)" = "keep me" ] || fail "old.css was changed"
  no_leftovers
  run 1 export name.json -o no/such/dir/x.css
  stderr_starts "cssfilter: no/such/dir/x.css: cannot create a file next to it: "
}

case_error_export_of_a_style_block() {
  run 0 import "$EX/letter.css" -o letter.bin
  run 1 export letter.bin
  stderr_starts "cssfilter: letter.bin: is a HostStyleBlock"
}

case_error_usage() {
  run 2
  stderr_starts "cssfilter: "
  run 2 frobnicate
  stderr_starts 'cssfilter: unknown command "frobnicate"'
  run 2 import
  stderr_starts "cssfilter: STYLE is required"
  run 2 import "$EX/report.css" --format xml
  stderr_starts "cssfilter: --format: "
  run 2 export "$EX/styles.json" --dpi 0
  stderr_starts "cssfilter: --dpi: "
  run 2 dump a b
  stderr_starts "cssfilter: "
}

# Damaged blocks are reported as malformed, naming the file.  (Every
# truncation and corruption of both kinds of block is covered in-process by
# cli_decoder_tests; here a sample goes through the whole tool.)
case_error_malformed_blocks() {
  run 0 import "$EX/tables.css" -o style.bin
  run 0 export "$EX/styles.json" --save-block doc.bin
  head -c 20 style.bin >short.bin
  run 1 dump short.bin
  stderr_starts "cssfilter: short.bin: malformed block: the header gives the block size "
  head -c 10 doc.bin >tiny.bin
  run 1 dump tiny.bin
  stderr_is "cssfilter: tiny.bin: malformed block: a HostDocumentBlock needs more than 14 bytes; the file has 10"
  for block in style.bin doc.bin; do
    local size n
    size=$(stat -c %s $block)
    for ((n = 0; n < size; n += 97)); do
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
