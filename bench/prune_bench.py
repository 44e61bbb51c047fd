#!/usr/bin/env python3
"""Benchmark of kr_col prune beside kr_col check on the same files.

Collection files of sets drawn as divine-will mode draws them (one a
second), in three shapes of 50,000 records: 50 files of 1,000, 250 of 200,
10 of 5,000. Each run of prune starts from a fresh copy of the directory
(the copy is not timed); check --contrast reads the same files. The median
wall time of each, their ratio, and the peak resident memory (GNU time's
%M) are reported. A script, not a test:

    python3 bench/prune_bench.py --exe build/kr_col --work /dev/shm/krprune
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))
from program_model import HEADER, crlf, divine_lines, now_of, epoch_of  # noqa: E402

RECORDS = 50_000
START = epoch_of("2027-01-01 00:00:00")


def record(second: int) -> bytes:
    lines = divine_lines(now_of(second))
    return crlf([lines[16]] + lines[:16] + [b""])


def make_directory(path: str, files: int, records) -> None:
    os.makedirs(path)
    per_file = RECORDS // files
    for number in range(files):
        data = crlf([HEADER, ""]) + b"".join(records[number * per_file:(number + 1) * per_file])
        with open(os.path.join(path, f"C{number:05d}.COL"), "wb") as f:
            f.write(data)


def timed(command):
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if done.returncode not in (0, 1):
        sys.exit(f"{' '.join(command)}: status {done.returncode}: {done.stderr.decode()[-300:]}")
    return seconds, int(done.stderr.decode().split()[-1])


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--contrast", default="1.5")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    shutil.rmtree(args.work, ignore_errors=True)
    records = [record(START + i) for i in range(RECORDS)]
    print(f"prune --contrast {args.contrast} beside check --contrast {args.contrast}, "
          f"{RECORDS:,} records, median of {args.runs} runs")
    print(f"{'files':28} {'check s':>8} {'prune s':>8} {'ratio':>6} {'check KiB':>10} {'prune KiB':>10}")
    for files in (50, 250, 10):
        source = os.path.join(args.work, f"source{files}")
        make_directory(source, files, records)
        checks, prunes, check_memory, prune_memory = [], [], 0, 0
        for _ in range(args.runs):
            copy = os.path.join(args.work, "copy")
            shutil.rmtree(copy, ignore_errors=True)
            shutil.copytree(source, copy)
            seconds, memory = timed([exe, "check", "--contrast", args.contrast, copy])
            checks.append(seconds)
            check_memory = max(check_memory, memory)
            seconds, memory = timed([exe, "prune", "--contrast", args.contrast, copy])
            prunes.append(seconds)
            prune_memory = max(prune_memory, memory)
        check, prune = statistics.median(checks), statistics.median(prunes)
        label = f"{files} files of {RECORDS // files:,} records"
        print(f"{label:28} {check:8.3f} {prune:8.3f} {prune / check:6.2f} {check_memory:10d} "
              f"{prune_memory:10d}")
    shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
