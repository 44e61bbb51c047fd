#!/usr/bin/env python3
"""KR_TINTS.EXE on a processor older than the 80386, in DOSBox-X as an NEC
PC-98 and as an IBM PC: it must print its message, end with status 1 and
leave the color directory as it was. The same run on the emulator's own
processor (a 386 or later) must do its work, so the table shows that the
processor setting is what changes the outcome.

  KR_DOSX_MODULES=build/dosbox-x/guarded/node_modules \\
  python3 tests/dos/run_dosx_cpu.py --exe build/platform/dos/KR_TINTS.EXE
"""

import argparse
import os
import shutil
import sys
import tempfile
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))

import dosbox_session  # noqa: E402
import dosx_session  # noqa: E402
import program_model  # noqa: E402
from run_dos_faults import tree  # noqa: E402

MESSAGE = b"KR_TINTS needs an 80386 or later.\r\n"
# machine, cputype (None: the emulator's own), whether the program may run
ROWS: List[Tuple[str, Optional[str], bool]] = [
    ("pc98", "286", False), ("pc98", "8086", False), ("pc98", None, True),
    ("ibm", "286", False), ("ibm", "8086", False), ("ibm", None, True),
]
FILES = {"KR_DATA.DAT": program_model.KR_DATA, "COLOR/KR_COLOR.DAT": program_model.OLD_COLOR,
         "COLOR/SPRING.COL": program_model.SPRING}


def run_row(row, exe: str, work: str) -> Tuple[bytes, int, Dict[str, bytes]]:
    machine, cputype, _ = row
    place = os.path.join(work, f"{machine}-{cputype or 'own'}")
    color, drive = os.path.join(place, "c"), os.path.join(place, "d")
    os.makedirs(os.path.join(drive, "O"))
    for path, data in FILES.items():
        os.makedirs(os.path.dirname(os.path.join(color, path)), exist_ok=True)
        with open(os.path.join(color, path), "wb") as f:
            f.write(data)
    shutil.copy(exe, os.path.join(drive, "KR_TINTS.EXE"))
    dosbox_session.write_batch(os.path.join(drive, "RUN.BAT"), [
        "C:", "CD \\", "D:\\KR_TINTS.EXE /RS >D:\\O\\RUN.OUT",
        *dosbox_session.record_status("R", "D:\\O\\RUN.ST")])
    dosx_session.run_batch({"C": color, "D": drive}, "D:\\RUN.BAT", timeout=60,
                           machine=machine, cputype=cputype)
    with open(os.path.join(drive, "O", "RUN.OUT"), "rb") as f:
        stdout = f.read()
    with open(os.path.join(drive, "O", "RUN.ST"), "rb") as f:
        status = dosbox_session.status_of(f.read())
    return stdout, status, tree(color)


def judge(row, stdout: bytes, status: int, files: Dict[str, bytes]) -> List[str]:
    _, _, runs = row
    problems = []
    if runs:
        if status != 0 or stdout == MESSAGE or files == FILES:
            problems.append(f"on a 386 the run should do its work: status {status}, "
                            f"stdout {stdout[:80]!r}")
        return problems
    if stdout != MESSAGE:
        problems.append(f"stdout {stdout!r}, expected {MESSAGE!r}")
    if not all(32 <= b < 127 for b in stdout.rstrip(b"\r\n")):
        problems.append("the message is not plain ASCII, which every DOS machine shows")
    if status != 1:
        problems.append(f"exit status {status}, expected 1")
    if files != FILES:
        changed = sorted(set(files) ^ set(FILES) |
                         {p for p in files if p in FILES and files[p] != FILES[p]})
        problems.append(f"files touched: {', '.join(changed)}")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="KR_TINTS.EXE")
    options = parser.parse_args()
    reason = dosx_session.missing()
    if reason:
        print(reason)
        return 1
    exe = os.path.abspath(options.exe)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="kr_dosx_cpu_") as work:
        results = dosx_session.run_parallel(lambda row: run_row(row, exe, work), ROWS)
        for row, (stdout, status, files) in zip(ROWS, results):
            machine, cputype, _ = row
            label = f"{machine}, cputype={cputype or 'its own'}"
            problems = judge(row, stdout, status, files)
            failed += bool(problems)
            print(f"{'FAIL' if problems else 'ok  '} {label}: status {status}, {stdout!r}")
            for problem in problems:
                print(f"       {problem}")
    print(dosx_session.COUNTER.line("pc98 and ibm"))
    print(f"processor rows: {len(ROWS) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
