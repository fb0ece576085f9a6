#!/usr/bin/env bash
# Runs a Windows program under Wine with a private prefix inside the build
# directory (CSSFILTER_WINEPREFIX, or ./wineprefix of the working directory).
set -euo pipefail
export WINEPREFIX="${CSSFILTER_WINEPREFIX:-$PWD/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || wine=$(command -v wine)
# The system colours of the Linux build (cmake/wine-colours.reg), set once
# per prefix.
colours="$(dirname "${BASH_SOURCE[0]}")/wine-colours.reg"
if [ ! -f "$WINEPREFIX/cssfilter-colours" ] || [ "$colours" -nt "$WINEPREFIX/cssfilter-colours" ]; then
  "$wine" regedit /S "$(winepath -w "$colours" 2>/dev/null || echo "$colours")" >/dev/null 2>&1 || true
  wineserver -w || true
  touch "$WINEPREFIX/cssfilter-colours"
fi
exec "$wine" "$@"
