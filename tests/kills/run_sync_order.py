"""The order of file calls that makes a run's files reach the disk.

Each scenario of the fault table (tests/faults/run_faults.py), kr_tints'
and kr_col's, runs under
strace, once as it is and once with renameat2 missing (ENOSYS, so that new
names are made by link and remove). From the trace of openat, write, fsync,
fdatasync, rename, renameat, renameat2, link, linkat, unlink, unlinkat and
close in the color directory (paths relative to a directory descriptor
follow its annotation):

- every file the run writes is synced on the descriptor it was written
  through, after its last write and before that descriptor is closed;
- every rename or link of a file the run wrote comes after that sync;
- every rename or link is followed by a sync of the directory that holds
  the new name (a descriptor opened on the directory, then fsync).

A scenario in which no written file was checked fails, so that the check
cannot pass by seeing nothing.

Usage: run_sync_order.py --exe build/kr_tints --kr-col build/kr_col --work DIR
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "faults"))
import run_faults as faults  # noqa: E402

TRACED = ("openat,write,fsync,fdatasync,rename,renameat,renameat2,link,linkat,unlink,unlinkat,"
          "close")
LINE = re.compile(r"^(\d+) +(\w+)\((.*)\) += (-?\d+)(?:<(.*)>)?(?: .*)?$")
DESCRIPTOR = re.compile(r"^(\d+)<(.*)>(?:\(deleted\))?$")
STRING = re.compile(r'"((?:[^"\\]|\\.)*)"')
DIRECTORY_FD = re.compile(r"(AT_FDCWD|\d+)<([^>]*)>")


def unescape(text: str) -> str:
    """A path as strace prints it (C escapes) back to its bytes."""
    out = bytearray()
    i = 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            octal = re.match(r"[0-7]{1,3}", text[i + 1:])
            if octal:
                out.append(int(octal.group(0), 8))
                i += 1 + len(octal.group(0))
                continue
            out += {"n": b"\n", "t": b"\t", "r": b"\r"}.get(text[i + 1], text[i + 1].encode())
            i += 2
            continue
        out += text[i].encode()
        i += 1
    return out.decode("utf-8", errors="surrogateescape")


@dataclass
class Opened:
    path: str          # its name now (renames move it)
    directory: bool
    written: bool = False
    dirty: bool = False  # written since its last sync
    open: bool = True


@dataclass
class Trace:
    problems: List[str] = field(default_factory=list)
    checked: int = 0     # written files whose sync was checked
    renames: int = 0


def check_trace(lines: List[str], cwd: str, inside: str) -> Trace:
    """Checks the order of calls in the strace lines of one run; `cwd`: its
    working directory, `inside`: the color directory (real paths)."""
    trace = Trace()
    files: Dict[Tuple[int, int], Opened] = {}
    every: List[Opened] = []  # closed ones too, to find a renamed file
    waiting: List[Tuple[str, str]] = []  # (directory to sync, what asked for it)

    def mine(path: str) -> bool:
        return path == inside or path.startswith(inside + "/")

    def named(arguments: str, which: int) -> Optional[str]:
        """The absolute path of the `which`th path argument."""
        strings = STRING.findall(arguments)
        if which >= len(strings):
            return None
        path = unescape(strings[which])
        if path.startswith("/"):
            return os.path.normpath(path)
        # The directory the path is relative to: the dirfd's annotation
        # before it, else (rename, link) the working directory.
        before = arguments[:arguments.index('"' + strings[which] + '"')]
        bases = DIRECTORY_FD.findall(before)
        base = bases[-1][1] if bases else cwd
        return os.path.normpath(os.path.join(base, path))

    for line in lines:
        match = LINE.match(line)
        if not match:
            if any(f" {name}(" in line or line.split(" ", 2)[-1].startswith(name + "(")
                   for name in TRACED.split(",")) and "= -1" not in line:
                trace.problems.append(f"an unreadable trace line: {line}")
            continue
        pid, call, arguments, result, annotation = match.groups()
        pid, result = int(pid), int(result)
        if result < 0:
            continue
        if call == "openat":
            if annotation is None or not mine(annotation):
                continue
            opened = Opened(annotation, "O_DIRECTORY" in arguments)
            files[(pid, result)] = opened
            every.append(opened)
            continue
        descriptor = DESCRIPTOR.match(arguments.split(", ")[0])
        key = (pid, int(descriptor.group(1))) if descriptor else None
        opened = files.get(key) if key else None
        if call == "write" and opened is not None:
            opened.written = opened.dirty = True
        elif call in ("fsync", "fdatasync") and opened is not None:
            opened.dirty = False
            if opened.directory:
                waiting = [(directory, why) for directory, why in waiting
                           if directory != opened.path]
        elif call == "close" and opened is not None:
            if opened.written:
                trace.checked += 1
                if opened.dirty:
                    trace.problems.append(f"{opened.path} is closed without a sync after "
                                          f"its last write")
            opened.open = False
            del files[key]
        elif call in ("rename", "renameat", "renameat2", "link", "linkat"):
            source, target = named(arguments, 0), named(arguments, 1)
            if source is None or target is None or not mine(target):
                continue
            trace.renames += 1
            for candidate in every:
                if candidate.path == source and candidate.written:
                    if candidate.dirty:
                        trace.problems.append(f"{call} of {source} to {target} before the "
                                              f"file is synced")
                    if call not in ("link", "linkat"):
                        candidate.path = target
            waiting.append((os.path.dirname(target), f"{call} to {target}"))
    for directory, why in waiting:
        trace.problems.append(f"no sync of {directory} after the {why}")
    for opened in files.values():
        if opened.written and opened.dirty:
            trace.problems.append(f"{opened.path} is never synced after its last write")
    return trace


def traced_run(exe: str, work: str, number: int, scenario: faults.Scenario,
               inject: List[str]) -> Tuple[int, bytes, List[str], str]:
    """Runs the scenario under strace; its status, output, trace lines and
    (real) working directory."""
    directory = os.path.join(work, f"case{number:04d}")
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(os.path.join(directory, "COLOR"))
    for path, data in scenario.files.items():
        with open(os.path.join(directory, path), "wb") as f:
            f.write(data)
    log = directory + ".trace"
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C",
           # LeakSanitizer cannot run under ptrace.
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}
    command = ["strace", "-f", "-qq", "-y", "-o", log, "-e", f"trace={TRACED}"]
    for item in inject:
        command += ["-e", f"inject={item}"]
    done = subprocess.run(command + [exe] + scenario.args, cwd=directory, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    with open(log, encoding="utf-8", errors="surrogateescape") as f:
        lines = f.read().splitlines()
    os.remove(log)
    cwd = os.path.realpath(directory)
    shutil.rmtree(directory)
    return done.returncode, done.stdout + done.stderr, lines, cwd


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--kr-col", required=True)
    parser.add_argument("--work", required=True)
    options = parser.parse_args()
    exes = {"kr_tints": os.path.abspath(options.exe), "kr_col": os.path.abspath(options.kr_col)}
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    cases = failures = number = 0
    for scenario in faults.POSIX_SCENARIOS:
        variants = [("", [])]
        while variants:
            label, inject = variants.pop(0)
            cases += 1
            number += 1
            status, output, lines, cwd = traced_run(exes[scenario.program], work, number,
                                                    scenario, inject)
            if not inject and any(" renameat2(" in line for line in lines):
                # The same once more, making the new name by link and remove.
                variants.append((" (no renameat2)", ["renameat2:error=ENOSYS"]))
            trace = check_trace(lines, cwd, os.path.join(cwd, "COLOR"))
            problems = list(trace.problems)
            if status != 0:
                problems.append(f"the run ends with status {status}: {output[:200]!r}")
            if trace.checked == 0:
                problems.append("no written file was seen in the trace")
            # Only an append to an existing pending file renames nothing.
            if trace.renames == 0 and (not scenario.appends or scenario.collection is not None):
                problems.append("no rename was seen in the trace")
            failures += faults.report(
                f"{scenario.name}{label}", problems,
                f": {trace.checked} written files synced before their close, "
                f"{trace.renames} renames between that sync and a directory sync")
    print(f"sync order: {cases - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
