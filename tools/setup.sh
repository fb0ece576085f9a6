#!/usr/bin/env bash
# Installs the Debian packages that building cssfilter needs (the library,
# the command-line tool and the native tests), plus any package named on the
# command line (tools/test-all.sh names the ones its other stages need).
# Packages already installed are left alone; the rest are installed with
# apt-get, as root or through sudo.
#
#   bash tools/setup.sh [PACKAGE...]
set -euo pipefail

packages=(cmake make g++ gperf python3 libcli11-dev nlohmann-json3-dev libgtest-dev pkg-config "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

echo "== installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup.sh: run as root or install sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
