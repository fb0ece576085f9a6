#!/usr/bin/env bash
# Checks that what the export writes is valid CSS for a standard parser
# (css-tree, from npm; tools/css-check): the export of the example style
# list, the roundtrip of the examples, of the CLI's selector fixture and of
# every sheet of the shared corpus, and the texts of the round-trip tests
# (random styles, a document template), escaped names included.
#
#   bash tools/check-exported-css.sh [BUILD_DIR]     (default build/linux)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/linux}" && pwd)

command -v npm >/dev/null || bash tools/setup.sh nodejs npm
(cd tools/css-check && npm ci --no-audit --no-fund --silent)

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
CSSFILTER_EXPORT_TEXT_DIR=$out "$build/tests/cssfilter_e2e_tests" \
  --gtest_filter='RoundTripProperty*:TemplateRoundTrip*' >/dev/null
"$build/cli/cssfilter" export examples/styles.json --output-encoding cp1252 -o "$out/styles.json.css"
sheets=(examples/*.css tests/cli/data/selectors.css)
corpus=${CSSFILTER_CORPUS:-../shared/corpus}
if compgen -G "$corpus/*.css" >/dev/null; then sheets+=("$corpus"/*.css); fi
"$build/cli/cssfilter" roundtrip "${sheets[@]}" -d "$out" --output-encoding cp1252
node tools/css-check/check.mjs "$out"/*.css
