#!/usr/bin/env python3
"""Benchmark of kr_tints on large color directories (not a test).

Builds color directories of 2,500, 5,000 and 10,000 .COL files, one of
them a collection file of 1,820 records, and freezes the clock at a second
whose draws pick that file and its last record, so that /RS lists every file
and reads every line of the big file. For /RS, /GS and /FS it reports the
whole-process wall time and the peak memory (maximum resident set size, from
GNU time) as medians over --runs runs, beside a floor run in the same way
that does the same input and output with standard tools:

  /RS  sh -c 'ls -s COLOR >/dev/null; cat COLOR/<big file> >/dev/null'
       (every name and size, as the listing needs, and every line read)
  /GS  sh -c 'cat COLOR/KR_COLOR.DAT >COLOR/FLOOR.TMP'
       (one color file written)
  /FS  sh -c 'ls COLOR >/dev/null; cat COLOR/KR_COLOR.DAT >>COLOR/FLOOR.TMP'
       (every name, the color file read, one record's worth appended)

Program and floor alike run under the faketime that the program needs, in
turns. A second series keeps ten files and draws the last record of files of
1,820, 3,640 and 7,280 records, for the growth with the lines read.

Usage: python3 bench/bench.py --exe build/kr_tints [--runs 11] [--work build-bench]
Put --work on a tmpfs (for example /dev/shm/krbench) for steady figures where
the host reclaims its disk cache between runs.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from typing import Dict, List, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402  (the draw and the file layouts, as the tests model them)

RECORDS = 1820
PENDING_RECORDS = 3
GOAL_RATIO = 1.5
GOAL_PEAK_KIB = 4096
GNU_TIME = "/usr/bin/time"


def seed_drawing_last(records: int) -> int:
    """The first clock seed whose second draw (the record draw of
    random-select) picks the last of `records` records."""
    for seed in range(0x10000):
        generator = harness.Generator(seed)
        generator.raw()
        if generator.scaled(records) == records - 1:
            return seed
    raise SystemExit(f"no seed draws record {records - 1}")


class Directory:
    """A generated color directory: `files` .COL files in all, the one at
    directory-order index `big_index` holding `records` records."""

    def __init__(self, root: str, files: int, records: int):
        self.root = root
        self.files = files
        self.records = records
        self.seed = seed_drawing_last(records)
        self.now = harness.time_with_seed(self.seed, after="2026-03-14 00:00:00")
        self.big_index = harness.Generator(self.seed).scaled(files)
        self.big_name = f"F{self.big_index:05d}.COL"
        self.color = os.path.join(root, "COLOR")
        self.divine = harness.divine_file(self.now)
        names = [harness.name23(f"BENCH {n:04d}") for n in range(records)]
        self.big = harness.collection([harness.record(name, n) for n, name in enumerate(names)])
        self.last_name = names[-1]
        self.pending = harness.collection(
            [harness.record(harness.name23(f"PENDING {n}"), n) for n in range(PENDING_RECORDS)])

    def build(self) -> None:
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.color)
        small = harness.collection([harness.record(harness.name23("SMALL"), 1)])
        for index in range(self.files):
            with open(os.path.join(self.color, f"F{index:05d}.COL"), "wb") as f:
                f.write(self.big if index == self.big_index else small)
        self.restore()

    def restore(self) -> None:
        """KR_COLOR.DAT back to a divine-will set, the pending file back to
        its first records, no floor output."""
        for name, data in [("KR_COLOR.DAT", self.divine), ("GD0313_0.DAT", self.pending)]:
            with open(os.path.join(self.color, name), "wb") as f:
                f.write(data)
        for name in ("FLOOR.TMP", "GD0313_0.COL"):
            if os.path.exists(os.path.join(self.color, name)):
                os.remove(os.path.join(self.color, name))


def ensure_gnu_time() -> None:
    """GNU time reports the peak memory; Debian's package is `time`."""
    if os.path.exists(GNU_TIME):
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "-q", "time"], check=True)


