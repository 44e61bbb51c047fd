"""Fault injection against the real kr_tints, and kr_col's apply and mend.

Each scenario is first run once with the fault library loaded but no fault
set: its log lists every file call the run makes (opens, writes, syncs,
closes, renames, links, removals, and the opens and reads of directory
listings). Then every one of those calls is made to fail in a run of its
own, with each of ENOSPC, EIO, EACCES and EFBIG, and every write also as a
disk that fills up halfway through it. Where the run renames with
renameat2, the same is done once more with renameat2 missing (ENOSYS), so
that the link-and-remove way of renaming meets the same faults. Each
scenario also runs once under a real file-size limit (RLIMIT_FSIZE) that
the file it writes crosses in the middle of a write.

For every faulted run: exit status 1, exactly the error message that names
what failed, and no data lost: every file of the color directory byte for
byte as before and no file added (no ~~~~~~nn.$$$ left, no pending file
created). A failed write, sync or close of a written file, and the size
limit, are error 11; a directory listing that cannot be opened or read is
error 13. A refused rename of a full pending file to .COL comes after its
record was filed: that record stays, the file keeps its name, and the run
ends with error 12.

A run opens each directory it works in once: where that open fails, nothing
in the directory can be reached (error 2 for KR_DATA.DAT in the current
directory, 6 for divine-will mode, 13 for the modes that search), except
that a directory that may not be read (EACCES) is opened as a place only and
read when it is searched. The opens of the directory for a search are error
13.

Some faults are harmless and must leave the run's result exactly as without
faults: the close of a file that was only read; a missing renameat2; the
open of the hold file by which filing mode holds its directory against
other filings, and its close as the run ends (a run that cannot hold it
works on alone); the sync of the directory after a rename (the rename has
happened); the close of a written file after its rename (it reached the
disk before); the listing that the case-blind name lookup reads when a name
is missing as spelled (the name stays missing) and the read for debris (the
debris stays for the next run). A failed removal of the hold file leaves it
behind, for the next filing to take over.

kr_col's runs meet the same faults. While it finds FILE (entering its
directory, the directory search), a failure is a PATH that cannot be read:
exit status 2 and kr_col's message on standard error. After that, apply
ends as random-select mode does, with kr_tints' error for the call (the
directory, opened afresh, is opened first for the collection file); mend
reports that FILE cannot be read (up to its last reading) or could not be
replaced (after it), with exit status 1. Either way the files stay as they
were.

Usage: run_faults.py --exe build/kr_tints --kr-col build/kr_col
                     --shim build/tests/faults/libkr_fault_shim.so --work DIR
"""

import argparse
from concurrent.futures import ThreadPoolExecutor
import bisect
import errno
import os
import resource
import shutil
import subprocess
import sys
import threading
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_scenarios import (report, DIVINE, FILED, KR_DATA, OLD_COLOR, OLDSTYLE,  # noqa: E402,F401
                             POSIX_SCENARIOS, SCENARIOS, SUMMER, Scenario, compare_files, pending)

NOW = "2026-03-14 14:05:07"  # faketime's absolute form: the clock stands still
ERRNOS = ["ENOSPC", "EIO", "EACCES", "EFBIG"]

MESSAGES = {
    2: "KR_DATA.DAT が見つかりません。\n",
    5: "{0} をオープンできませんでした。\n",
    6: "KR_COLOR.DAT をオープンできませんでした。\n",
    11: "{0} に書き込めませんでした。\n",
    12: "{0} を {1} にリネームできませんでした。\n",
    13: "カラーディレクトリを読めませんでした。\n",
}


# How the rename report begins, after the filing report.
RENAME_REPORT = "\n  神の思し召しファイルをリネームしました。".encode("cp932")


def message(code: int, *names: str) -> bytes:
    return MESSAGES[code].format(*names).encode("cp932")




@dataclass
class Call:
    name: str       # write, close, open, ...
    occurrence: int
    detail: str     # the path; "fd=F r|w PATH"; or for a listing "[dir ]PATH from=CODE"

    @property
    def path(self) -> str:
        if self.detail.startswith("fd="):
            return self.detail.split(" ", 2)[2]
        words = self.detail.split(" ")
        if words[0] == "dir":
            words = words[1:]
        return " ".join(word for word in words if not word.startswith("from="))

    @property
    def reads_only(self) -> bool:
        return self.detail.startswith("fd=") and self.detail.split(" ")[1] == "r"

    @property
    def writes(self) -> bool:
        return self.detail.startswith("fd=") and self.detail.split(" ")[1] == "w"

    @property
    def caller(self) -> str:
        """The code that opened a directory listing, as FILE+0xOFFSET."""
        for word in self.detail.split(" "):
            if word.startswith("from="):
                return word[len("from="):]
        return ""


