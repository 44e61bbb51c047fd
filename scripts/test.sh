#!/bin/sh
# Builds everything and runs every test: the normal build (unit tests,
# end-to-end scenarios, the DOS program in DOSBox, short fuzz runs), then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/scripts/install-deps.sh" test

# KR_TESTS=ON: a test tool that cannot be found fails the configure step.
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKR_TESTS=ON
cmake --build "$top/build" -j "$jobs"
"$top/scripts/clear-stale-faketime.sh"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$top" -B "$top/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKR_BUILD_DOS=OFF -DKR_TESTS=ON \
  -DCMAKE_CXX_FLAGS="$sanitize" -DCMAKE_EXE_LINKER_FLAGS="$sanitize"
cmake --build "$top/build-sanitize" -j "$jobs"
# faketime and the fault-injection shim are preloaded ahead of the ASan runtime.
"$top/scripts/clear-stale-faketime.sh"
ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0 ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs"
