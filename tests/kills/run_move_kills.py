"""Kills kr_col's park, unpark and prune at every file call they make, then
runs kr_col once more in the same directory.

Each move is run once with the fault library logging its file calls; then,
for every one of those calls in turn, a run of its own is killed (SIGKILL)
at that call, before it is made. What the killed run leaves must hold every
record it started with, each in its collection file, in the parked file, or
in both (debris of temporary files and of the directory's hold aside). The
next run of kr_col that moves records there (the same prune, or for park and
unpark a prune that parks nothing) must finish the move: it ends with status
0 and leaves exactly the files of the move done in one go, or, when the
killed run had changed nothing, the files as before.

Usage: run_move_kills.py --kr-col build/kr_col
                         --shim build/tests/faults/libkr_fault_shim.so --work DIR
"""

import argparse
import collections
import os
import re
import shutil
import sys
from typing import Dict, List, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "faults"))
import run_faults as faults  # noqa: E402
from fault_scenarios import FILED, SUMMER, Scenario  # noqa: E402

DEBRIS = re.compile(r"COLOR/~~~~~~([0-9][0-9]|~~)\.\$\$\$")
HEAD = b"<<Color Data for KRHUE>>\r\n\r\n"
PARKED_HEAD = b"<<Parked Color Data for KRHUE>>\r\n\r\n"
FINISH = ["prune", "--contrast", "1", "COLOR"]  # parks nothing, finishes every move

Files = Dict[str, bytes]


def records(data: bytes) -> List[bytes]:
    lines = data[len(HEAD):].split(b"\r\n")
    return [b"\r\n".join(lines[i:i + 18]) + b"\r\n" for i in range(0, len(lines) - 1, 18)]


def parked(entries: List[Tuple[str, bytes]]) -> bytes:
    return PARKED_HEAD + b"".join(f"FROM {name}\r\n".encode() + rec for name, rec in entries)


SUMMER_RECORDS = records(SUMMER)
TWO = HEAD + b"".join(SUMMER_RECORDS[6:8])
SUMMER_LESS = HEAD + b"".join(SUMMER_RECORDS[:1] + SUMMER_RECORDS[2:4] + SUMMER_RECORDS[5:])

SCENARIOS = [
    Scenario("park two records", ["park", "COLOR/SUMMER.COL", "2", "5"],
             {"COLOR/SUMMER.COL": SUMMER, "COLOR/GD0314_0.COL": FILED}, "SUMMER.COL",
             program="kr_col"),
    Scenario("park the last records of a file", ["park", "COLOR/TWO.COL", "2", "1"],
             {"COLOR/TWO.COL": TWO, "COLOR/PARKED.KRP": parked([("SUMMER.COL", SUMMER_RECORDS[0])])},
             "TWO.COL", program="kr_col"),
    Scenario("unpark two records", ["unpark", "COLOR/PARKED.KRP", "2", "1"],
             {"COLOR/SUMMER.COL": SUMMER_LESS,
              "COLOR/PARKED.KRP": parked([("SUMMER.COL", SUMMER_RECORDS[1]),
                                          ("SUMMER.COL", SUMMER_RECORDS[4])])},
             "SUMMER.COL", program="kr_col"),
    Scenario("unpark into a file made again", ["unpark", "COLOR/PARKED.KRP", "1"],
             {"COLOR/PARKED.KRP": parked([("GONE.COL", SUMMER_RECORDS[3])])}, "GONE.COL",
             program="kr_col"),
    Scenario("prune two files", ["prune", "--contrast", "1.5:7", "COLOR"],
             {"COLOR/SUMMER.COL": SUMMER, "COLOR/GD0314_0.COL": FILED}, "SUMMER.COL",
             program="kr_col"),
]


def held_records(files: Files) -> collections.Counter:
    """Every record of the tree, wherever it stands: collection files and
    the parked file's entries (in any state)."""
    found = collections.Counter()
    for path, data in files.items():
        if path.upper().endswith(".COL") and data.startswith(HEAD):
            found.update(records(data))
        elif path.upper().endswith("/PARKED.KRP") and data.startswith(PARKED_HEAD):
            lines = data[len(PARKED_HEAD):].split(b"\r\n")
            for i in range(0, len(lines) - 1, 19):
                found[b"\r\n".join(lines[i + 1:i + 19]) + b"\r\n"] += 1
    return found


def finishing_run(runner: faults.Runner, scenario: Scenario, directory: str):
    args = scenario.args if scenario.args[0] == "prune" else FINISH
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    status, stdout, stderr = faults.run_frozen(
        ["faketime", "-f", faults.NOW, runner.exe(scenario)] + args, directory, env, directory)
    return status, stderr, faults.read_tree(directory)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kr-col", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    runner = faults.Runner({"kr_col": options.kr_col}, options.shim, options.work)
    os.makedirs(runner.work, exist_ok=True)
    total_points = total_failures = total_lost = 0
    for scenario in SCENARIOS:
        reference = runner.run(scenario, [])
        if reference.status != 0 or reference.stderr:
            print(f"FAIL {scenario.name}: the run without faults ends with status "
                  f"{reference.status}: {reference.stdout!r} {reference.stderr!r}")
            total_failures += 1
            continue
        before = dict(scenario.files)
        done = reference.files
        start = held_records(before)
        points = failures = lost = 0
        for call in reference.calls:
            points += 1
            killed = runner.run(scenario, [f"{call.name}:{call.occurrence}:SIGKILL"], keep=True)
            directory = runner.last
            problems = []
            if not any(line.startswith(f"inject {call.name} {call.occurrence} SIGKILL")
                       for line in killed.injected):
                problems.append("the run was never killed")
            left = {p: d for p, d in killed.files.items() if not DEBRIS.fullmatch(p)}
            missing = start - held_records(left)
            lost += sum(missing.values())
            if missing:
                problems.append(f"{sum(missing.values())} records in neither place")
            status, stderr, after = finishing_run(runner, scenario, directory)
            wanted = before if left == before and scenario.args[0] != "prune" else done
            if status != 0 or stderr:
                problems.append(f"the run after the kill ends with status {status}: {stderr[:200]!r}")
            problems += faults.compare_files(wanted, after)
            shutil.rmtree(directory)
            what = f"{scenario.name}: killed at {call.name}:{call.occurrence} ({call.detail})"
            state = "as before" if left == before else ("done" if left == done else "partly moved")
            failures += faults.report(what, problems, f" -> {state}; the next run finishes the move")
        print(f"{scenario.name}: {points} kill points, {points} runs killed and run again, "
              f"{lost} records lost, {failures} failed")
        total_points += points
        total_failures += failures
        total_lost += lost
    print(f"move kill points: {total_points}; {total_points - total_failures} passed, "
          f"{total_failures} failed; records lost: {total_lost}")
    return 1 if total_failures or total_lost or not total_points else 0


if __name__ == "__main__":
    sys.exit(main())
