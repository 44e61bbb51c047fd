#!/usr/bin/env python3
"""Fault table of KR_TINTS.EXE in DOSBox: each file call of a run fails in turn.

FAILCALL.COM, a test-only resident program, logs the INT 21h file calls of a
run (create, open, read, write, delete, find first/next, rename, create new,
commit) and can fault one of them; SETFAIL.EXE picks which before each run.
A first DOSBox session runs each scenario once without a fault and logs its
calls; a second runs every case of the table:

  E  every logged call fails with error 5 (access denied), except for the
     temporary-name sweep, whose 100 deletes of names that are not there are
     tried at the first and the last only; every write also as a full disk
     (no byte written, no error);
  C  every such call meets a critical error ("drive not ready" through INT
     24h) and the program's handler must answer Fail;
  B  a Ctrl-C (INT 23h) arrives during every such call: the handler lets the
     call go on, and the run must either end through its failure path at the
     next call that would change a file, or finish whole when none is left;
  K  the run ends at every such call (as a reset would cut it), and a clean
     run afterwards must succeed and leave nothing stray: it removes the
     temporary files and puts a moved-away KR_COLOR.DAT back.

For a faulted run (E, C, B when it fails): exit status 1, exactly the error
message that names what failed, every file of the color directory byte for
byte as before and nothing left behind (no ~~~~~~nn.$$$, no ~~~~~~KR.OLD).
Some faults are harmless and must leave the run's result exactly as without
them: a sweep delete or a backup lookup of a name that is not there fails
anyway. A failed delete of the backup after a finished replacement leaves the
new KR_COLOR.DAT in place and the backup behind; the next run removes it. A
refused rename of a full pending file to .COL comes after its record was
filed: that record stays and the run ends with error 12.

  python3 tests/dos/run_dos_faults.py --exe build/platform/dos/KR_TINTS.EXE \
      --tools build/tests/dos [--machine pc98|ibm]

With --machine the table runs in DOSBox-X (dosx_session.py) as that
machine, its runs cut into groups that run side by side; without it, in
DOSBox in one session.
"""

import argparse
from concurrent.futures import ThreadPoolExecutor
import dataclasses
import os
import re
import shutil
import sys
import tempfile
import time
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "faults"))

import dos_target  # noqa: E402
from dos_target import read  # noqa: E402
import dosbox_session  # noqa: E402
import dosx_session  # noqa: E402
import console_texts  # noqa: E402
from fault_scenarios import SCENARIOS, Scenario, compare_files, report  # noqa: E402,F401

NOW = "2026-03-14 14:05:07"
TOOLS = ("FAKECLK.COM", "FAILCALL.COM", "SETCLK.EXE", "SETFAIL.EXE", "SVCTEST.EXE")
ACCESS_DENIED = 5
BACKUP = "~~~~~~KR.OLD"
TEMP_NAME = re.compile(r"^~~~~~~\d\d\.\$\$\$$")
DENIED_STATUS_KILLED = 2


UNREADABLE = console_texts.sjis("カラーディレクトリを読めませんでした。\n")


def message(code: int, *names: str) -> bytes:
    return UNREADABLE if code == 13 else console_texts.error(code, *names)


@dataclasses.dataclass
class Call:
    """One line of FAILCALL's log."""
    number: int       # from 1, in the order of the run
    function: int
    handle: int
    result: int       # AX after the call
    carry: bool
    faulted: bool
    name: str         # the name at DS:DX, or for a handle the file it was opened as
    new_name: str     # a rename's new name
    pattern: str = ""  # find next: the pattern of its search

    @property
    def failed_anyway(self) -> bool:
        return self.carry

    def describe(self) -> str:
        what = {0x3C: "create", 0x3D: "open", 0x3F: "read", 0x40: "write", 0x41: "delete",
                0x4E: "find first", 0x4F: "find next", 0x56: "rename", 0x5B: "create new",
                0x68: "commit"}[self.function]
        target = self.name or self.pattern
        if self.function == 0x56:
            target = f"{self.name} -> {self.new_name}"
        return f"call {self.number} {self.function:02X}h {what} {target}"


