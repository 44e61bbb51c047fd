#!/bin/sh
# libfaketime names its shared-memory file and semaphore in /dev/shm after
# the process that made them, and a process killed before it could remove
# them leaves them behind. A later process that is given the same pid then
# fails at start ("shm_open failed: File exists"). Removes the pairs whose
# process is gone; a live process keeps its own.
set -eu
for file in /dev/shm/faketime_shm_* /dev/shm/sem.faketime_sem_*; do
  [ -e "$file" ] || continue
  pid=${file##*_}
  case "$pid" in
    '' | *[!0-9]*) continue ;;
  esac
  [ -d "/proc/$pid" ] || rm -f "$file"
done
