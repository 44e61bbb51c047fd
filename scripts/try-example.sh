#!/bin/sh
# Builds kr_tints and runs it on a fresh copy of the bundled example color
# directory. Usage: scripts/try-example.sh [option word], default /RN.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target kr_tints -j "$(nproc)" >/dev/null
run="$top/build/example"
rm -rf "$run"
cp -r "$top/examples" "$run"
cd "$run"
echo "\$ cd build/example && kr_tints ${1:-/RN}"
"$top/build/kr_tints" "${1:-/RN}"
