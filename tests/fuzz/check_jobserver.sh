#!/bin/sh
# The fuzz targets' inner build shares the outer make's job slots: building
# their target with -j says nothing of a jobserver it could not use.
# Usage: check_jobserver.sh BUILD_DIR
set -u
output=$(cmake --build "$1" --target kr_fuzz_targets -j 2 2>&1)
status=$?
if [ $status -ne 0 ]; then
  printf '%s\n' "$output"
  echo "the fuzz targets did not build"
  exit 1
fi
if printf '%s\n' "$output" | grep -i "jobserver"; then
  echo "the inner build ran without the outer build's job slots"
  exit 1
fi
echo "inner build shares the job slots: 1 passed, 0 failed"