@dataclass
class Run:
    status: int
    stdout: bytes
    stderr: bytes
    files: Dict[str, bytes]
    calls: List[Call]
    injected: List[str] = field(default_factory=list)


def remove_faketime_files(pid: int) -> None:
    """Removes the shared memory and semaphore that the faketime wrapper of
    process id `pid` made. A wrapper that ends normally removes them itself;
    one that is killed leaves them, and a later process of the same id would
    then fail with "shm_open failed: File exists"."""
    for name in (f"faketime_shm_{pid}", f"sem.faketime_sem_{pid}"):
        try:
            os.remove(os.path.join("/dev/shm", name))
        except FileNotFoundError:
            pass


def run_frozen(command: List[str], cwd: str, env: Dict[str, str], output: str,
               limit: Optional[int] = None, timeout: float = 60) -> Tuple[int, bytes, bytes]:
    """Runs `command` (which starts with the faketime wrapper) and returns its
    status, standard output and standard error. A run still going after
    `timeout` seconds is killed. Before the process is reaped, so that its id
    cannot yet belong to another process, the faketime files of its id are
    removed: they are this run's own."""
    def limited() -> None:
        if limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

    with open(output + ".out", "w+b") as out, open(output + ".err", "w+b") as err:
        process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                   stdout=out, stderr=err,
                                   preexec_fn=limited if limit is not None else None)
        timer = threading.Timer(timeout, process.kill)
        timer.start()
        try:
            os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
        finally:
            timer.cancel()
        remove_faketime_files(process.pid)
        status = process.wait()
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    os.remove(output + ".out")
    os.remove(output + ".err")
    return status, stdout, stderr


class Symbols:
    """The functions of the executable under test, to name the code that
    opened a directory listing."""

    def __init__(self, exe: str):
        self.exe = os.path.basename(exe)
        listing = subprocess.run(["nm", "-C", "--defined-only", exe], check=True,
                                 stdout=subprocess.PIPE).stdout.decode(errors="replace")
        table = []
        for line in listing.splitlines():
            words = line.split(" ", 2)
            if len(words) == 3 and words[1] in "tTwW":
                table.append((int(words[0], 16), words[2]))
        table.sort()
        self.starts = [start for start, _ in table]
        self.names = [name for _, name in table]

    def function(self, caller: str) -> str:
        file, _, offset = caller.partition("+")
        if file != self.exe or not offset:
            return ""
        index = bisect.bisect_right(self.starts, int(offset, 16)) - 1
        return self.names[index] if index >= 0 else ""


def code_kind(symbols: Symbols, call: Call) -> str:
    """What the code that opened a directory, or opened or read a directory
    listing, was doing: "home" (kr_col's open of the directory it started
    in), "enter" (kr_col going into a file's directory), "folder" (the one
    open of a directory a run works in), "search" (a directory search),
    "lookup" (the case-blind look for a name missing as spelled), "sweep"
    (the read for debris), "hold" (the file that holds the directory while
    filing) or "" for anything else."""
    function = symbols.function(call.caller)
    kinds = [("home_directory", "home"), ("InsideDirectory", "enter"),
             ("open_directory", "folder"), ("open_host_directory", "folder"),
             ("open_folder", "folder"), ("posix::folder(", "folder"),
             ("find_ignoring_case", "lookup"), ("other_spelling", "lookup"),
             ("first_spelling", "lookup"), ("resolve", "lookup"), ("read_temporaries", "sweep"),
             ("clear_debris", "sweep"),
             ("list_directory", "search"), ("find_file", "search"), ("find_first", "search"), ("open_hold", "hold"),
             ("make_hold", "hold"), ("replace_debris", "hold"), ("hold_directory", "hold")]
    for name, kind in kinds:
        if name in function:
            # kr_col opens the directory of each file it takes.
            return "enter" if kind == "folder" and symbols.exe == "kr_col" else kind
    return ""


def listing_kind(symbols: Symbols, call: Call) -> str:
    """"search" for the listing of a directory search, "lookup" for the one
    that the case-blind name lookup reads, "sweep" for the read for debris."""
    kind = code_kind(symbols, call)
    if kind in ("search", "lookup", "sweep"):
        return kind
    raise SystemExit(f"a directory listing opened by unknown code: {call.detail} "
                     f"({symbols.function(call.caller)})")


