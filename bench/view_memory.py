#!/usr/bin/env python3
"""Peak memory of kr_view against its budget: 64 MiB plus 2 KiB for each
color set it shows.

Each case is a collection file; kr_view lists it (standard output counted
line by line: one line a set), writes its JSON document and its HTML page
(both to the pipe).
GNU time's %M gives the peak resident memory of kr_view itself.  Cases:
whole current-layout records; a sparse file of NUL bytes (a file whose
records a draw counts by its size, but that holds no line); a file of line
feeds only (the most lines for the fewest bytes); and a sparse file of
2 GiB + 1, which kr_view refuses from its size without reading it.  A
script, not a test:

    python3 bench/view_memory.py --exe build/kr_view --work /dev/shm/krviewmem
    python3 bench/view_memory.py --exe build/kr_view --sparse-mib 2047   # the 2 GiB - 1 file
"""

import argparse
import os
import shutil
import subprocess
import sys

from view_bench import record  # the same records as the viewer's benchmark

MiB = 1024 * 1024
BUDGET_BASE = 64 * MiB
BUDGET_PER_SET = 2048
HEADER = b"<<Color Data for KRHUE>>\r\n\r\n"


def make_records(path: str, count: int) -> None:
    with open(path, "wb") as f:
        f.write(HEADER)
        for start in range(0, count, 1000):
            f.write(b"".join(record(n) for n in range(start, min(count, start + 1000))))


def make_sparse(path: str, size: int) -> None:
    with open(path, "wb") as f:
        f.truncate(size)


def make_line_feeds(path: str, size: int) -> None:
    with open(path, "wb") as f:
        for _ in range(size // MiB):
            f.write(b"\n" * MiB)


def measure(command, work: str) -> tuple:
    """Peak resident bytes, the lines of standard output and the exit status."""
    measured = os.path.join(work, "time.txt")
    process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", measured] + command,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    lines = 0
    for chunk in iter(lambda: process.stdout.read(1 << 20), b""):
        lines += chunk.count(b"\n")
    status = process.wait()
    with open(measured) as f:
        kilobytes = int(f.read().split()[-1])
    return kilobytes * 1024, lines, status


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", default="/dev/shm/krviewmem")
    parser.add_argument("--records", type=int, default=200_000)
    parser.add_argument("--sparse-mib", type=int, default=512,
                        help="size of the sparse file in MiB, less one byte")
    parser.add_argument("--line-feed-mib", type=int, default=64)
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    if not os.access("/usr/bin/time", os.X_OK):
        raise SystemExit("GNU time is needed: apt-get install time")
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    cases = [
        (f"{args.records} records", "RECORDS.COL", lambda p: make_records(p, args.records)),
        (f"sparse {args.sparse_mib} MiB - 1", "SPARSE.COL",
         lambda p: make_sparse(p, args.sparse_mib * MiB - 1)),
        (f"line feeds {args.line_feed_mib} MiB", "FEEDS.COL",
         lambda p: make_line_feeds(p, args.line_feed_mib * MiB)),
        ("sparse 2 GiB + 1", "HUGE.COL", lambda p: make_sparse(p, 2048 * MiB + 1)),
    ]
    print(f"{'case':24}  {'form':9}  {'sets':>9}  {'peak':>10}  {'budget':>10}  verdict")
    over = 0
    try:
        for name, file_name, make in cases:
            path = os.path.join(args.work, file_name)
            make(path)
            # The listing tells how many sets kr_view shows: one line each.
            peak, sets, status = measure([exe, path], args.work)
            runs = [("listing", peak, status)]
            # The page goes to the pipe: a page of millions of cards would
            # fill the disk.
            for form in (["--json"], ["--html", "-"]):
                form_peak, _, form_status = measure([exe] + form + [path], args.work)
                runs.append((form[0], form_peak, form_status))
            budget = BUDGET_BASE + BUDGET_PER_SET * sets
            for form, peak, status in runs:
                verdict = "within" if peak <= budget else "OVER"
                over += peak > budget
                print(f"{name:24}  {form:9}  {sets:>9}  {peak / MiB:>6.1f} MiB  "
                      f"{budget / MiB:>6.1f} MiB  {verdict} (exit {status})")
            os.remove(path)
    finally:
        shutil.rmtree(args.work, ignore_errors=True)
    return 1 if over else 0


if __name__ == "__main__":
    sys.exit(main())
