"""Fault injection against the real kr_tints.

Each scenario is first run once with the fault library loaded but no fault
set: its log lists every file call the run makes (opens, writes, closes,
renames, links, removals). Then every one of those calls is made to fail in a
run of its own, with each of ENOSPC, EIO and EACCES, and every write also as
a disk that fills up halfway through it. Where the run renames with
renameat2, the same is done once more with renameat2 missing (ENOSYS), so
that the link-and-remove way of renaming meets the same faults.

For every faulted run: exit status 1, exactly the error message that names
what failed, and no data lost: every file of the color directory byte for
byte as before and no file added (no ~~~~~~nn.$$$ left, no pending file
created). Three kinds of fault are harmless and must leave the run's result
exactly as without faults: the close of a file that was only read, a
missing renameat2, and the open of the color directory that filing mode
locks against other filings (a run that cannot lock works on alone). A
refused rename of a full pending file to .COL comes after its record was
filed: that record stays, the file keeps its name, and the run ends with
error 12.

Usage: run_faults.py --exe build/kr_tints --shim build/tests/faults/libkr_fault_shim.so
                     --work DIR
"""

import argparse
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

NOW = "2026-03-14 14:05:07"  # faketime's absolute form: the clock stands still
ERRNOS = ["ENOSPC", "EIO", "EACCES"]
EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")

MESSAGES = {
    2: "KR_DATA.DAT が見つかりません。\n",
    5: "{0} をオープンできませんでした。\n",
    6: "KR_COLOR.DAT をオープンできませんでした。\n",
    11: "{0} に書き込めませんでした。\n",
    12: "{0} を {1} にリネームできませんでした。\n",
}


# How the rename report begins, after the filing report.
RENAME_REPORT = "\n  神の思し召しファイルをリネームしました。".encode("cp932")


def example(name: str) -> bytes:
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


def message(code: int, *names: str) -> bytes:
    return MESSAGES[code].format(*names).encode("cp932")


# Small real files: the example color directory's collection files and its
# divine-will KR_COLOR.DAT; pending files cut from the eight-record file.
FILED = example("COLOR/GD0314_0.COL")
DIVINE = example("COLOR/KR_COLOR.DAT")
SUMMER = example("COLOR/SUMMER.COL")
OLDSTYLE = example("COLOR/OLDSTYLE.COL")
KR_DATA = example("KR_DATA.DAT")
OLD_COLOR = SUMMER[28:28 + 175] + b"SUMMER.COL\r\n"  # a color set from random-select


def pending(records: int) -> bytes:
    return FILED[:28 + 227 * records]


@dataclass
class Scenario:
    name: str
    args: List[str]
    files: Dict[str, bytes]
    writes: str  # the file whose failed write error 11 names
    collection: Optional[str] = None  # the .COL name a full pending file gets


SCENARIOS = [
    Scenario("random-select", ["/RS", "COLOR"],
             {"COLOR/SUMMER.COL": SUMMER, "COLOR/OLDSTYLE.COL": OLDSTYLE,
              "COLOR/KR_COLOR.DAT": OLD_COLOR}, "KR_COLOR.DAT"),
    Scenario("random-select through KR_DATA.DAT", ["/RS"],
             {"KR_DATA.DAT": KR_DATA, "COLOR/SUMMER.COL": SUMMER,
              "COLOR/KR_COLOR.DAT": OLD_COLOR}, "KR_COLOR.DAT"),
    Scenario("divine-will", ["/GS", "COLOR"], {"COLOR/KR_COLOR.DAT": OLD_COLOR}, "KR_COLOR.DAT"),
    Scenario("divine-will, no color file yet", ["/GS", "COLOR"],
             {"COLOR/SUMMER.COL": SUMMER}, "KR_COLOR.DAT"),
    Scenario("filing into an existing pending file", ["/FS", "COLOR"],
             {"COLOR/KR_COLOR.DAT": DIVINE, "COLOR/GD0313_0.DAT": pending(3)}, "GD0313_0.DAT"),
    Scenario("filing that starts a new pending file", ["/FS", "COLOR"],
             {"COLOR/KR_COLOR.DAT": DIVINE, "COLOR/GD0314_0.COL": FILED}, "GD0314_1.DAT"),
    Scenario("filing the eighth record, then the rename", ["/FS", "COLOR"],
             {"COLOR/KR_COLOR.DAT": DIVINE, "COLOR/GD0313_0.DAT": pending(7)}, "GD0313_0.DAT",
             collection="GD0313_0.COL"),
]


@dataclass
class Call:
    name: str       # write, close, open, ...
    occurrence: int
    detail: str     # the path, or "fd=F r|w PATH"

    @property
    def path(self) -> str:
        return self.detail.split(" ", 2)[2] if self.detail.startswith("fd=") else self.detail

    @property
    def reads_only(self) -> bool:
        return self.detail.startswith("fd=") and self.detail.split(" ")[1] == "r"


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    files: Dict[str, bytes]
    calls: List[Call]
    injected: List[str] = field(default_factory=list)


