#!/bin/sh
# Builds everything and runs every test: the normal build (unit tests,
# end-to-end scenarios, the DOS program in DOSBox and DOSBox-X, short fuzz
# runs), then the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer. The builds are the presets `test` and
# `sanitize` of CMakePresets.json.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
jobs=$(nproc)
scripts/install-deps.sh test

for preset in test sanitize; do
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  # faketime and the fault-injection shim are preloaded ahead of the ASan
  # runtime; files of faketime processes that died are cleared first.
  scripts/clear-stale-faketime.sh
  ctest --preset "$preset" -j "$jobs"
done
