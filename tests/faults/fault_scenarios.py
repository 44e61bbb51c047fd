"""The runs that the fault tables break, on POSIX (run_faults.py, the kill
table) and in DOSBox (tests/dos/run_dos_faults.py): small real files from
the example color directory, and for each run the file whose failed write
its error names. kr_col's runs, which replace files as kr_tints does, are
broken on POSIX only."""

import os
from dataclasses import dataclass
from typing import Dict, List, Optional

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")


def example(name: str) -> bytes:
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


# The example color directory's collection files and its divine-will
# KR_COLOR.DAT; pending files cut from the eight-record file.
FILED = example("COLOR/GD0314_0.COL")
DIVINE = example("COLOR/KR_COLOR.DAT")
SUMMER = example("COLOR/SUMMER.COL")
OLDSTYLE = example("COLOR/OLDSTYLE.COL")
KR_DATA = example("KR_DATA.DAT")
OLD_COLOR = SUMMER[28:28 + 175] + b"SUMMER.COL\r\n"  # a color set from random-select
SUMMER_LF = SUMMER.replace(b"\r\n", b"\n")  # stored by a Unix editor: its last record is lost


def pending(records: int) -> bytes:
    return FILED[:28 + 227 * records]


@dataclass
class Scenario:
    name: str
    args: List[str]
    files: Dict[str, bytes]
    writes: str  # the file the run writes, whose failed write error 11 names
    collection: Optional[str] = None  # the .COL name a full pending file gets
    program: str = "kr_tints"  # the executable the arguments are for

    @property
    def filing(self) -> bool:
        return self.args[0] == "/FS"

    @property
    def appends(self) -> bool:
        """Whether the run writes into an existing file rather than a new
        one put in its place: filing into an existing pending file."""
        return self.program == "kr_tints" and self.writes != "KR_COLOR.DAT" and \
            f"COLOR/{self.writes}" in self.files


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

# kr_col's commands that replace a file: apply as random-select does, mend
# as the color file is replaced.
KR_COL_SCENARIOS = [
    Scenario("kr_col apply", ["apply", "COLOR/SUMMER.COL", "3"],
             {"COLOR/SUMMER.COL": SUMMER, "COLOR/KR_COLOR.DAT": OLD_COLOR}, "KR_COLOR.DAT",
             program="kr_col"),
    Scenario("kr_col apply, no color file yet", ["apply", "COLOR/SUMMER.COL", "8"],
             {"COLOR/SUMMER.COL": SUMMER}, "KR_COLOR.DAT", program="kr_col"),
    Scenario("kr_col mend of bare line feeds", ["mend", "COLOR/SUMMER.COL"],
             {"COLOR/SUMMER.COL": SUMMER_LF}, "SUMMER.COL", program="kr_col"),
]

# Every run of the POSIX tables.
POSIX_SCENARIOS = SCENARIOS + KR_COL_SCENARIOS


def compare_files(expected: Dict[str, bytes], found: Dict[str, bytes]) -> List[str]:
    """Every way the files found differ from the files expected."""
    problems = []
    for path in sorted(set(expected) | set(found)):
        if path not in found:
            problems.append(f"{path} is gone")
        elif path not in expected:
            problems.append(f"{path} was left behind ({len(found[path])} bytes)")
        elif found[path] != expected[path]:
            problems.append(f"{path} changed: {len(expected[path])} -> {len(found[path])} bytes")
    return problems


def report(what: str, problems: List[str], outcome: str) -> bool:
    """Prints one case of a table: FAIL and each problem, or ok and what
    came of it. True when it failed."""
    if problems:
        print(f"FAIL {what}")
        for problem in problems:
            print(f"       {problem}")
        return True
    print(f"ok   {what}{outcome}")
    return False
