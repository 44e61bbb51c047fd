"""Runs KR_TINTS.EXE in DOSBox: one session for the whole batch of cases.

The scenario directories' common parent is drive C:, a work directory with the
program and the test-only clock tools is drive D:.  For each case the batch
changes into the case's directory, sets the frozen clock (FAKECLK.COM, loaded
once, answers the date and time functions; SETCLK.EXE sets and checks them),
runs the program with its output redirected to a file on D: and records the
exit status.  Standard output comes back with each CR LF turned into LF; a
bare LF or a lone CR fails the case (reported through `stderr`).
"""

from concurrent.futures import ThreadPoolExecutor
import os
import re
import shutil
import tempfile
from typing import List, Optional, Tuple

import dosbox_session

TOOLS = ("FAKECLK.COM", "SETCLK.EXE", "SVCTEST.EXE")
NAME_83 = re.compile(r"^[A-Z0-9_$~!#&'()@^{}-]{1,8}(\.[A-Z0-9_$~!#&'()@^{}-]{1,3})?$")
LONGEST_TAIL = 126  # bytes DOS passes to a program after its name
SPECIAL = set("<>|\"") | {" ", "\t", "\r", "\n"}


def tools_directory(exe: str) -> str:
    """The clock tools are built in tests/dos of the same build tree."""
    given = os.environ.get("KR_DOS_TOOLS")
    if given:
        return given
    build = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(exe))))
    return os.path.join(build, "tests", "dos")


def command_tail(args: List[str]) -> str:
    """The words as one DOS command line; refuses what DOS cannot carry."""
    for word in args:
        if word == "" or any(c in SPECIAL for c in word) or not word.isascii():
            raise ValueError(f"DOS cannot pass the word {word!r}")
    tail = "".join(" " + word for word in args)
    if len(tail) > LONGEST_TAIL:
        raise ValueError(f"a DOS command line holds at most {LONGEST_TAIL} characters")
    return tail.replace("%", "%%")  # a batch file would expand %...%


def from_dos_text(data: bytes) -> Tuple[bytes, Optional[str]]:
    """CR LF -> LF; a problem text if any other CR or LF is left."""
    text = data.replace(b"\r\n", b"\n")
    lone_cr = text.find(b"\r")
    if lone_cr >= 0:
        return text, f"standard output has a lone CR at byte {lone_cr}"
    bare = data.replace(b"\r\n", b"").find(b"\n")
    if bare >= 0:
        return text, "standard output has a line feed without CR"
    return text, None


class DosTarget:
    def __init__(self, exe: str):
        self.exe = os.path.abspath(exe)
        if not os.path.isfile(self.exe):
            raise SystemExit(f"not a file: {self.exe}")
        if dosbox_session.dosbox_program() is None:
            raise SystemExit("dosbox is not installed (Debian package dosbox)")
        self.tools = tools_directory(self.exe)
        for tool in TOOLS:
            if not os.path.isfile(os.path.join(self.tools, tool)):
                raise SystemExit(f"{tool} is missing in {self.tools}: build the DOS test tools")
        self.stderr: List[bytes] = []

    def run_all(self, cases) -> List[Tuple[bytes, int]]:
        if not cases:
            return []
        root = os.path.dirname(cases[0][1])
        for _, directory in cases:
            if os.path.dirname(directory) != root or not NAME_83.match(os.path.basename(directory)):
                raise ValueError(f"scenario directories must be 8.3 names in one parent: {directory}")
        # The cases go in DOSBox sessions side by side (KR_DOS_JOBS of them),
        # each on its own scenario directories.
        jobs = max(1, int(os.environ.get("KR_DOS_JOBS", "1")))
        size = -(-len(cases) // jobs)
        groups = [cases[at:at + size] for at in range(0, len(cases), size)]
        with ThreadPoolExecutor(max_workers=len(groups)) as pool:
            parts = list(pool.map(lambda group: self.run_session(root, group), groups))
        # Each session's problems are its own: sessions end in any order.
        self.stderr = [problem for _, problems in parts for problem in problems]
        return [result for results, _ in parts for result in results]

    def run_session(self, root: str, cases) -> Tuple[List[Tuple[bytes, int]], List[bytes]]:
        """The results of `cases` and the problems of each."""
        with tempfile.TemporaryDirectory(prefix="kr_dos_") as work:
            for tool in TOOLS:
                shutil.copy(os.path.join(self.tools, tool), work)
            shutil.copy(self.exe, os.path.join(work, "KR_TINTS.EXE"))
            out = os.path.join(work, "O")
            os.mkdir(out)
            lines = self.batch(cases)
            dosbox_session.write_batch(os.path.join(work, "RUN.BAT"), lines)
            dosbox_session.run_batch({"C": root, "D": work}, "D:\\RUN.BAT",
                                     timeout=60 + 2 * len(cases))
            hold = read(os.path.join(out, "HOLD.OUT"))
            if hold != b"SAME\r\n":
                raise RuntimeError(f"the DOS clock is not frozen: {hold!r}")
            return self.collect(cases, out)

    @staticmethod
    def batch(cases) -> List[str]:
        # The clock must stand still for a whole second before any case runs.
        lines = ["D:\\FAKECLK.COM", "D:\\SETCLK.EXE 2024-03-14 12:00:00",
                 "D:\\SVCTEST.EXE HOLD >D:\\O\\HOLD.OUT"]
        for number, (scenario, directory) in enumerate(cases, 1):
            case = f"C{number:04d}"
            date, time = scenario.now.split(" ")
            lines += [
                "C:",
                f"CD \\{os.path.basename(directory)}",
                f"D:\\SETCLK.EXE {date} {time} >D:\\O\\{case}.CLK",
                f"D:\\KR_TINTS.EXE{command_tail(scenario.args)} >D:\\O\\{case}.OUT",
            ]
            lines += dosbox_session.record_status(case, f"D:\\O\\{case}.ST")
        return lines

    @staticmethod
    def collect(cases, out: str) -> Tuple[List[Tuple[bytes, int]], List[bytes]]:
        results = []
        stderr = []
        for number in range(1, len(cases) + 1):
            case = os.path.join(out, f"C{number:04d}")
            problems = []
            clock = read(case + ".CLK")
            if clock != b"":
                problems.append(f"the clock was not set: {clock!r}")
            stdout = read(case + ".OUT")
            status_text = read(case + ".ST")
            status = dosbox_session.status_of(status_text)
            if stdout is None or status < 0:
                problems.append("the case did not run to its end")
            text, problem = from_dos_text(stdout or b"")
            if problem:
                problems.append(problem)
            results.append((text, status))
            stderr.append("; ".join(problems).encode())
        return results, stderr


def read(path: str) -> Optional[bytes]:
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def make_target(exe: str) -> DosTarget:
    return DosTarget(exe)