class Runner:
    def __init__(self, exe: str, shim: str, work: str):
        self.exe = os.path.abspath(exe)
        self.shim = os.path.abspath(shim)
        self.work = os.path.abspath(work)
        self.count = 0

    def run(self, scenario: Scenario, faults: List[str]) -> Run:
        self.count += 1
        directory = os.path.join(self.work, f"case{self.count:04d}")
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(os.path.join(directory, "COLOR"))
        for path, data in scenario.files.items():
            with open(os.path.join(directory, path), "wb") as f:
                f.write(data)
        log = directory + ".log"
        if os.path.exists(log):
            os.remove(log)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C",
               "LD_PRELOAD": self.shim, "KR_FAULT_LOG": log, "KR_FAULTS": ",".join(faults),
               # A sanitized build tolerates the preloaded libraries ahead of
               # its runtime.
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        done = subprocess.run(["faketime", "-f", NOW, self.exe] + scenario.args, cwd=directory,
                              env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=60)
        files = {}
        for root, _, names in os.walk(directory):
            for name in names:
                path = os.path.join(root, name)
                with open(path, "rb") as f:
                    files[os.path.relpath(path, directory).replace(os.sep, "/")] = f.read()
        calls, injected = [], []
        if os.path.exists(log):
            with open(log, encoding="utf-8", errors="replace") as f:
                for line in f.read().splitlines():
                    words = line.split(" ", 2)
                    if words[0] == "inject":
                        injected.append(line)
                    else:
                        calls.append(Call(words[0], int(words[1]), words[2] if len(words) > 2 else ""))
            os.remove(log)
        shutil.rmtree(directory)
        return Run(done.returncode, done.stdout, done.stderr, files, calls, injected)


def expected_error(scenario: Scenario, call: Call) -> Tuple[int, bytes]:
    """The error a failing call must end the run with."""
    name = os.path.basename(call.path)
    if call.name in ("open", "openat"):
        if name == "KR_DATA.DAT":
            return 2, message(2)
        if name == "KR_COLOR.DAT":
            return 6, message(6)
        if name.startswith("~~~~~~"):
            # A temporary file for the color file, or for a new pending file.
            if scenario.writes == "KR_COLOR.DAT":
                return 6, message(6)
            return 5, message(5, scenario.writes)
        return 5, message(5, name)
    if scenario.collection is not None and call.name in ("renameat2", "link", "unlink") and \
            name == scenario.writes:
        return 12, message(12, scenario.writes, scenario.collection)
    return 11, message(11, scenario.writes)


def check_case(scenario: Scenario, reference: Run, run: Run, call: Call, fault: str,
               harmless: bool) -> List[str]:
    problems = []
    if not any(line.startswith(f"inject {call.name} {call.occurrence} ") for line in run.injected):
        problems.append(f"the fault was never injected ({run.injected})")
    if run.stderr:
        problems.append(f"standard error: {run.stderr[:200]!r}")
    if harmless:
        if (run.status, run.stdout, run.files) != (0, reference.stdout, reference.files):
            problems.append(f"a harmless fault changed the result: status {run.status}, "
                            f"stdout {run.stdout!r}")
        return problems
    code, text = expected_error(scenario, call)
    if run.status != 1:
        problems.append(f"exit status {run.status}, expected 1")
    if code == 12:
        # The record was filed and reported before the rename was refused.
        files = dict(scenario.files)
        files[f"COLOR/{scenario.writes}"] = reference.files[f"COLOR/{scenario.collection}"]
        report = reference.stdout[:reference.stdout.index(RENAME_REPORT)]
        if run.stdout != report + text:
            problems.append(f"stdout {run.stdout!r}, expected the filing report and {text!r}")
    else:
        files = scenario.files
        if run.stdout != text:
            problems.append(f"stdout {run.stdout!r}, expected {text!r}")
    for path in sorted(set(files) | set(run.files)):
        if path not in run.files:
            problems.append(f"{path} is gone")
        elif path not in files:
            problems.append(f"{path} was left behind ({len(run.files[path])} bytes)")
        elif run.files[path] != files[path]:
            problems.append(f"{path} changed: {len(files[path])} -> {len(run.files[path])} bytes")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    runner = Runner(options.exe, options.shim, options.work)
    os.makedirs(runner.work, exist_ok=True)

    cases = failures = 0
    for scenario in SCENARIOS:
        reference = runner.run(scenario, [])
        cases += 1
        if reference.status != 0 or reference.injected or reference.stderr:
            print(f"FAIL {scenario.name}: the run without faults ends with status "
                  f"{reference.status}: {reference.stdout!r} {reference.stderr!r}")
            failures += 1
            continue
        bases = [[]]
        if any(call.name == "renameat2" for call in reference.calls):
            bases.append(["renameat2:1+:ENOSYS"])
        for base in bases:
            probe = reference if not base else runner.run(scenario, base)
            label = scenario.name + (" (no renameat2)" if base else "")
            if base:
                cases += 1
                if (probe.status, probe.stdout, probe.files) != \
                        (0, reference.stdout, reference.files):
                    print(f"FAIL {label}: without renameat2 the result differs: "
                          f"status {probe.status} {probe.stdout!r}")
                    failures += 1
                    continue
                print(f"ok   {label}: same result by link and remove")
            for call in probe.calls:
                if base and call.name == "renameat2":
                    continue
                faults = [f"{call.name}:{call.occurrence}:{errno}" for errno in ERRNOS]
                if call.name == "write":
                    faults.append(f"write:{call.occurrence}:ENOSPC:short")
                for fault in faults:
                    cases += 1
                    run = runner.run(scenario, base + [fault])
                    harmless = (call.name == "close" and call.reads_only) or \
                        (call.name in ("open", "openat") and call.path.endswith("/"))
                    problems = check_case(scenario, reference, run, call, fault, harmless)
                    what = f"{label}: {fault} ({call.detail})"
                    if problems:
                        failures += 1
                        print(f"FAIL {what}")
                        for problem in problems:
                            print(f"       {problem}")
                    else:
                        outcome = "no effect" if harmless else \
                            run.stdout.splitlines()[-1].decode("cp932")
                        print(f"ok   {what} -> {outcome}")
    print(f"fault injection: {cases - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
