#!/bin/sh
# Builds kr_tints and kr_view and runs kr_tints on a fresh copy of the bundled
# example color directory. Usage: scripts/try-example.sh [option word],
# default /RN. Installs only the build set: the tests' tools come with
# scripts/test.sh.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh" build
cd "$top"
echo "building kr_tints, kr_view and kr_col in build/ (cmake --preset release), a few seconds..."
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" >/dev/null
run="$top/build/example"
rm -rf "$run"
cp -r "$top/examples" "$run"
cd "$run"
echo "\$ cd build/example && kr_tints ${1:-/RN}"
"$top/build/kr_tints" "${1:-/RN}"