class Runner:
    def __init__(self, exes: Dict[str, str], shim: str, work: str):
        """`exes`: the executable of each program, by name."""
        self.exes = {program: os.path.abspath(exe) for program, exe in exes.items()}
        self.shim = os.path.abspath(shim)
        self.work = os.path.abspath(work)
        self.count = 0
        self.counting = threading.Lock()

    def exe(self, scenario: Scenario) -> str:
        return self.exes[scenario.program]

    def run(self, scenario: Scenario, faults: List[str], files: Optional[Dict[str, bytes]] = None,
            logged: bool = True, limit: Optional[int] = None, keep: bool = False) -> Run:
        """One run of the scenario in a fresh directory, from its files or
        from `files`. `limit`: a file-size limit in bytes; `keep`: leave the
        directory in place (its path is self.last). Runs may go side by
        side: each has a directory of its own."""
        with self.counting:
            self.count += 1
            directory = os.path.join(self.work, f"case{self.count:04d}")
        self.last = directory
        shutil.rmtree(directory, ignore_errors=True)
        os.makedirs(os.path.join(directory, "COLOR"))
        for path, data in (scenario.files if files is None else files).items():
            with open(os.path.join(directory, path), "wb") as f:
                f.write(data)
        log = directory + ".log"
        if os.path.exists(log):
            os.remove(log)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C",
               "LD_PRELOAD": self.shim, "KR_FAULTS": ",".join(faults),
               # A sanitized build tolerates the preloaded libraries ahead of
               # its runtime.
               "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
        if logged:
            env["KR_FAULT_LOG"] = log
        command = ["faketime", "-f", NOW, self.exe(scenario)] + scenario.args
        status, stdout, stderr = run_frozen(command, directory, env, directory, limit)
        files = read_tree(directory)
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
        if not keep:
            shutil.rmtree(directory)
        return Run(status, stdout, stderr, files, calls, injected)


def read_tree(directory: str) -> Dict[str, bytes]:
    files = {}
    for root, _, names in os.walk(directory):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, directory).replace(os.sep, "/")] = f.read()
    return files


def expected_error(symbols: Symbols, scenario: Scenario, call: Call) -> Tuple[int, bytes]:
    """The error a failing call must end the run with."""
    name = os.path.basename(call.path.rstrip("/"))
    if call.name in ("opendir", "fdopendir", "readdir", "readdir64", "getdents64"):
        return 13, message(13)
    if call.name in ("open", "openat") and code_kind(symbols, call) == "folder":
        # Nothing in a directory that cannot be opened can be reached: the
        # current one holds KR_DATA.DAT; in the color directory divine-will
        # mode fails to make its file, the others to search it.
        if call.path == ".":
            return 2, message(2)
        if scenario.args[0] == "/GS":
            return 6, message(6)
        return 13, message(13)
    if call.name in ("open", "openat") and code_kind(symbols, call) == "search":
        return 13, message(13)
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
    if scenario.collection is not None and \
            call.name in ("renameat2", "link", "linkat", "unlink", "unlinkat") and \
            name == scenario.writes:
        return 12, message(12, scenario.writes, scenario.collection)
    return 11, message(11, scenario.writes)


def kr_col_steps(symbols: Symbols, scenario: Scenario, calls: List[Call]) -> List[str]:
    """The step of a kr_col run that each call belongs to: "taking" (FILE
    found: its directory entered and searched), then for apply "selecting"
    (random-select mode's steps), for mend "reading" (up to the open that
    reads FILE) and "replacing"; "" for every call of kr_tints."""
    if scenario.program != "kr_col":
        return [""] * len(calls)
    searched = max((i for i, call in enumerate(calls) if code_kind(symbols, call) == "search"),
                   default=-1)
    # mend reads FILE a few times before it writes the temporary file; the
    # check that FILE may be replaced (which pins it) is not a reading.
    temporary = next((i for i, call in enumerate(calls) if i > searched and
                      call.name in ("open", "openat") and
                      os.path.basename(call.path).startswith("~~~~~~") and
                      os.path.basename(call.path) != HOLD_FILE), len(calls))
    read = max((i for i, call in enumerate(calls) if searched < i < temporary and
                call.name in ("open", "openat") and
                os.path.basename(call.path) == scenario.writes and
                "pin" not in symbols.function(call.caller)), default=len(calls))
    steps = []
    for i in range(len(calls)):
        if i <= searched:
            steps.append("taking")
        elif scenario.args[0] == "apply":
            steps.append("selecting")
        else:
            steps.append("reading" if i <= read else "replacing")
    return steps


