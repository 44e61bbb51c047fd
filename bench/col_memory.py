#!/usr/bin/env python3
"""Peak memory of kr_col check, mend and apply against the size of the file.

Each command runs once on: a 2 GiB - 1 sparse .COL file (all NUL bytes, one
line); collection files of 4 MB and 40 MB stored with bare line feeds (a
problem in every record, so that mend rewrites them); and a 2 GiB + 1
sparse file, which must be refused from its size without being read.  The
peak resident memory (GNU time's %M) is reported beside the target of
64 MiB, which does not grow with the file.  A script, not a test:

    python3 bench/col_memory.py --exe build/kr_col --work /dev/shm/krcolmemory
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

from view_bench import record  # the same records as the viewer's benchmark

HEADER = b"<<Color Data for KRHUE>>\r\n\r\n"
TARGET_KIB = 64 * 1024


def collection_of(size: int) -> bytes:
    data = bytearray(HEADER)
    number = 0
    while len(data) < size:
        data += record(number)
        number += 1
    return bytes(data).replace(b"\r", b"")


def measure(command, cwd: str):
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    lines = done.stderr.decode(errors="replace").splitlines()
    return done.returncode, seconds, int(lines[-1]), lines[:-1]


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    files = []
    for name, size in (("SPARSE.COL", (2 << 30) - 1), ("HUGE.COL", (2 << 30) + 1)):
        with open(os.path.join(args.work, name), "wb") as f:
            f.truncate(size)
        files.append(name)
    for name, size in (("FOUR.COL", 4 << 20), ("FORTY.COL", 40 << 20)):
        with open(os.path.join(args.work, name), "wb") as f:
            f.write(collection_of(size))
        files.append(name)
    print(f"{'file':11} {'bytes':>11} {'command':14} {'status':>6} {'seconds':>8} "
          f"{'peak KiB':>9} target")
    failed = False
    for name in files:
        size = os.path.getsize(os.path.join(args.work, name))
        for words in (["check"], ["mend", "--dry-run"], ["mend"], ["apply"]):
            command = [exe, *words, name] + (["1"] if words == ["apply"] else [])
            status, seconds, peak, errors = measure(command, args.work)
            within = peak <= TARGET_KIB
            failed |= not within or status not in (0, 1, 2) or \
                (name == "HUGE.COL" and seconds > 1)
            print(f"{name:11} {size:11d} {' '.join(words[:2]):14} {status:6d} {seconds:8.2f} "
                  f"{peak:9d} {'ok' if within else 'OVER'}")
            for line in errors[:2]:
                print(f"{'':11} {line}")
    shutil.rmtree(args.work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
