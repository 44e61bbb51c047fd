#!/bin/sh
# Builds the fuzz targets with clang in their own configuration (unless
# --built says the project's build has done that), replays the
# inputs of faults found before (tests/fuzz/regressions/<target>/, each run
# once), then runs every target for a fixed time, all at once, starting from
# its committed seed corpus under tests/fuzz/corpus/<target>/. New inputs go
# to <build>/found/<target>/, crashes to <build>/artifacts/. Exit status 1 if
# any regression input or any fuzz run fails.
#
# A longer run, of every target or of one (here an hour each):
#   sh tests/fuzz/run_fuzz.sh --build build-fuzz --seconds 3600 [--only collection]
# Replaying one input: build-fuzz/fuzz_collection path/to/input
set -eu
source_dir=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$source_dir/../.." && pwd)
build="$top/build-fuzz"
seconds=10
only=""
built=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --built) built=1; shift ;;
    *) echo "usage: run_fuzz.sh [--build DIR] [--built] [--seconds N] [--only TARGET]" >&2; exit 2 ;;
  esac
done
targets="lookup collection color_file entry read_line"
[ -n "$only" ] && targets=$only

if [ "$built" -eq 0 ]; then
  cmake -S "$source_dir" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" >/dev/null
fi

mkdir -p "$build/logs" "$build/artifacts"
failed=0
for target in $targets; do
  [ -d "$source_dir/regressions/$target" ] || continue
  for input in "$source_dir/regressions/$target"/*; do
    if "$build/fuzz_$target" "$input" >"$build/logs/replay.log" 2>&1; then
      echo "fuzz_$target: regression input $(basename "$input") passes"
    else
      echo "fuzz_$target: REGRESSION INPUT FAILS: $input"
      grep -a -E "check failed|ERROR|SUMMARY" "$build/logs/replay.log" | head -n 5
      failed=1
    fi
  done
done

for target in $targets; do
  mkdir -p "$build/found/$target"
  dictionary=""
  [ -f "$source_dir/$target.dict" ] && dictionary="-dict=$source_dir/$target.dict"
  # shellcheck disable=SC2086
  "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" $dictionary \
    "$build/found/$target" "$source_dir/corpus/$target" >"$build/logs/$target.log" 2>&1 &
  echo $! >"$build/logs/$target.pid"
done

for target in $targets; do
  if wait "$(cat "$build/logs/$target.pid")"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$target.log")
    echo "fuzz_$target: no fault in $runs runs of ${seconds}s"
  else
    echo "fuzz_$target: FAULT FOUND (log: $build/logs/$target.log)"
    tail -n 40 "$build/logs/$target.log"
    failed=1
  fi
done
exit $failed
