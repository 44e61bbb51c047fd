#!/usr/bin/env python3
"""Benchmark of kr_tints against its floor (not a test).

The floor (bench/floor.c) is, for each directory and mode, the system calls
that mode cannot avoid and nothing else: this script computes the run's
data beforehand from the test model (tests/lib: the draw, the file layouts,
the reports) and compiles it into the floor as a plan of steps, so that the
floor lists, stats, reads, writes, syncs and renames without parsing,
drawing or sorting anything. Before timing, each directory is run once by
every side, and the reports and the files left behind must be byte for byte
the same.

Directories (on --work, tmpfs by default):
  files-N    N collection files of 8 records (N = 1,000, 10,000, 50,000),
             a divine-will KR_COLOR.DAT; /FS appends to a pending file of 3
             records, /FS new starts a pending file
  records-R  10 collection files, one of R records (R = 1,000, 10,000); the clock
             is frozen where /RS draws that file and its last record

Both sides run under one frozen clock, the same way: bench/freeze.c
preloaded (LD_PRELOAD), which gives time(), gettimeofday() and the real-time
clocks a fixed instant and does nothing else. (Not libfaketime: Debian's
0.9.10 ignores FAKETIME_DISABLE_SHM and makes and removes a semaphore and a
shared-memory file in every process.) Program and floor run in alternating
pairs (the order swapped every pair), each started by bench/spawn.c, which
times it from spawn to exit and reports its own peak resident set (wait4).
Figures are medians over --pairs pairs; "ratio" divides the program's median by
the floor's, "paired" is the median of each pair's own ratio (the runs of a
pair follow each other, so a change in the machine's speed between pairs
cancels out of it). A first row times start-up alone
(kr_tints /Z, a wrong parameter and so its first check, against the floor
writing the same message). /GS has two floors, the hundred look-ups for debris and one read of
the directory instead; the cheaper counts. /RS of files-N also runs the
floor without the stats that leave out files of 2 GiB or more ("unsized",
not a floor: it cannot keep that rule), to show what the rule costs. For /RS
of records-R the floor is those calls with the plainest count of the line
feeds in the bytes it reads, a byte at a time (the draw must find its line);
"uncounted" runs the calls alone.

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
from floor_plan import scaled, write_plans  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FILE_COUNTS = (1000, 10000, 50000)
RECORD_COUNTS = (1000, 10000)
SMALL_RECORDS = 8
PENDING_RECORDS = 3
PENDING_NAME = "GD0313_0.DAT"
GOAL_RATIO = 1.25
DEFAULT_NOW = "2026-03-14 09:26:53"
PLAN_OF = {"/RS": "RS", "/GS": "GS", "/FS": "FS", "/FS new": "FS-new"}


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

    def contents(self) -> List[Tuple[str, bytes]]:
        """The collection files: (name, bytes), by index."""
        small = collection([record(name23(f"SMALL {n}"), n) for n in range(SMALL_RECORDS)])
        big = b""
        if self.big_index is not None:
            big = collection([record(name23(f"BIG {n:05d}"), n) for n in range(self.big_records)])
        return [(self.name(i), big if i == self.big_index else small) for i in range(self.files)]

    def build(self) -> List[Tuple[str, bytes]]:
        shutil.rmtree(self.root, ignore_errors=True)
        os.makedirs(self.color)
        files = self.contents()
        # Made in a shuffled order: a directory lists its entries in an order
        # of its own, rarely that of their names.
        order = list(range(self.files))
        random.Random(self.files).shuffle(order)
        for index in order:
            name, data = files[index]
            with open(os.path.join(self.color, name), "wb") as f:
                f.write(data)
        self.restore("/RS")
        return files

    def restore(self, mode: str) -> None:
        """The state every run of `mode` starts from."""
        if mode in ("/FS", "/FS new"):
            with open(os.path.join(self.color, "KR_COLOR.DAT"), "wb") as f:
                f.write(self.divine)
        for name in (PENDING_NAME, PENDING_NAME[:-3] + "COL", self.new_pending):
            path = os.path.join(self.color, name)
            if os.path.exists(path):
                os.remove(path)
        if mode == "/FS":
            with open(os.path.join(self.color, PENDING_NAME), "wb") as f:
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
               mode: str, expect_status: int = 0) -> None:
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
    if program[0] != expect_status:
        raise SystemExit(f"{directory.root} {mode}: exit status {program[0]}")
    if directory.big_records is not None and mode == "/RS":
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
    # The floor is the cheapest of the floor sides (/GS has two).
    floors = [side for side in sides if side.startswith("floor")]
    best = min(floors, key=lambda side: result[side + "_ms"])
    result["best_ms"] = result[best + "_ms"]
    result["best_kib"] = result[best + "_kib"]
    result["best"] = best
    result["ratio"] = result["program_ms"] / result["best_ms"]
    # The median of each pair's own ratio: the two runs of a pair follow
    # each other, so a drift in the machine's speed between pairs cancels.
    result["paired"] = statistics.median(p / f for p, f in zip(times["program"], times[best]))
    return result


def build_tools(work: str) -> str:
    """The static launcher and the clock; the floors are built per
    directory (build_floor)."""
    global FREEZER
    launcher = os.path.join(work, "spawn")
    FREEZER = os.path.join(work, "freeze.so")
    subprocess.run(["gcc", "-O2", "-shared", "-fPIC", "-o", FREEZER, os.path.join(HERE, "freeze.c")],
                   check=True)
    subprocess.run(["gcc", "-O2", "-static", "-o", launcher, os.path.join(HERE, "spawn.c")],
                   check=True)
    return launcher


def build_floor(work: str, directory: Directory, files: List[Tuple[str, bytes]]) -> str:
    """The floor of `directory`, its plans compiled in; dynamically linked,
    as kr_tints is, so that the same preloaded clock reaches it."""
    label = os.path.basename(directory.root)
    plan = os.path.join(work, f"plan-{label}.h")
    floor = os.path.join(work, f"floor-{label}")
    # The names as the directory lists them: the floor stats them in that
    # order, as a listing does (in another order each stat finds its entry
    # colder, and costs more).
    listed = os.listdir(directory.color)
    write_plans(plan, directory.now, files, listed, PENDING_NAME, directory.pending,
                directory.new_pending)
    subprocess.run(["gcc", "-O2", f'-DFLOOR_PLAN="{plan}"', "-o", floor,
                    os.path.join(HERE, "floor.c")], check=True)
    return floor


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
    launcher = build_tools(work)
    devnull = os.open(os.devnull, os.O_WRONLY)

    plan = [(Directory(os.path.join(work, f"files-{n}"), n, None), ["/RS", "/GS", "/FS", "/FS new"])
            for n in FILE_COUNTS]
    plan += [(Directory(os.path.join(work, f"records-{r}"), 10, r), ["/RS"]) for r in RECORD_COUNTS]
    if options.only:
        plan = [(d, m) for d, m in plan if os.path.basename(d.root) in options.only]
    rows = []
    print(f"medians of {options.pairs} alternating pairs; ms from spawn to exit, peak KiB; "
          f"the floor is the cheaper of /GS's two")
    print(f"{'directory':<16}{'mode':<9}{'program':>10}{'floor':>10}{'ratio':>7}{'paired':>7}"
          f"{'program':>10}{'floor':>9}{'extra':>8}  other sides")

    def show(label: str, mode: str, r: Dict[str, float]) -> None:
        others = "  ".join(f"{side} {r[side + '_ms']:.2f}ms" for side in sorted(
            k[:-3] for k in r if k.endswith("_ms") and k not in ("program_ms", "best_ms"))
            if side != r["best"])
        print(f"{label:<16}{mode:<9}{r['program_ms']:8.2f}ms{r['best_ms']:8.2f}ms"
              f"{r['ratio']:7.2f}{r['paired']:7.2f}{r['program_kib']:7.0f}KiB{r['best_kib']:6.0f}KiB"
              f"{r['program_kib'] - r['best_kib']:+7.0f}  {others}", flush=True)

    for index, (directory, modes) in enumerate(plan):
        files = directory.build()
        floor = build_floor(work, directory, files)
        if index == 0 and not options.only:
            # Start-up alone: a wrong parameter, the first check kr_tints makes.
            sides = {"program": [exe, "/Z"], "floor": [floor, "start-up"]}
            check_same(launcher, sides, directory, "/RS", expect_status=1)
            show("start-up", "", run_pairs(launcher, sides, directory, "/RS", options.pairs,
                                           devnull, expect_status=1))
        for mode in modes:
            counted = mode == "/RS" and directory.big_records is not None
            sides = {"program": mode_argv(exe, mode),
                     "floor": [floor, "RS-counted" if counted else PLAN_OF[mode]]}
            if mode == "/GS":
                sides["floor_read"] = [floor, "GS-read"]
            if mode == "/RS" and directory.big_records is None:
                sides["unsized"] = [floor, "RS-unsized"]
            if counted:
                sides["uncounted"] = [floor, "RS"]
            check_same(launcher, sides, directory, mode)
            r = run_pairs(launcher, sides, directory, mode, options.pairs, devnull)
            rows.append((directory, mode, r))
            show(os.path.basename(directory.root), mode, r)
        if not options.keep:
            shutil.rmtree(directory.root)

    if options.only:
        return 0

    print("\nGoal:")
    worst = max((r["ratio"], os.path.basename(d.root), m) for d, m, r in rows)
    print(f"  every mode within {GOAL_RATIO:.2f}x of the floor at 1,000, 10,000 and 50,000 files "
          f"and on the 10,000-record file: worst {worst[0]:.2f} ({worst[2]}, {worst[1]}) - "
          f"{'met' if worst[0] <= GOAL_RATIO else 'missed'}")
    worst_paired = max((r["paired"], os.path.basename(d.root), m) for d, m, r in rows)
    print(f"  the same by the median of each pair's ratio: worst {worst_paired[0]:.2f} "
          f"({worst_paired[2]}, {worst_paired[1]}) - "
          f"{'met' if worst_paired[0] <= GOAL_RATIO else 'missed'}")
    for mode in ("/RS", "/FS", "/FS new"):
        for a, b in zip(FILE_COUNTS, FILE_COUNTS[1:]):
            cost = {side: (figure(rows, f"files-{b}", mode, side)
                           - figure(rows, f"files-{a}", mode, side)) / (b - a) * 1e3
                    for side in ("program", "best")}
            print(f"  {mode} cost per file, {a:,} to {b:,} files: program {cost['program']:.3f} us, "
                  f"floor {cost['best']:.3f} us")
    for d, m, r in rows:
        if "uncounted_ms" in r:
            print(f"  /RS on {os.path.basename(d.root)}: the floor's count of the line feeds "
                  f"{r['best_ms'] - r['uncounted_ms']:.2f} ms, the program "
                  f"{r['program_ms'] - r['uncounted_ms']:.2f} ms over the calls alone")
    extra = max((r["program_kib"] - r["best_kib"], os.path.basename(d.root), m) for d, m, r in rows)
    print(f"  peak memory: at most {extra[0]:+.0f} KiB against the floor ({extra[2]}, {extra[1]})")
    unsized = [(d, r) for d, m, r in rows if "unsized_ms" in r]
    print("\nWhat the 2 GiB rule's stats cost (/RS by the floor without them; not a floor):")
    print("  " + ", ".join(f"{d.files:,} files {r['unsized_ms']:.2f} ms" for d, r in unsized))
    for (a, ra), (b, rb) in zip(unsized, unsized[1:]):
        print(f"  per file, {a.files:,} to {b.files:,} files: "
              f"{(rb['unsized_ms'] - ra['unsized_ms']) / (b.files - a.files) * 1e3:.3f} us")
    frozen = sorted({(os.path.basename(d.root), d.now) for d, _, _ in rows})
    print("\nfrozen clock: " + ", ".join(f"{label} {now}" for label, now in frozen))
    return 0


def figure(rows, label: str, mode: str, side: str) -> float:
    return next(r[side + "_ms"] for d, m, r in rows
                if os.path.basename(d.root) == label and m == mode)


if __name__ == "__main__":
    sys.exit(main())