def kr_col_failure(symbols: Symbols, scenario: Scenario, reference: Run, call: Call, fault: str,
                   step: str) -> Optional[Tuple[int, bytes, bytes]]:
    """The exit status, standard output and standard error of a kr_col run
    whose `call` failed with `fault`; None where apply ends with kr_tints'
    error for it."""
    shown = scenario.args[1]
    kind = code_kind(symbols, call)
    if step == "taking":
        # A directory it started in that cannot be opened counts as gone.
        code = errno.ENOENT if kind == "home" else getattr(errno, fault.split(":")[2])
        reason = os.strerror(code) if kind in ("home", "enter") else "the directory cannot be read"
        return 2, b"", f"kr_col: {shown}: {reason}\n".encode()
    if step == "selecting":
        if kind == "enter":
            return 2, b"", f"kr_col: {shown}: cannot be read\n".encode()
        if kind == "folder":
            # The directory is opened afresh once entered: first for the
            # collection file, which random-select mode opens first.
            return 1, message(5, os.path.basename(shown)), b""
        return None
    if step == "reading":
        return 1, b"", f"kr_col: {shown}: cannot be read\n".encode()
    return not_replaced(scenario, reference)


def not_replaced(scenario: Scenario, reference: Run) -> Tuple[int, bytes, bytes]:
    """How mend ends when FILE could not be replaced: the changes it was to
    make shown, then the failure."""
    changes = b"".join(reference.stdout.splitlines(keepends=True)[:-1])
    failure = f"kr_col: {scenario.args[1]}: could not be replaced; left as it is\n"
    return 1, changes, failure.encode()


# The file by which a filing holds its color directory.
HOLD_FILE = "~~~~~~~~.$$$"


def is_harmless(symbols: Symbols, call: Call, fault: str, renamed: set) -> bool:
    """Whether a failure of `call` must leave the result as without faults;
    `renamed`: the paths the run had renamed or linked before the call."""
    if call.name == "close" and call.reads_only:
        return True  # a file that was only read, or the directory after a rename
    if call.name in ("open", "openat") and code_kind(symbols, call) in ("lookup", "sweep", "hold"):
        return True  # the name stays missing, the debris stays, the run works on alone
    if call.name == "open" and fault.endswith(":EACCES") and \
            code_kind(symbols, call) in ("folder", "enter"):
        return True  # a directory that may not be read is opened as a place, read when listed
    if call.name in ("fsync", "fdatasync") and call.reads_only and call.path.endswith("/"):
        return True  # the directory, after a rename
    if call.name == "close" and call.writes and \
            (call.path in renamed or os.path.basename(call.path) == HOLD_FILE):
        return True  # a written file after its rename; the hold as the run ends
    if call.name == "unlinkat" and call.path == HOLD_FILE:
        return True  # the hold stays behind for the next filing to take over
    if call.name in ("opendir", "fdopendir", "readdir", "readdir64", "getdents64"):
        return listing_kind(symbols, call) in ("lookup", "sweep")
    return False


def check_case(symbols: Symbols, scenario: Scenario, reference: Run, run: Run, call: Call,
               fault: str, harmless: bool, step: str = "") -> List[str]:
    problems = []
    if not any(line.startswith(f"inject {call.name} {call.occurrence} ") for line in run.injected):
        problems.append(f"the fault was never injected ({run.injected})")
    own = None if harmless or scenario.program != "kr_col" else \
        kr_col_failure(symbols, scenario, reference, call, fault, step)
    if own is not None:
        if (run.status, run.stdout, run.stderr) != own:
            problems.append(f"status {run.status}, stdout {run.stdout!r}, stderr {run.stderr!r}; "
                            f"expected {own}")
        return problems + compare_files(scenario.files, run.files)
    if run.stderr:
        problems.append(f"standard error: {run.stderr[:200]!r}")
    if harmless:
        expected_files = dict(reference.files)
        if call.name == "unlinkat" and call.path == HOLD_FILE:
            expected_files[f"COLOR/{HOLD_FILE}"] = b""
        if (run.status, run.stdout, run.files) != (0, reference.stdout, expected_files):
            problems.append(f"a harmless fault changed the result: status {run.status}, "
                            f"stdout {run.stdout!r}")
        return problems
    code, text = expected_error(symbols, scenario, call)
    if run.status != 1:
        problems.append(f"exit status {run.status}, expected 1")
    if code == 12:
        # The record was filed and reported before the rename was refused.
        files = dict(scenario.files)
        files[f"COLOR/{scenario.writes}"] = reference.files[f"COLOR/{scenario.collection}"]
        filed = reference.stdout[:reference.stdout.index(RENAME_REPORT)]
        if run.stdout != filed + text:
            problems.append(f"stdout {run.stdout!r}, expected the filing report and {text!r}")
    else:
        files = scenario.files
        if run.stdout != text:
            problems.append(f"stdout {run.stdout!r}, expected {text!r}")
    return problems + compare_files(files, run.files)


