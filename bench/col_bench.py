#!/usr/bin/env python3
"""Benchmark of kr_col check over 50,000 records.

Three color directories of 50,000 current-layout records each: 50 clean
collection files of 1,000 records; the same stored with bare line feeds (a
problem in every file); one file of 50,000 records (past 32767 records a
draw skips some, so thousands of problem lines).  Each is checked several
times, with and without --json; the median wall time and the peak resident
memory (GNU time's %M, the program itself) are reported.  A script, not a
test:

    python3 bench/col_bench.py --exe build/kr_col --work /dev/shm/krcolbench
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

from view_bench import record  # the same records as the viewer's benchmark

RECORDS = 50_000
HEADER = b"<<Color Data for KRHUE>>\r\n\r\n"


def make_directory(path: str, files: int, bare: bool) -> None:
    os.makedirs(path)
    per_file = RECORDS // files
    for number in range(files):
        data = HEADER + b"".join(record(number * per_file + i) for i in range(per_file))
        if bare:
            data = data.replace(b"\r", b"")
        with open(os.path.join(path, f"C{number:05d}.COL"), "wb") as f:
            f.write(data)


def measure(command, runs: int):
    times, memory, lines = [], 0, 0
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
        if done.returncode not in (0, 1):
            sys.exit(f"{' '.join(command)}: status {done.returncode}: {done.stderr.decode()}")
        memory = max(memory, int(done.stderr.decode().split()[-1]))
        lines = done.stdout.count(b"\n")
    return statistics.median(times), memory, lines


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    shutil.rmtree(args.work, ignore_errors=True)
    shapes = [("50 files of 1,000 records", 50, False),
              ("50 files of 1,000 records, bare line feeds", 50, True),
              ("one file of 50,000 records", 1, False)]
    print(f"{'directory':44} {'form':7} {'median s':>9} {'peak KiB':>9} {'lines':>6}")
    for label, files, bare in shapes:
        path = os.path.join(args.work, f"d{files}{'b' if bare else ''}")
        make_directory(path, files, bare)
        for form in ([], ["--json"]):
            seconds, memory, lines = measure([exe, "check", *form, path], args.runs)
            print(f"{label:44} {'json' if form else 'text':7} {seconds:9.3f} {memory:9d} {lines:6d}")
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
