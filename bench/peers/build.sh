#!/bin/sh
# Builds the cssparser peer of the import benchmark offline, against the
# crates Debian packages in /usr/share/cargo/registry (package
# librust-cssparser-dev).  Nothing is downloaded.  The program lands in
# build/peers/cssparser-peer under the repository root (or $1).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/build/peers}
registry=/usr/share/cargo/registry
if [ ! -d "$registry/cssparser-0.29.6" ] && ! ls -d "$registry"/cssparser-0.29.* >/dev/null 2>&1; then
  echo "build.sh: cssparser 0.29 is not in $registry (apt-get install librust-cssparser-dev)" >&2
  exit 1
fi
mkdir -p "$out/cargo-home" "$out/target"
# A private cargo home whose only source is the Debian registry.
cat > "$out/cargo-home/config.toml" <<CONFIG
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "$registry"

[net]
offline = true
CONFIG
CARGO_HOME="$out/cargo-home" cargo build --offline --release \
  --manifest-path "$here/cssparser/Cargo.toml" --target-dir "$out/target"
cp "$out/target/release/cssparser-peer" "$out/cssparser-peer"
echo "$out/cssparser-peer"