def parse_log(text: bytes) -> Tuple[int, bool, int, List[Call]]:
    """Count, fired, critical-error answer and calls of a SETFAIL LOG file."""
    lines = text.decode("ascii").splitlines()
    head = lines[0].split()
    if head[0] != "COUNT":
        raise ValueError(f"not a FAILCALL log: {lines[0]!r}")
    calls: List[Call] = []
    handles: Dict[int, str] = {}
    search = ""
    for number, line in enumerate(lines[1:], 1):
        function, _, bx, ax, carry, faulted, name, new_name = line.split()
        call = Call(number, int(function, 16), int(bx, 16), int(ax, 16), carry == "1",
                    faulted == "F", "" if name == "-" else name,
                    "" if new_name == "-" else new_name)
        if call.function in (0x3F, 0x40, 0x68):
            call.name = handles.get(call.handle, "?")
        if call.function in (0x3C, 0x3D, 0x5B) and not call.carry:
            handles[call.result] = call.name
        if call.function == 0x4E:
            search = call.name
        if call.function == 0x4F:
            call.pattern = search
        calls.append(call)
    return int(head[1]), head[3] == "1", int(head[5]), calls


def interesting(calls: List[Call]) -> List[Call]:
    """Every call but the sweep's deletes of names that are not there, of
    which only the first and the last are kept."""
    sweep = [c for c in calls if c.function == 0x41 and TEMP_NAME.match(c.name) and c.carry]
    keep = {sweep[0].number, sweep[-1].number} if sweep else set()
    return [c for c in calls if c not in sweep or c.number in keep]


@dataclasses.dataclass
class Outcome:
    """What a run with one fault must give."""
    kind: str                   # "error", "harmless", "backup left"
    code: int = 0
    stdout: bytes = b""


def color_lookups(calls: List[Call]) -> List[int]:
    return [c.number for c in calls if c.function == 0x4E and c.name == "KR_COLOR.DAT"]


def failure_of(scenario: Scenario, calls: List[Call], call: Call, reference: bytes) -> Outcome:
    """The outcome when `call` fails (error, critical error answered Fail, or
    a short write)."""
    def error(code: int, *names: str) -> Outcome:
        return Outcome("error", code, message(code, *names))

    f, name = call.function, call.name
    color = scenario.writes == "KR_COLOR.DAT"
    temp = bool(TEMP_NAME.match(name))
    if f == 0x41:
        if temp and call.carry:
            return Outcome("harmless")          # a sweep delete of nothing
        if name == BACKUP:
            return Outcome("harmless" if call.carry else "backup left")
    if f in (0x4E, 0x4F):
        pattern = call.name if f == 0x4E else call.pattern
        if "*" in pattern or "?" in pattern:
            return error(13)
        if pattern == BACKUP:
            return Outcome("harmless")          # nothing to recover either way
        if pattern == "KR_COLOR.DAT" and color:
            # First: can it be replaced (no: error 6); then: the install.
            return error(6) if call.number == color_lookups(calls)[0] else error(11, "KR_COLOR.DAT")
        if pattern == scenario.writes:
            # The append's look at its pending file, or the install of a new one.
            return error(11, name) if any(c.function == 0x5B for c in calls if
                                          c.number < call.number) else error(5, name)
    if f == 0x3D:
        if name == "KR_DATA.DAT":
            return error(2)
        if name == "KR_COLOR.DAT":
            return error(6)
        return error(5, name)
    if f == 0x3F:
        if name == scenario.writes:
            return error(5, name)               # the look at the pending file's header
        if name == "KR_DATA.DAT":
            return error(9)
        if name == "KR_COLOR.DAT":
            return error(7)                     # the lines read are no divine-will set
        return error(10, name)
    if f == 0x5B:
        return error(6) if color else error(5, scenario.writes)
    if f == 0x56 and scenario.collection is not None and call.new_name == scenario.collection:
        before = reference[:reference.index(console_texts.rename_report(scenario.writes,
                                                                        scenario.collection)[:20])]
        return Outcome("error", 12,
                       before + console_texts.error(12, scenario.writes, scenario.collection))
    if f in (0x40, 0x68, 0x56):
        return error(11, scenario.writes)
    raise AssertionError(f"no rule for {call.describe()} in {scenario.name}")


def refuses_after_break(scenario: Scenario, call: Call) -> bool:
    """Whether the backend refuses this call once a Ctrl-C has come: creating
    and writing files, an install (it refuses before its commit), the rename
    of a full pending file."""
    if call.function in (0x5B, 0x40):
        return True
    if call.function == 0x68:
        return bool(TEMP_NAME.match(call.name))
    return call.function == 0x56 and call.new_name == scenario.collection


def break_outcome(scenario: Scenario, calls: List[Call], call: Call, reference: bytes) -> Outcome:
    for later in calls:
        if later.number > call.number and refuses_after_break(scenario, later):
            return failure_of(scenario, calls, later, reference)
    return Outcome("harmless")  # nothing left to change: the run finishes


