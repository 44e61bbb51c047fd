#!/usr/bin/env python3
"""Benchmark of kr_tints against its floor (not a test).

The floor, bench/floor.c, does the least work each mode needs, with system
calls only: the same listing (each matching file stat-ed, as the 2 GiB rule
of the listing needs), the same sweep for debris, the same held, synced and
renamed temporary file, the same directory lock and syncs. Before timing,
each directory is run once by both and the reports and files left behind
must be byte for byte the same.

Directories (on --work, tmpfs by default):
  files-N    N collection files of 8 records (N = 1,000, 10,000, 50,000),
             a divine-will KR_COLOR.DAT; /FS appends to a pending file of 3
             records, /FS new starts a pending file
  records-R  10 collection files, one of R records (R = 2,000, 10,000); the
             clock is frozen where /RS draws that file and its last record

Both sides run under one frozen clock, the same way: bench/freeze.c
preloaded (LD_PRELOAD), which gives time(), gettimeofday() and the real-time
clocks a fixed instant and does nothing else. (Not libfaketime: Debian's
0.9.10 ignores FAKETIME_DISABLE_SHM and makes and removes a semaphore and a
shared-memory file in every process.) Program and floor run in alternating
pairs (the order swapped every pair), each started by bench/spawn.c, which
times it from spawn to exit and reports its own peak resident set (wait4).
Figures are medians over --pairs pairs. A first row times start-up alone
(kr_tints /XN0, which ends at its first check, against the floor ending at
once). /RS of files-N also runs the floor without the stats that leave out
files of 2 GiB or more ("unsized", not a floor: it cannot keep that rule),
to show what the rule costs.

Usage: python3 bench/bench.py --exe build/kr_tints [--pairs 21] [--work /dev/shm/krbench]
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import time
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "lib"))
from program_model import (Generator, collection, divine_file, epoch_of, name23,  # noqa: E402
                           record, time_with_seed)  # the draw and the file layouts

HERE = os.path.dirname(os.path.abspath(__file__))
FILE_COUNTS = (1000, 10000, 50000)
RECORD_COUNTS = (2000, 10000)
SMALL_RECORDS = 8
PENDING_RECORDS = 3
GOAL_RATIO = 1.3
GOAL_PER_FILE = 1.5
GOAL_PER_BYTE = 2.0
GOAL_PEAK_KIB = 1024
DEFAULT_NOW = "2026-03-14 09:26:53"


def scaled(raw: int, n: int) -> int:
    return (10 * raw * n) // 327671


def raws(seed: int, count: int) -> List[int]:
    generator = Generator(seed)
    return [generator.raw() for _ in range(count)]


class Directory:
    """A generated color directory under `root` (the runs' working
    directory; the color directory is COLOR)."""

    def __init__(self, root: str, files: int, big_records: Optional[int]):
        self.root = root
        self.color = os.path.join(root, "COLOR")
        self.files = files
        self.big_records = big_records
        if big_records is None:
            self.now = DEFAULT_NOW
            self.big_index = None
        else:
            # The first seed whose record draw picks the last record; the
            # file its first draw picks is made the big one.
            seed = next(s for s in range(0x10000)
                        if scaled(raws(s, 2)[1], big_records) == big_records - 1)
            self.now = time_with_seed(seed, after=DEFAULT_NOW)
            self.big_index = scaled(raws(seed, 1)[0], files)
        t = time.strptime(self.now, "%Y-%m-%d %H:%M:%S")
        self.new_pending = f"GD{t.tm_mon:02d}{t.tm_mday:02d}_0.DAT"
        self.divine = divine_file(self.now)
        self.pending = collection(
            [record(name23(f"PENDING {n}"), n) for n in range(PENDING_RECORDS)])

    def name(self, index: int) -> str:
        return f"F{index:05d}.COL"

    def build(self) -> None:
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.color)
        small = collection([record(name23(f"SMALL {n}"), n) for n in range(SMALL_RECORDS)])
        # Made in a shuffled order: a directory lists its entries in an order
        # of its own, rarely that of their names.
        order = list(range(self.files))
        random.Random(self.files).shuffle(order)
        for index in order:
            data = small
            if index == self.big_index:
                data = collection([record(name23(f"BIG {n:05d}"), n)
                                   for n in range(self.big_records)])
            with open(os.path.join(self.color, self.name(index)), "wb") as f:
                f.write(data)
        self.restore("/RS")

    def restore(self, mode: str) -> None:
        """The state every run of `mode` starts from."""
        if mode in ("/FS", "/FS new"):
            with open(os.path.join(self.color, "KR_COLOR.DAT"), "wb") as f:
                f.write(self.divine)
        for name in ("GD0313_0.DAT", "GD0313_0.COL", self.new_pending):
            path = os.path.join(self.color, name)
            if os.path.exists(path):
                os.remove(path)
        if mode == "/FS":
            with open(os.path.join(self.color, "GD0313_0.DAT"), "wb") as f:
                f.write(self.pending)
        if not os.path.exists(os.path.join(self.color, "KR_COLOR.DAT")):
            with open(os.path.join(self.color, "KR_COLOR.DAT"), "wb") as f:
                f.write(self.divine)

    def snapshot(self) -> Dict[str, bytes]:
        out = {}
        for name in os.listdir(self.color):
            if name.startswith("F") and name.endswith(".COL"):
                continue  # never written; compared by size below
            with open(os.path.join(self.color, name), "rb") as f:
                out[name] = f.read()
        out["#files"] = str(len(os.listdir(self.color))).encode()
        return out


FREEZER = ""  # bench/freeze.c, built by build_tools


def environment(now: str) -> Dict[str, str]:
    return {"PATH": "/usr/bin:/bin", "TZ": "UTC", "LC_ALL": "C", "LD_PRELOAD": FREEZER,
            "KR_FROZEN_EPOCH": str(epoch_of(now))}


def spawn(launcher: str, argv: List[str], cwd: str, env: Dict[str, str],
          stdout: int) -> Tuple[int, int, int]:
    """Runs `argv` through the launcher (bench/spawn.c); its wall time in ns
    from spawn to exit, its peak resident KiB and its exit status."""
    done = subprocess.run([launcher] + argv, cwd=cwd, env=env, stdout=stdout,
                          stderr=subprocess.PIPE, check=True)
    wall, peak, status = (int(field) for field in done.stderr.split())
    return wall, peak, status


def mode_argv(exe: str, mode: str) -> List[str]:
    return [exe, mode.split()[0], "COLOR"]


def check_same(launcher: str, sides: Dict[str, List[str]], directory: Directory,
               mode: str) -> None:
    """Every side must print the same report and leave the same files."""
    results = {}
    for side, argv in sides.items():
        directory.restore(mode)
        out = os.path.join(directory.root, "report.out")
        with open(out, "wb") as f:
            _, _, status = spawn(launcher, argv, directory.root, environment(directory.now),
                                 f.fileno())
        with open(out, "rb") as f:
            report = f.read()
        os.remove(out)
        results[side] = (status, report, directory.snapshot())
    program = results["program"]
    for side, result in results.items():
        if result != program:
            raise SystemExit(f"{directory.root} {mode}: program and {side} differ:\n"
                             f"  program {program[0]} {program[1]!r}\n"
                             f"  {side} {result[0]} {result[1]!r}")
    if program[0] != 0:
        raise SystemExit(f"{directory.root} {mode}: exit status {program[0]}")
    if directory.big_records is not None:
        last = f"BIG {directory.big_records - 1:05d}".encode()
        if directory.name(directory.big_index).encode() not in program[1] or last not in program[1]:
            raise SystemExit(f"{directory.root}: /RS did not draw the big file's last record")


def run_pairs(launcher: str, sides: Dict[str, List[str]], directory: Directory, mode: str,
              pairs: int, devnull: int, expect_status: int = 0) -> Dict[str, float]:
    """Medians of `pairs` rounds of every side in turn, the order reversed
    every round."""
    times: Dict[str, List[int]] = {side: [] for side in sides}
    peaks: Dict[str, List[int]] = {side: [] for side in sides}
    env = environment(directory.now)
    names = list(sides)
    for attempt in range(pairs + 1):  # the first round warms up
        for side in (names if attempt % 2 == 0 else names[::-1]):
            directory.restore(mode)
            wall, peak, status = spawn(launcher, sides[side], directory.root, env, devnull)
            if status != expect_status:
                raise SystemExit(f"{side} {mode} failed in {directory.root}")
            if attempt > 0:
                times[side].append(wall)
                peaks[side].append(peak)
    result = {}
    for side in sides:
        result[side + "_ms"] = statistics.median(times[side]) / 1e6
        result[side + "_kib"] = statistics.median(peaks[side])
    result["ratio"] = result["program_ms"] / result["floor_ms"]
    return result


def build_tools(work: str) -> Tuple[str, str]:
    """The floor (dynamically linked, as kr_tints is, so that the same
    preloaded clock reaches it), the static launcher and the clock."""
    global FREEZER
    floor = os.path.join(work, "floor")
    launcher = os.path.join(work, "spawn")
    FREEZER = os.path.join(work, "freeze.so")
    subprocess.run(["gcc", "-O2", "-shared", "-fPIC", "-o", FREEZER, os.path.join(HERE, "freeze.c")],
                   check=True)
    subprocess.run(["gcc", "-O2", "-finput-charset=UTF-8", "-fexec-charset=CP932", "-o", floor,
                    os.path.join(HERE, "floor.c")], check=True)
    subprocess.run(["gcc", "-O2", "-static", "-o", launcher, os.path.join(HERE, "spawn.c")],
                   check=True)
    return floor, launcher


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--pairs", type=int, default=21)
    parser.add_argument("--work", default="/dev/shm/krbench")
    parser.add_argument("--keep", action="store_true", help="keep the generated directories")
    parser.add_argument("--only", action="append", default=[],
                        help="run only this directory (files-N or records-R); repeatable")
    options = parser.parse_args()
    exe = os.path.abspath(options.exe)
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    floor, launcher = build_tools(work)
    devnull = os.open(os.devnull, os.O_WRONLY)

    plan = [(Directory(os.path.join(work, f"files-{n}"), n, None), ["/RS", "/GS", "/FS", "/FS new"])
            for n in FILE_COUNTS]
    plan += [(Directory(os.path.join(work, f"records-{r}"), 10, r), ["/RS"]) for r in RECORD_COUNTS]
    if options.only:
        plan = [(d, m) for d, m in plan if os.path.basename(d.root) in options.only]
    rows = []
    print(f"medians of {options.pairs} alternating pairs; ms from spawn to exit, peak KiB")
    print(f"{'directory':<16}{'mode':<9}{'program':>10}{'floor':>10}{'ratio':>7}"
          f"{'program':>10}{'floor':>9}{'extra':>8}")
    def show(label: str, mode: str, r: Dict[str, float]) -> None:
        print(f"{label:<16}{mode:<9}{r['program_ms']:8.2f}ms{r['floor_ms']:8.2f}ms"
              f"{r['ratio']:7.2f}{r['program_kib']:7.0f}KiB{r['floor_kib']:6.0f}KiB"
              f"{r['program_kib'] - r['floor_kib']:+7.0f}", flush=True)

    if not options.only and plan:
        # Start-up alone: kr_tints ends at its first check, the floor at once.
        first = plan[0][0]
        first.build()
        show("start-up", "", run_pairs(launcher, {"program": [exe, "/XN0"], "floor": [floor]},
                                       first, "/RS", options.pairs, devnull, expect_status=1))
    for directory, modes in plan:
        directory.build()
        for mode in modes:
            sides = {"program": mode_argv(exe, mode), "floor": mode_argv(floor, mode)}
            if mode == "/RS" and directory.big_records is None:
                sides["unsized"] = mode_argv(floor, mode) + ["unsized"]
            check_same(launcher, sides, directory, mode)
            r = run_pairs(launcher, sides, directory, mode, options.pairs, devnull)
            rows.append((directory, mode, r))
            show(os.path.basename(directory.root), mode, r)
        if not options.keep:
            shutil.rmtree(directory.root)

    if options.only:
        return 0

    def figure(label: str, mode: str, side: str) -> float:
        return next(r[side + "_ms"] for d, m, r in rows
                    if os.path.basename(d.root) == label and m == mode)

    print("\nGoals:")
    worst = max((r["ratio"], os.path.basename(d.root), m) for d, m, r in rows
                if d.files >= 10000 or d.big_records == 10000)
    print(f"  every mode within {GOAL_RATIO}x of the floor at 10,000 and 50,000 files and on the "
          f"10,000-record file: worst {worst[0]:.2f} ({worst[2]}, {worst[1]}) - "
          f"{'met' if worst[0] <= GOAL_RATIO else 'missed'}")
    for mode in ("/RS", "/FS", "/FS new"):
        for a, b in ((FILE_COUNTS[0], FILE_COUNTS[1]), (FILE_COUNTS[1], FILE_COUNTS[2])):
            cost = {side: (figure(f"files-{b}", mode, side) - figure(f"files-{a}", mode, side))
                    / (b - a) * 1e3 for side in ("program", "floor")}
            ratio = cost["program"] / cost["floor"]
            print(f"  {mode} cost per file, {a:,} to {b:,} files: program {cost['program']:.3f} us, "
                  f"floor {cost['floor']:.3f} us, ratio {ratio:.2f} - "
                  f"{'met' if ratio <= GOAL_PER_FILE else 'missed'} (goal {GOAL_PER_FILE}x)")
    small, big = RECORD_COUNTS
    skipped = (big - small) * 227  # bytes of the records skipped in addition
    cost = {side: (figure(f"records-{big}", "/RS", side) - figure(f"records-{small}", "/RS", side))
            / skipped * 1e6 for side in ("program", "floor")}
    ratio = cost["program"] / cost["floor"]
    print(f"  line skipping, {small:,} to {big:,} records ({skipped:,} bytes more): program "
          f"{cost['program']:.3f} ns/byte, floor {cost['floor']:.3f} ns/byte, ratio {ratio:.2f} - "
          f"{'met' if ratio <= GOAL_PER_BYTE else 'missed'} (goal {GOAL_PER_BYTE}x)")
    extra = max((r["program_kib"] - r["floor_kib"], os.path.basename(d.root), m) for d, m, r in rows)
    print(f"  peak memory at most the floor's + {GOAL_PEAK_KIB} KiB: worst +{extra[0]:.0f} KiB "
          f"({extra[2]}, {extra[1]}) - {'met' if extra[0] <= GOAL_PEAK_KIB else 'missed'}")
    unsized = [(d, r) for d, m, r in rows if "unsized_ms" in r]
    print("\nWhat the 2 GiB rule's stats cost (/RS by the floor without them; not a floor):")
    print("  " + ", ".join(f"{d.files:,} files {r['unsized_ms']:.2f} ms" for d, r in unsized))
    for (a, ra), (b, rb) in zip(unsized, unsized[1:]):
        print(f"  per file, {a.files:,} to {b.files:,} files: "
              f"{(rb['unsized_ms'] - ra['unsized_ms']) / (b.files - a.files) * 1e3:.3f} us")
    frozen = sorted({(os.path.basename(d.root), d.now) for d, _, _ in rows})
    print("\nfrozen clock: " + ", ".join(f"{label} {now}" for label, now in frozen))
    return 0


if __name__ == "__main__":
    sys.exit(main())