def size_limit(scenario: Scenario, reference: Run) -> Tuple[int, str]:
    """A file-size limit that the scenario's write crosses halfway, and what
    crosses it: the temporary file, written from its first byte, or the
    append to the pending file."""
    written = f"COLOR/{scenario.writes}"
    if scenario.appends:
        before = len(scenario.files[written])
        after = len(reference.files.get(written, reference.files.get(
            f"COLOR/{scenario.collection}", b"")))
        return (before + after) // 2, f"the append at {before} bytes"
    return len(reference.files[written]) // 2, "the temporary file"


def check_size_limit(runner: Runner, scenario: Scenario, reference: Run) -> List[str]:
    limit, what = size_limit(scenario, reference)
    run = runner.run(scenario, [], logged=False, limit=limit)
    problems = []
    code, text = 11, message(11, scenario.writes)
    if scenario.args[0] == "mend":
        own = not_replaced(scenario, reference)
        if (run.status, run.stdout, run.stderr) != own:
            problems.append(f"status {run.status}, stdout {run.stdout!r}, stderr "
                            f"{run.stderr[:200]!r}; expected {own}")
        return [f"limit {limit} bytes, crossed by {what}"] + \
            (problems + compare_files(scenario.files, run.files))
    if run.stderr:
        # The faketime wrapper tells of a run that a signal ended.
        problems.append(f"standard error: {run.stderr[:200]!r}")
    if run.status != 1 or run.stdout != text:
        problems.append(f"status {run.status}, stdout {run.stdout!r}, expected error {code}")
    return [f"limit {limit} bytes, crossed by {what}"] + \
        (problems + compare_files(scenario.files, run.files))


def parallel_runs() -> int:
    """How many faulted runs go at once: KR_FAULT_JOBS, else one."""
    return max(1, int(os.environ.get("KR_FAULT_JOBS", "1")))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--kr-col", required=True)
    parser.add_argument("--shim", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    runner = Runner({"kr_tints": options.exe, "kr_col": options.kr_col}, options.shim,
                    options.work)
    tables = {program: Symbols(exe) for program, exe in runner.exes.items()}
    os.makedirs(runner.work, exist_ok=True)

    cases = failures = 0
    for scenario in POSIX_SCENARIOS:
        symbols = tables[scenario.program]
        reference = runner.run(scenario, [])
        cases += 1
        if reference.status != 0 or reference.injected or reference.stderr:
            print(f"FAIL {scenario.name}: the run without faults ends with status "
                  f"{reference.status}: {reference.stdout!r} {reference.stderr!r}")
            failures += 1
            continue
        cases += 1
        limit_report = check_size_limit(runner, scenario, reference)
        if len(limit_report) > 1:
            failures += 1
            print(f"FAIL {scenario.name}: RLIMIT_FSIZE ({limit_report[0]})")
            for problem in limit_report[1:]:
                print(f"       {problem}")
        else:
            failed = "not replaced" if scenario.args[0] == "mend" else "error 11"
            print(f"ok   {scenario.name}: RLIMIT_FSIZE ({limit_report[0]}) -> {failed}, files as before")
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
            renamed = set()
            steps = kr_col_steps(symbols, scenario, probe.calls)
            # Every faulted run of this probe, in the order of its calls; what
            # is harmless depends on the renames made before each call.
            jobs = []
            for call, step in zip(probe.calls, steps):
                if base and call.name == "renameat2":
                    continue
                faults = [f"{call.name}:{call.occurrence}:{error}" for error in ERRNOS]
                if call.name == "write":
                    faults.append(f"write:{call.occurrence}:ENOSPC:short")
                for fault in faults:
                    jobs.append((call, step, fault, is_harmless(symbols, call, fault, renamed)))
                if call.name in ("rename", "renameat", "renameat2", "link", "linkat"):
                    renamed.add(call.path)
            with ThreadPoolExecutor(max_workers=parallel_runs()) as pool:
                runs = list(pool.map(lambda job: runner.run(scenario, base + [job[2]]), jobs))
            for (call, step, fault, harmless), run in zip(jobs, runs):
                cases += 1
                problems = check_case(symbols, scenario, reference, run, call, fault, harmless,
                                      step)
                shown = run.stderr or run.stdout
                outcome = "no effect" if harmless or not shown else \
                    shown.splitlines()[-1].decode("cp932")
                failures += report(f"{label}: {fault} ({call.detail})", problems, f" -> {outcome}")
    print(f"fault injection: {cases - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