def measure(command: List[str], cwd: str) -> Tuple[float, int]:
    """Wall seconds and peak resident KiB of one run of `command`: the peak
    from GNU time, the wall time around it (so that its own small start-up
    is in every figure alike)."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        done = subprocess.run([GNU_TIME, "-f", "%M", "-o", report.name] + command, cwd=cwd,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        peak = int(report.read().split()[-1])
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)} failed in {cwd}")
    return wall, peak


def run_mode(exe: str, directory: Directory, mode: str, runs: int) -> Dict[str, float]:
    clock = ["faketime", "-f", directory.now]
    program = clock + [exe, mode, "COLOR"]
    floors = {
        "/RS": f"ls -s COLOR >/dev/null; cat COLOR/{directory.big_name} >/dev/null",
        "/GS": "cat COLOR/KR_COLOR.DAT >COLOR/FLOOR.TMP",
        "/FS": "ls COLOR >/dev/null; cat COLOR/KR_COLOR.DAT >>COLOR/FLOOR.TMP",
    }
    floor = clock + ["sh", "-c", floors[mode]]
    results = {"program": [], "floor": []}
    for attempt in range(runs + 1):  # the first of each is a warm-up
        for kind, command in (("program", program), ("floor", floor)):
            directory.restore()
            measured = measure(command, directory.root)
            if attempt > 0:
                results[kind].append(measured)
    medians = {}
    for kind, values in results.items():
        medians[kind + "_ms"] = 1000 * statistics.median(v[0] for v in values)
        medians[kind + "_kib"] = statistics.median(v[1] for v in values)
    medians["ratio"] = medians["program_ms"] / medians["floor_ms"]
    return medians


def check_draw(exe: str, directory: Directory) -> None:
    """The frozen clock must make /RS copy the big file's last record."""
    directory.restore()
    out = subprocess.run(["faketime", "-f", directory.now, exe, "/RS", "COLOR"],
                         cwd=directory.root, stdout=subprocess.PIPE, check=True).stdout
    if directory.big_name.encode() not in out or directory.last_name.encode() not in out:
        raise SystemExit(f"/RS did not draw the last record of {directory.big_name}: {out!r}")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--work", default="build-bench")
    parser.add_argument("--keep", action="store_true", help="keep the generated directories")
    options = parser.parse_args()
    exe = os.path.abspath(options.exe)
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    os.environ["TZ"] = "UTC"
    os.environ["LC_ALL"] = "C"
    ensure_gnu_time()

    file_series = [(files, RECORDS) for files in (2500, 5000, 10000)]
    line_series = [(10, records) for records in (1820, 3640, 7280)]
    rows = []
    for files, records in file_series + line_series:
        directory = Directory(os.path.join(work, f"files{files}-records{records}"), files, records)
        directory.build()
        check_draw(exe, directory)
        modes = ["/RS", "/GS", "/FS"] if (files, records) in file_series else ["/RS"]
        for mode in modes:
            result = run_mode(exe, directory, mode, options.runs)
            rows.append((files, records, mode, result))
            print(f"{files:6d} files, big file of {records:4d} records, {mode}: "
                  f"program {result['program_ms']:6.2f} ms {result['program_kib']:5.0f} KiB | "
                  f"floor {result['floor_ms']:6.2f} ms {result['floor_kib']:5.0f} KiB | "
                  f"ratio {result['ratio']:4.2f}", flush=True)
        if not options.keep:
            shutil.rmtree(directory.root)

    bare = sorted(measure(["faketime", "-f", "2026-03-14 00:00:00", "true"], work)
                  for _ in range(options.runs))[options.runs // 2]
    print(f"\nfaketime alone (faketime -f ... true), in every figure above: "
          f"{1000 * bare[0]:.2f} ms, {bare[1]} KiB")
    print(f"medians of {options.runs} runs each; frozen times:")
    for files, records in file_series + line_series:
        d = Directory("", files, records)
        print(f"  {files} files, {records} records: {d.now} (seed {d.seed}), "
              f"big file {d.big_name}")

    print("\nGoals:")
    worst = max(rows, key=lambda row: row[3]["ratio"])
    print(f"  within {GOAL_RATIO}x the floor: worst {worst[3]['ratio']:.2f} ({worst[2]}, "
          f"{worst[0]} files) - {'met' if worst[3]['ratio'] <= GOAL_RATIO else 'missed'}")
    peak = max(rows, key=lambda row: row[3]["program_kib"])
    print(f"  peak memory under {GOAL_PEAK_KIB} KiB: worst {peak[3]['program_kib']:.0f} KiB "
          f"({peak[2]}, {peak[0]} files) - "
          f"{'met' if peak[3]['program_kib'] < GOAL_PEAK_KIB else 'missed'}")
    for mode in ("/RS", "/FS"):
        times = {f: r["program_ms"] for f, n, m, r in rows if m == mode and (f, n) in file_series}
        steps = [(times[b] - times[a]) / (b - a) * 1000 for a, b in ((2500, 5000), (5000, 10000))]
        print(f"  {mode} cost per file: {steps[0]:.2f} us (2,500 to 5,000 files), "
              f"{steps[1]:.2f} us (5,000 to 10,000)")
    times = {n: r["program_ms"] for f, n, m, r in rows if (f, n) in line_series}
    steps = [(times[b] - times[a]) / (18 * (b - a)) * 1e6 for a, b in ((1820, 3640), (3640, 7280))]
    print(f"  /RS cost per line read: {steps[0]:.0f} ns (1,820 to 3,640 records), "
          f"{steps[1]:.0f} ns (3,640 to 7,280)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
