#!/usr/bin/env python3
"""Benchmark of kr_view --json and --html over large color directories.

Builds color directories of 12,500, 25,000 and 50,000 records (collection
files of 1,000 current-layout records each, one color file), runs each
output form several times and reports the median wall time and the peak
resident memory of the process (GNU time's %M, which measures the program
itself rather than the interpreter that starts it).  Time
should grow with the records and memory should not.  A script, not a test:

    python3 bench/view_bench.py --exe build/kr_view --work /dev/shm/krviewbench
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

RECORDS_PER_FILE = 1000
SIZES = (12_500, 25_000, 50_000)
DIVINE_WILL = "神の思し召し".encode("cp932")


def record(n: int) -> bytes:
    name = b"G_Color %02d/%02d %02d:%02d:%02d " % (n % 12 + 1, n % 28 + 1, n % 24, n % 60, n % 59)
    lines = [name] + [b"%2d,%2d,%2d" % ((n + i) % 16, (n * 3 + i) % 16, (n * 7 + i) % 16)
                      for i in range(15)]
    lines.append(b"".join(b"%2d," % ((n + i) % 8) for i in range(16)))
    return b"".join(line + b"\r\n" for line in lines + [b""])


def make_directory(path: str, records: int) -> None:
    os.makedirs(path)
    lines = record(0).split(b"\r\n")  # data name, 15 palette lines, attributes
    with open(os.path.join(path, "KR_COLOR.DAT"), "wb") as f:
        f.write(b"".join(line + b"\r\n" for line in lines[1:17] + [lines[0], DIVINE_WILL]))
    for file_number in range(records // RECORDS_PER_FILE):
        body = b"".join(record(file_number * RECORDS_PER_FILE + i) for i in range(RECORDS_PER_FILE))
        with open(os.path.join(path, "BIG%05d.COL" % file_number), "wb") as f:
            f.write(b"<<Color Data for KRHUE>>\r\n\r\n" + body)


def run_once(command, stdout, work: str) -> tuple:
    """Wall time in seconds and peak memory in MiB of one run."""
    measured = os.path.join(work, "time.txt")
    start = time.perf_counter()
    done = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", measured] + command,
                          stdout=stdout, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        raise SystemExit(f"{command} failed: {done.stderr.decode()}")
    with open(measured) as f:
        kilobytes = f.read().split()[-1]
    return elapsed, int(kilobytes) / 1024


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", default="/dev/shm/krviewbench")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.access("/usr/bin/time", os.X_OK):
        raise SystemExit("GNU time is needed: apt-get install time")
    if os.path.exists(args.work):
        shutil.rmtree(args.work)
    os.makedirs(args.work)
    print(f"{'records':>8}  {'form':6}  {'median time':>11}  {'per record':>10}  "
          f"{'peak memory':>11}  {'output':>9}")
    try:
        for records in SIZES:
            directory = os.path.join(args.work, f"color{records}")
            make_directory(directory, records)
            for form in ("--json", "--html"):
                page = os.path.join(args.work, "gallery.html")
                times, peaks = [], []
                for _ in range(args.runs):
                    if form == "--json":
                        out_path = os.path.join(args.work, "out.json")
                        with open(out_path, "wb") as out:
                            elapsed, peak = run_once([exe, "--json", directory], out, args.work)
                    else:
                        out_path = page
                        elapsed, peak = run_once([exe, "--html", page, directory],
                                                 subprocess.DEVNULL, args.work)
                    times.append(elapsed)
                    peaks.append(peak)
                size = os.path.getsize(out_path) / (1024 * 1024)
                median = statistics.median(times)
                print(f"{records:>8}  {form:6}  {median * 1000:>8.1f} ms  "
                      f"{median / records * 1e6:>7.2f} µs  {max(peaks):>7.1f} MiB  "
                      f"{size:>5.1f} MiB")
            shutil.rmtree(directory)
    finally:
        shutil.rmtree(args.work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