@dataclasses.dataclass
class Case:
    scenario: Scenario
    call: Optional[Call]
    action: str                 # "E", "S", "C", "B", "K", or "" for the reference run
    code: int = ACCESS_DENIED
    directory: str = ""

    @property
    def follow_up(self) -> bool:
        return self.action == "K" or (self.call is not None and self.call.function == 0x41
                                      and self.call.name == BACKUP and not self.call.carry)


def prepare(case: Case, root: str, number: int) -> None:
    case.directory = os.path.join(root, f"F{number:04d}")
    os.makedirs(os.path.join(case.directory, "COLOR"))
    for path, data in case.scenario.files.items():
        with open(os.path.join(case.directory, path), "wb") as f:
            f.write(data)


def batch(cases: List[Case]) -> List[str]:
    lines = ["D:\\FAKECLK.COM", "D:\\FAILCALL.COM", f"D:\\SETCLK.EXE {NOW} >D:\\O\\CLOCK.OUT"]
    for case in cases:
        label = os.path.basename(case.directory)
        tail = dos_target.command_tail(case.scenario.args)
        number = case.call.number if case.call else 0
        lines += [
            "C:",
            f"CD \\{label}",
            f"D:\\SETFAIL.EXE {number} {case.action or 'E'} {case.code} >D:\\O\\{label}.SET",
            f"D:\\KR_TINTS.EXE{tail} >D:\\O\\{label}.OUT",
            *dosbox_session.record_status(label, f"D:\\O\\{label}.ST"),
            f"D:\\SETFAIL.EXE LOG >D:\\O\\{label}.LOG",
        ]
        if case.follow_up:
            again = "G" + label[1:]
            lines += [f"D:\\SVCTEST.EXE LIST COLOR\\*.* >D:\\O\\{label}.DIR",
                      f"D:\\KR_TINTS.EXE{tail} >D:\\O\\{again}.OUT",
                      *dosbox_session.record_status(again, f"D:\\O\\{again}.ST")]
    return lines


def tree(directory: str) -> Dict[str, bytes]:
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, directory).replace(os.sep, "/")] = f.read()
    return files


@dataclasses.dataclass
class Result:
    status: int
    stdout: bytes
    files: Dict[str, bytes]
    fired: bool
    answer: int
    calls: List[Call]
    listing: Dict[str, int] = dataclasses.field(default_factory=dict)  # before the next run
    again_status: int = -1
    again_stdout: bytes = b""
    problems: List[str] = dataclasses.field(default_factory=list)


RUNS_PER_DOSX_SESSION = 100  # a run takes DOSBox-X about 0.05 s; a session starts in 3 s


