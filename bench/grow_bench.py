#!/usr/bin/env python3
"""Benchmark of kr_col grow: --count 8 --contrast 1.5 from a fixed time,
run again and again into new files; every run must write the same bytes.
Prints the median and the slowest wall time. A script, not a test:

    python3 bench/grow_bench.py --exe build/kr_col --work /dev/shm/krgrow
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--from", dest="start", default="2027-01-01 00:00:00")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    times, outputs = [], set()
    for run in range(args.runs):
        name = os.path.join(args.work, f"G{run:05d}.COL")
        start = time.perf_counter()
        subprocess.run([exe, "grow", name, "--count", "8", "--contrast", "1.5", "--from", args.start],
                       check=True, stdout=subprocess.DEVNULL, env=dict(os.environ, TZ="UTC"))
        times.append(time.perf_counter() - start)
        with open(name, "rb") as f:
            outputs.add(f.read())
    shutil.rmtree(args.work, ignore_errors=True)
    if len(outputs) != 1:
        print(f"{len(outputs)} different files from one --from")
        return 1
    print(f"grow --count 8 --contrast 1.5 --from '{args.start}': {args.runs} runs, the same bytes; "
          f"median {statistics.median(times) * 1000:.1f} ms, slowest {max(times) * 1000:.1f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
