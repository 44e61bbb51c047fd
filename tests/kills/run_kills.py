"""Kills kr_tints, and kr_col's apply and mend, at every file call they
make, then runs them once more.

Each scenario of the fault table (tests/faults/run_faults.py) is run once
with the fault library logging its file calls. Then, for every one of those
calls in turn, a run of its own is killed (SIGKILL) at that call, before it
is made, and the same command is run once more without faults in the same
directory. A killed run may leave its temporary file ~~~~~~nn.$$$ behind,
and a killed filing the file that held its directory (~~~~~~~~.$$$), as
debris; apart from that, the color directory must hold either the files
from before or the complete result of the run, nothing in between (for the
eighth record, also the full pending file not yet renamed; for mend, the
file either as it was or wholly mended). The run after
it must succeed, print what a run from that state prints, and leave exactly
the files such a run leaves: no temporary or other stray file, the color
file old or wholly new, pending files of whole records only.

With --no-renameat2 every run lacks renameat2 (ENOSYS), so that new names
are made by link and remove.

Usage: run_kills.py --exe build/kr_tints --kr-col build/kr_col
                    --shim build/tests/faults/libkr_fault_shim.so --work DIR
"""

import argparse
import os
import re
import shutil
import sys
from typing import Dict, List, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "faults"))
import run_faults as faults  # noqa: E402

# Temporary files, and the file by which a filing holds its directory.
DEBRIS = re.compile(r"COLOR/~~~~~~([0-9][0-9]|~~)\.\$\$\$")

Files = Dict[str, bytes]


def without_debris(files: Files) -> Files:
    return {path: data for path, data in files.items() if not DEBRIS.fullmatch(path)}


def clean_run(runner: faults.Runner, scenario: faults.Scenario, directory: str,
              base: List[str]) -> Tuple[int, bytes, bytes, Files]:
    """The scenario's command once more in `directory`, with no fault other
    than `base`."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    if base:
        env["LD_PRELOAD"] = runner.shim
        env["KR_FAULTS"] = ",".join(base)
    status, stdout, stderr = faults.run_frozen(
        ["faketime", "-f", faults.NOW, runner.exe(scenario)] + scenario.args, directory, env,
        directory)
    return status, stdout, stderr, faults.read_tree(directory)


class Outcomes:
    """The states a killed run may leave, and what a clean run makes of
    each."""

    def __init__(self, runner: faults.Runner, scenario: faults.Scenario, reference: faults.Run,
                 base: List[str]):
        self.states: List[Tuple[str, Files]] = [("as before", dict(scenario.files)),
                                                ("done", reference.files)]
        if scenario.collection is not None:
            # The eighth record appended, the rename not yet made.
            full = dict(scenario.files)
            full[f"COLOR/{scenario.writes}"] = reference.files[f"COLOR/{scenario.collection}"]
            self.states.append(("filed, not renamed", full))
        self.after: Dict[str, Tuple[int, bytes, bytes, Files]] = {}
        for name, files in self.states:
            runner.count += 1
            directory = os.path.join(runner.work, f"control{runner.count:04d}")
            shutil.rmtree(directory, ignore_errors=True)
            os.makedirs(os.path.join(directory, "COLOR"))
            for path, data in files.items():
                with open(os.path.join(directory, path), "wb") as f:
                    f.write(data)
            self.after[name] = clean_run(runner, scenario, directory, base)
            shutil.rmtree(directory)

    def state_of(self, files: Files) -> str:
        for name, state in self.states:
            if files == state:
                return name
        return ""


def check_kill(runner: faults.Runner, scenario: faults.Scenario, outcomes: Outcomes,
               call: faults.Call, base: List[str]) -> Tuple[str, List[str]]:
    fault = f"{call.name}:{call.occurrence}:SIGKILL"
    killed = runner.run(scenario, base + [fault], keep=True)
    directory = runner.last
    problems = []
    if not any(line.startswith(f"inject {call.name} {call.occurrence} SIGKILL")
               for line in killed.injected):
        problems.append("the run was never killed")
    left = without_debris(killed.files)
    state = outcomes.state_of(left)
    if not state:
        problems.append("the killed run left a state that is neither the old files nor the "
                        "new ones: " + "; ".join(faults.compare_files(outcomes.states[0][1], left)))
    else:
        status, stdout, stderr, files = clean_run(runner, scenario, directory, base)
        expected = outcomes.after[state]
        if status != 0 or stderr:
            problems.append(f"the run after the kill ends with status {status}: "
                            f"{stdout!r} {stderr[:200]!r}")
        if stdout != expected[1]:
            problems.append(f"the run after the kill prints {stdout!r}, expected {expected[1]!r}")
        problems += faults.compare_files(expected[3], files)
    shutil.rmtree(directory)
    debris = len(killed.files) - len(left)
    return f"{state}{', debris left' if debris else ''}", problems


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--kr-col", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--no-renameat2", action="store_true")
    options = parser.parse_args()
    runner = faults.Runner({"kr_tints": options.exe, "kr_col": options.kr_col}, options.shim,
                           options.work)
    os.makedirs(runner.work, exist_ok=True)
    base = ["renameat2:1+:ENOSYS"] if options.no_renameat2 else []

    points = failures = broken = 0
    for scenario in faults.POSIX_SCENARIOS:
        reference = runner.run(scenario, base)
        if reference.status != 0 or reference.stderr:
            print(f"FAIL {scenario.name}: the run without faults ends with status "
                  f"{reference.status}: {reference.stdout!r} {reference.stderr!r}")
            broken += 1
            continue
        outcomes = Outcomes(runner, scenario, reference, base)
        for name, after in outcomes.after.items():
            if after[0] != 0 or after[2]:
                print(f"FAIL {scenario.name}: a run from the state '{name}' ends with "
                      f"status {after[0]}: {after[1]!r} {after[2][:200]!r}")
                broken += 1
        calls = [call for call in reference.calls if not (base and call.name == "renameat2")]
        for call in calls:
            points += 1
            state, problems = check_kill(runner, scenario, outcomes, call, base)
            what = f"{scenario.name}: killed at {call.name}:{call.occurrence} ({call.detail})"
            failures += faults.report(what, problems, f" -> {state}; the next run succeeds")
    print(f"kill points: {points}; {points - failures} passed, {failures} failed"
          + (f"; {broken} runs without a kill failed" if broken else ""))
    return 1 if failures or broken or not points else 0


if __name__ == "__main__":
    sys.exit(main())