def run_session(cases: List[Case], tools: str, exe: str, work: str, title: str,
                machine: Optional[str]) -> List[Result]:
    """Every case, in DOSBox sessions side by side (KR_DOS_JOBS of them), or
    in DOSBox-X sessions when `machine` names one of its machines."""
    started = time.monotonic()
    if machine is None:
        jobs = max(1, int(os.environ.get("KR_DOS_JOBS", "1")))
        groups = dosx_session.in_groups(cases, jobs)
        with ThreadPoolExecutor(max_workers=jobs) as pool:
            parts = list(pool.map(
                lambda numbered: run_group(numbered[1], tools, exe,
                                           os.path.join(work, f"g{numbered[0]}"), None),
                enumerate(groups)))
        sessions = f"{len(groups)} DOSBox sessions"
    else:
        groups = dosx_session.in_groups(cases, -(-len(cases) // RUNS_PER_DOSX_SESSION))
        parts = dosx_session.run_parallel(
            lambda numbered: run_group(numbered[1], tools, exe,
                                       os.path.join(work, f"g{numbered[0]}"), machine),
            list(enumerate(groups)))
        sessions = f"{len(groups)} DOSBox-X {machine} sessions"
    results = [result for part in parts for result in part]
    print(f"{title}: {len(cases)} runs in {sessions}, "
          f"{time.monotonic() - started:.1f} s", flush=True)
    return results


def run_group(cases: List[Case], tools: str, exe: str, work: str,
              machine: Optional[str]) -> List[Result]:
    root = os.path.join(work, "c")
    drive = os.path.join(work, "d")
    shutil.rmtree(root, ignore_errors=True)
    shutil.rmtree(drive, ignore_errors=True)
    os.makedirs(root)
    os.makedirs(os.path.join(drive, "O"))
    for tool in TOOLS:
        shutil.copy(os.path.join(tools, tool), drive)
    shutil.copy(exe, os.path.join(drive, "KR_TINTS.EXE"))
    for number, case in enumerate(cases, 1):
        prepare(case, root, number)
    dosbox_session.write_batch(os.path.join(drive, "RUN.BAT"), batch(cases))
    # A run takes some 30 ms; a handler missing leaves DOS waiting at a prompt,
    # which the timeout turns into a failure.
    if machine is None:
        dosbox_session.run_batch({"C": root, "D": drive}, "D:\\RUN.BAT",
                                 timeout=60 + len(cases) / 2)
    else:
        dosx_session.run_batch({"C": root, "D": drive}, "D:\\RUN.BAT",
                               timeout=60 + len(cases) / 2, machine=machine)
    if read(os.path.join(drive, "O", "CLOCK.OUT")) != b"":
        raise RuntimeError("SETCLK could not set the clock")
    results = []
    for case in cases:
        label = os.path.basename(case.directory)
        out = os.path.join(drive, "O", label)
        problems = []
        setting = read(out + ".SET")
        if setting != b"":
            problems.append(f"SETFAIL: {setting!r}")
        stdout, status = read(out + ".OUT"), dosbox_session.status_of(read(out + ".ST"))
        text, problem = dos_target.from_dos_text(stdout or b"")
        if problem:
            problems.append(problem)
        log = read(out + ".LOG") or b""
        try:
            _, fired, answer, calls = parse_log(log)
        except (ValueError, IndexError) as bad:
            problems.append(f"no log: {bad}")
            fired, answer, calls = False, 0, []
        result = Result(status, text, tree(case.directory), fired, answer, calls,
                        problems=problems)
        if case.follow_up:
            again = os.path.join(drive, "O", "G" + label[1:])
            result.again_stdout, _ = dos_target.from_dos_text(read(again + ".OUT") or b"")
            result.again_status = dosbox_session.status_of(read(again + ".ST"))
            for line in (read(out + ".DIR") or b"").decode("ascii").splitlines():
                name, size = line.split()
                result.listing[name] = int(size)
        results.append(result)
    return results


def stray(files: Dict[str, bytes]) -> List[str]:
    return [p for p in files if TEMP_NAME.match(os.path.basename(p)) or p.endswith(BACKUP)]


def judge(case: Case, reference: Result, result: Result) -> Tuple[List[str], str]:
    """Problems of one faulted run, and what it came to."""
    scenario, call = case.scenario, case.call
    problems = list(result.problems)
    if not result.fired:
        problems.append("the fault was never injected")
    if case.action == "C" and result.answer != 3:
        problems.append(f"the critical-error handler answered {result.answer}, not 3 (Fail)")
    if case.action == "K":
        if result.status != DENIED_STATUS_KILLED:
            problems.append(f"the cut run ended with status {result.status}")
        if "COLOR/KR_COLOR.DAT" in scenario.files and \
                "KR_COLOR.DAT" not in result.listing and BACKUP not in result.listing:
            problems.append(f"neither KR_COLOR.DAT nor its backup is left after the cut: "
                            f"{sorted(result.listing)}")
        problems += judge_follow_up(scenario, reference, result)
        return problems, "cut; the next run puts it right"
    if case.action == "B":
        outcome = break_outcome(scenario, reference.calls, call, reference.stdout)
    else:
        outcome = failure_of(scenario, reference.calls, call, reference.stdout)
    if outcome.kind == "harmless":
        if (result.status, result.stdout, result.files) != \
                (0, reference.stdout, reference.files):
            problems.append(f"a harmless fault changed the result: status {result.status}, "
                            f"stdout {result.stdout!r}")
        return problems, "finished as without it" if case.action == "B" else "no effect"
    if outcome.kind == "backup left":
        expected = {os.path.basename(p): len(d) for p, d in reference.files.items()
                    if p.startswith("COLOR/")}
        expected[BACKUP] = len(scenario.files["COLOR/KR_COLOR.DAT"])
        if (result.status, result.stdout) != (0, reference.stdout):
            problems.append(f"status {result.status}, stdout {result.stdout!r}")
        if result.listing != expected:
            problems.append(f"left {result.listing}, expected {expected}")
        problems += judge_follow_up(scenario, reference, result)
        return problems, "installed, backup left for the next run, which removes it"
    if result.status != 1:
        problems.append(f"exit status {result.status}, expected 1")
    if result.stdout != outcome.stdout:
        problems.append(f"stdout {result.stdout!r}, expected {outcome.stdout!r}")
    files = dict(scenario.files)
    if outcome.code == 12:
        files[f"COLOR/{scenario.writes}"] = reference.files[f"COLOR/{scenario.collection}"]
    problems += compare_files(files, result.files)
    what = f"error {outcome.code}"
    if call.function == 0x56 and call.new_name == "KR_COLOR.DAT" and \
            any(c.function == 0x56 and c.new_name == BACKUP for c in reference.calls):
        what += ", KR_COLOR.DAT back from its backup"
    return problems, what


def judge_follow_up(scenario: Scenario, reference: Result, result: Result) -> List[str]:
    """The clean run after a cut one, in the same directory."""
    problems = []
    if result.again_status != 0:
        problems.append(f"the next run ended with status {result.again_status}: "
                        f"{result.again_stdout!r}")
        return problems
    after = result.files
    if stray(after):
        problems.append(f"the next run left {stray(after)}")
    if not scenario.filing:
        if result.again_stdout != reference.stdout:
            problems.append(f"the next run printed {result.again_stdout!r}")
        problems += [f"after the next run: {p}" for p in compare_files(reference.files, after)]
    else:
        # A run cut short after its eighth append left a full pending file:
        # the next run renames it first.
        first_line = reference.stdout.split(b"\n", 1)[0]
        again = result.again_stdout
        if scenario.collection is not None:
            renamed = console_texts.rename_report(scenario.writes, scenario.collection)
            if again.startswith(renamed):
                again = again[len(renamed):]
        if not again.startswith(first_line):
            problems.append(f"the next run printed {result.again_stdout!r}")
        if after.get("COLOR/KR_COLOR.DAT") != scenario.files["COLOR/KR_COLOR.DAT"]:
            problems.append("KR_COLOR.DAT changed")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="KR_TINTS.EXE")
    parser.add_argument("--tools", help="where FAKECLK.COM, FAILCALL.COM, SETCLK.EXE and "
                        "SETFAIL.EXE are (default: KR_DOS_TOOLS, or tests/dos of the build)")
    parser.add_argument("--work", help="a directory to keep the cases in (default: temporary)")
    parser.add_argument("--machine", choices=sorted(dosx_session.MACHINES),
                        help="run in DOSBox-X as this machine (default: in DOSBox)")
    options = parser.parse_args()
    exe = os.path.abspath(options.exe)
    tools = options.tools or dos_target.tools_directory(exe)
    if options.machine is None and dosbox_session.dosbox_program() is None:
        print("dosbox is not installed (Debian package dosbox)")
        return 1
    if options.machine is not None and dosx_session.missing():
        print(dosx_session.missing())
        return 1
    work = options.work or tempfile.mkdtemp(prefix="kr_dos_faults_")
    try:
        return run_table(exe, tools, work, options.machine)
    finally:
        if not options.work:
            shutil.rmtree(work, ignore_errors=True)


def run_table(exe: str, tools: str, work: str, machine: Optional[str]) -> int:
    references = run_session([Case(s, None, "") for s in SCENARIOS], tools, exe,
                             os.path.join(work, "count"), "counting", machine)
    failures = 0
    cases: List[Case] = []
    for scenario, reference in zip(SCENARIOS, references):
        if reference.status != 0 or reference.problems or not reference.calls:
            print(f"FAIL {scenario.name}: the run without faults ends with status "
                  f"{reference.status}: {reference.stdout!r} {reference.problems}")
            failures += 1
            continue
        chosen = interesting(reference.calls)
        print(f"     {scenario.name}: {len(reference.calls)} file calls, {len(chosen)} faulted")
        for call in chosen:
            cases.append(Case(scenario, call, "E"))
            if call.function == 0x40:
                cases.append(Case(scenario, call, "S"))
            cases.append(Case(scenario, call, "C"))
            cases.append(Case(scenario, call, "B"))
            cases.append(Case(scenario, call, "K"))
    by_scenario = {id(s): r for s, r in zip(SCENARIOS, references)}
    results = run_session(cases, tools, exe, os.path.join(work, "faults"), "faults", machine)
    counts: Dict[str, int] = {}
    for case, result in zip(cases, results):
        problems, what = judge(case, by_scenario[id(case.scenario)], result)
        label = f"{case.scenario.name}: {case.action} at {case.call.describe()}"
        if report(label, problems, f" -> {what}"):
            failures += 1
        else:
            counts[case.action] = counts.get(case.action, 0) + 1
    passed = sum(counts.values())
    if machine is not None:
        print(dosx_session.COUNTER.line(machine))
    print(f"DOS fault table: {passed} passed ({', '.join(f'{k} {v}' for k, v in sorted(counts.items()))}), "
          f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
