"""Runs KR_TINTS.EXE in DOSBox-X, as an NEC PC-98 ("pc98") or an IBM PC
("ibm"): the batch of the DOSBox target (dos_target.py), the same frozen
clock and the same reading of the results, but the cases are cut into
groups, one DOSBox-X session each, run side by side (KR_DOSX_JOBS at a time).

Each group's scenario directories move into a parent of their own for its
session (drive C:) and back afterwards, under their own names, so the
runner judges them where it made them.
"""

import os
import shutil
import tempfile
import time
from typing import Dict, List, Sequence, Tuple

import dos_target
import dosbox_session
import dosx_session

CASES_PER_SESSION = 40  # a case takes DOSBox-X about 0.1 s; a session starts in about 3 s


class DosxTarget(dos_target.DosTarget):
    def __init__(self, exe: str, machine: str, read_only: Dict[str, Sequence[str]] = None):
        """`read_only`: scenario name -> paths given the read-only attribute
        (ATTRIB +R) just before its run."""
        self.exe = os.path.abspath(exe)
        if not os.path.isfile(self.exe):
            raise SystemExit(f"not a file: {self.exe}")
        reason = dosx_session.missing()
        if reason:
            raise SystemExit(reason)
        self.machine = machine
        self.read_only = read_only or {}
        self.tools = dos_target.tools_directory(self.exe)
        for tool in dos_target.TOOLS:
            if not os.path.isfile(os.path.join(self.tools, tool)):
                raise SystemExit(f"{tool} is missing in {self.tools}: build the DOS test tools")
        self.stderr: List[bytes] = []

    def batch(self, cases) -> List[str]:
        lines = dos_target.DosTarget.batch(cases)
        for scenario, directory in cases:
            paths = self.read_only.get(scenario.name, ())
            if paths:
                at = lines.index(f"CD \\{os.path.basename(directory)}") + 1
                lines[at:at] = [f"ATTRIB +R {p.replace('/', chr(92))}" for p in sorted(paths)]
        return lines

    def run_all(self, cases) -> List[Tuple[bytes, int]]:
        if not cases:
            return []
        started = time.monotonic()
        groups = dosx_session.in_groups(cases, -(-len(cases) // CASES_PER_SESSION))
        with tempfile.TemporaryDirectory(prefix="kr_dosx_e2e_") as work:
            places = [os.path.join(work, f"g{n}") for n in range(len(groups))]
            dosx_session.run_parallel(lambda pair: self.run_group(*pair),
                                      list(zip(groups, places)))
            results: List[Tuple[bytes, int]] = []
            stderr: List[bytes] = []
            for group, place in zip(groups, places):
                group_results, group_stderr = self.collect(group, os.path.join(place, "d", "O"))
                results += group_results
                stderr += group_stderr
        self.stderr = stderr
        print(f"{dosx_session.COUNTER.line(self.machine)}, {len(cases)} cases, "
              f"{time.monotonic() - started:.1f} s", flush=True)
        return results

    def run_group(self, group, place: str) -> None:
        root, drive = os.path.join(place, "c"), os.path.join(place, "d")
        os.makedirs(root)
        os.makedirs(os.path.join(drive, "O"))
        for tool in dos_target.TOOLS:
            shutil.copy(os.path.join(self.tools, tool), drive)
        shutil.copy(self.exe, os.path.join(drive, "KR_TINTS.EXE"))
        homes = [os.path.dirname(directory) for _, directory in group]
        for _, directory in group:
            if not dos_target.NAME_83.match(os.path.basename(directory)):
                raise ValueError(f"scenario directories must have 8.3 names: {directory}")
            os.rename(directory, os.path.join(root, os.path.basename(directory)))
        try:
            dosbox_session.write_batch(os.path.join(drive, "RUN.BAT"), self.batch(group))
            dosx_session.run_batch({"C": root, "D": drive}, "D:\\RUN.BAT",
                                   timeout=60 + 2 * len(group), machine=self.machine)
        finally:
            for (_, directory), home in zip(group, homes):
                moved = os.path.join(root, os.path.basename(directory))
                if os.path.isdir(moved):
                    os.rename(moved, directory)
                else:
                    os.makedirs(directory)  # the session broke: judged as missing files
        hold = dos_target.read(os.path.join(drive, "O", "HOLD.OUT"))
        if hold != b"SAME\r\n":
            raise RuntimeError(f"the DOS clock is not frozen: {hold!r}")


def make_target(exe: str, machine: str) -> DosxTarget:
    return DosxTarget(exe, machine)
