"""Scenario rows and their runner for kr_tints.

A scenario runs the real executable once, in a fresh directory of its own that
is the run's current directory, with the clock frozen at `now`.  Its standard
output, exit status and the files left behind are compared byte for byte.

Targets (posix_target.py, dos_target.py, dosx_target.py) only run programs:
`run_all(cases)` takes a list of (scenario, absolute scenario directory) and
returns one (stdout bytes, exit status) pair per case, in order.  Everything
else, from writing the fixtures to judging the results, happens here, the same
way for every target.
"""

import dataclasses
import os
import re
import shutil
import sys
import tempfile
from typing import Dict, List, Optional, Sequence

from console_texts import DIVINE_SJIS, FORMAT, HOW_TO, error, sjis
from program_model import (DEFAULT_NOW, Generator, attribute_line, collection, divine_data_name,
                           divine_file, epoch_of, first_raw, old_collection, old_record,
                           palette_line, record, text_pieces, trunc_div)
from scenario_trees import (Link, Special, hexdump_diff, make_accessible, modes_of, parents, prepare,
                            snapshot)


@dataclasses.dataclass
class Scenario:
    """One run of the program and everything it must leave behind.

    files: relative path ('/' separators) -> bytes, or None for an empty
        directory; written into the scenario directory before the run.
    expect_files: path -> bytes that must be there afterwards, or None for a
        path that must not exist.  Input files not named here must be left
        exactly as they were.
    expect_only_listed: afterwards the tree holds exactly the input files and
        the expected ones (no stray temporary file, no extra directory).
    posix_only: None, or a short reason why DOS cannot run this row.
    dos_only: None, or a short reason why the POSIX command answers this row
        otherwise (a convention of Linux commands that DOS does not have).
    modes: optional path -> permission bits, set after the files are written
        (0o444 for a read-only file, 0o555 for a directory nobody may add to).
    unprivileged: run without the superuser's right to read and write files
        whatever their permission bits (POSIX only), so that permission bits
        bind the run the way they bind an ordinary user.
    links: path -> the text of a symbolic link made there (POSIX only).
    fifos: paths where a FIFO is made (POSIX only).
    link_owners: path of a link -> the user id it is given (lchown; needs
        the superuser, so the row also sets needs_root).
    hold_directory: a directory that another process holds locked (flock)
        for the whole run, as a stalled run of the program would (POSIX only).
    expect_modes: path -> the permission bits it must have afterwards.
    expect_links: path -> the text of the symbolic link that must be there
        afterwards.  Links of `links` not named here must be left as they
        were; a link's own bytes are never read.
    needs_root: None, or why the row can only be set up by the superuser;
        such rows are not run (and say so) under another user.
    """

    name: str
    args: List[str]
    now: str = DEFAULT_NOW
    files: Dict[str, Optional[bytes]] = dataclasses.field(default_factory=dict)
    expect_stdout: bytes = b""
    expect_status: int = 0
    expect_files: Dict[str, Optional[bytes]] = dataclasses.field(default_factory=dict)
    expect_only_listed: bool = True
    posix_only: Optional[str] = None
    dos_only: Optional[str] = None
    modes: Dict[str, int] = dataclasses.field(default_factory=dict)
    unprivileged: bool = False
    links: Dict[str, str] = dataclasses.field(default_factory=dict)
    fifos: List[str] = dataclasses.field(default_factory=list)
    link_owners: Dict[str, int] = dataclasses.field(default_factory=dict)
    hold_directory: Optional[str] = None
    expect_modes: Dict[str, int] = dataclasses.field(default_factory=dict)
    expect_links: Dict[str, str] = dataclasses.field(default_factory=dict)
    needs_root: Optional[str] = None


def chain(name: str, files: Dict[str, Optional[bytes]], steps: Sequence[dict]) -> List[Scenario]:
    """Consecutive runs in one color directory, as one row per run.

    Each step is a dict of Scenario fields (args, now, expect_stdout,
    expect_status, expect_files, ...).  The files of step k are the files of
    step k-1 with that step's expect_files applied, so every run starts from
    exactly what the run before it must have left.  Each step is an ordinary
    scenario and runs on every target.
    """
    rows = []
    current = dict(files)
    for number, step in enumerate(steps, 1):
        step = dict(step)
        label = step.pop("label", "")
        row = Scenario(name=f"{name} #{number}{' ' + label if label else ''}",
                       files=dict(current), **step)
        rows.append(row)
        for path, content in row.expect_files.items():
            if content is None:
                current.pop(path, None)
            else:
                current[path] = content
    return rows


def scenario_dirname(index: int) -> str:
    return f"T{index:04d}"


def judge(scenario: Scenario, directory: str, stdout: bytes, status: int,
          stderr: Optional[bytes] = None) -> List[str]:
    """Everything wrong with one finished run (empty when it passed)."""
    problems: List[str] = []
    if status != scenario.expect_status:
        problems.append(f"exit status {status}, expected {scenario.expect_status}")
    if stdout != scenario.expect_stdout:
        problems.append("standard output differs")
        problems += ["  " + line for line in hexdump_diff(scenario.expect_stdout, stdout)]
    if stderr:
        problems.append(f"standard error is not empty: {stderr[:200]!r}")
    # Before the snapshot, which opens up every file for reading.
    modes = modes_of(directory, sorted(scenario.expect_modes))
    tree = snapshot(directory)
    missing = object()
    for path, want in sorted(scenario.expect_modes.items()):
        if modes[path] != want:
            got = "nothing" if modes[path] is None else f"{modes[path]:04o}"
            problems.append(f"{path} has mode {got}, expected {want:04o}")
    links = dict(scenario.links)
    links.update(scenario.expect_links)
    for path, text in sorted(links.items()):
        got = tree.get(path, missing)
        if got != Link(text):
            shown = "nothing" if got is missing else ("a directory" if got is None else
                                                      "a file" if isinstance(got, bytes)
                                                      else repr(got))
            problems.append(f"{path} should be a link to {text!r}, it is {shown}")
    for path, want in sorted(scenario.expect_files.items()):
        got = tree.get(path, missing)
        if want is None:
            if got is not missing:
                problems.append(f"{path} exists, expected it not to")
        elif got is missing:
            problems.append(f"{path} is missing")
        elif got is None:
            problems.append(f"{path} is a directory")
        elif not isinstance(got, bytes):
            problems.append(f"{path} is {got!r}, not a file")
        elif got != want:
            problems.append(f"{path} differs")
            problems += ["  " + line for line in hexdump_diff(want, got)]
    for path in scenario.fifos:
        if path not in scenario.expect_files and tree.get(path, missing) != Special("fifo"):
            problems.append(f"{path} is no longer a FIFO")
    for path, was in sorted(scenario.files.items()):
        if path in scenario.expect_files:
            continue
        got = tree.get(path, missing)
        if was is None:
            if got is not None:
                problems.append(f"{path} is no longer a directory")
            continue
        if got != was:
            problems.append(f"{path} was changed or removed, expected it unchanged")
            if isinstance(got, bytes):
                problems += ["  " + line for line in hexdump_diff(was, got)]
    if scenario.expect_only_listed:
        wanted: Dict[str, object] = {p: c for p, c in scenario.files.items()}
        wanted.update({p: Link(t) for p, t in links.items()})
        wanted.update({p: Special("fifo") for p in scenario.fifos})
        for path, content in scenario.expect_files.items():
            if content is None:
                wanted.pop(path, None)
            else:
                wanted[path] = content
        for path in list(wanted):
            for parent in parents(path):
                wanted.setdefault(parent, None)
        extra = sorted(set(tree) - set(wanted))
        gone = sorted(p for p in set(wanted) - set(tree) if p not in scenario.expect_files)
        if extra:
            problems.append("unexpected entries left behind: " + ", ".join(extra))
        if gone:
            problems.append("entries gone: " + ", ".join(gone))
    return problems


def check_rows(rows: Sequence[Scenario]) -> None:
    """Catches mistakes in the tables themselves before anything runs."""
    names = set()
    name_rule = re.compile(r"^[A-Z0-9_$~!#%&'()@^{}-]{1,8}(\.[A-Z0-9_$~!#%&'()@^{}-]{1,3})?$")
    for row in rows:
        if row.name in names:
            raise ValueError(f"two scenarios are named {row.name!r}")
        names.add(row.name)
        epoch_of(row.now)
        if row.link_owners and row.needs_root is None:
            raise ValueError(f"{row.name}: giving a link an owner needs needs_root")
        if row.posix_only is None:
            if any(arg == "" for arg in row.args):
                raise ValueError(f"{row.name}: an empty word needs posix_only")
            if row.modes or row.unprivileged or row.expect_modes:
                raise ValueError(f"{row.name}: permission bits need posix_only")
            if row.links or row.fifos or row.expect_links or row.hold_directory:
                raise ValueError(f"{row.name}: links, FIFOs and locks need posix_only")
            for path in list(row.files) + list(row.expect_files):
                for part in path.split("/"):
                    if not name_rule.match(part):
                        raise ValueError(f"{row.name}: {path!r} is not an 8.3 upper-case name")


def run_scenarios(target, rows: Sequence[Scenario], target_name: str,
                  root: Optional[str] = None, keep: bool = False, out=sys.stdout) -> int:
    """Runs the rows on `target`; prints one line per failing case with its
    diff, then the totals.  Returns the number of failures."""
    check_rows(rows)
    runnable = [r for r in rows if (r.posix_only is None or target_name == "posix") and
                (r.dos_only is None or target_name != "posix")]
    skipped = len(rows) - len(runnable)
    root_only = [r for r in runnable if r.needs_root is not None and os.geteuid() != 0]
    runnable = [r for r in runnable if r not in root_only]
    own_root = root is None
    root = tempfile.mkdtemp(prefix="kr_e2e_") if own_root else root
    try:
        cases = []
        for index, row in enumerate(runnable, 1):
            directory = os.path.join(os.path.abspath(root), scenario_dirname(index))
            prepare(row, directory)
            cases.append((row, directory))
        results = target.run_all(cases)
        if len(results) != len(cases):
            raise RuntimeError(f"target returned {len(results)} results for {len(cases)} cases")
        stderrs = getattr(target, "stderr", None) or [None] * len(cases)
        if len(stderrs) != len(cases):
            raise RuntimeError(f"target returned {len(stderrs)} error outputs for {len(cases)} cases")
        failed = 0
        for (row, directory), (stdout, status), stderr in zip(cases, results, stderrs):
            problems = judge(row, directory, stdout, status, stderr)
            if problems:
                failed += 1
                print(f"FAIL {row.name} [{os.path.basename(directory)}]: {problems[0]}", file=out)
                for line in problems[1:]:
                    print(f"    {line}", file=out)
        if skipped:
            print(f"({skipped} POSIX-only scenarios not run on {target_name})", file=out)
        if root_only:
            print(f"({len(root_only)} scenarios that need the superuser not run)", file=out)
        print(f"{len(cases) - failed} passed, {failed} failed", file=out)
        return failed
    finally:
        if keep:
            print(f"scenario directories kept in {root}", file=out)
        elif own_root:
            make_accessible(root)
            shutil.rmtree(root, ignore_errors=True)


# ---------------------------------------------------------------------------
# Self-check of the console texts and of the models, against values fixed
# independently of them.


def self_check() -> None:
    def raws(seed, count=3):
        gen = Generator(seed)
        return [gen.raw() for _ in range(count)]

    assert raws(0) == [0, 21468, 9988]
    assert raws(1) == [16838, 5758, 10113]
    assert raws(65535) == [3238, 11170, 25403]
    assert raws(0x10000 + 1) == raws(1)

    def scaled(r, n):
        return (10 * r * n) // 327671

    for r, n, want in [(32767, 10, 9), (32767, 512, 511), (0, 1927, 0), (32767, 1, 0),
                       (2047, 16, 0), (2048, 16, 1), (4095, 8, 0), (4096, 8, 1),
                       (12345, 0, 0)]:
        assert scaled(r, n) == want, (r, n)
    for r in range(32768):
        assert scaled(r, 16) == r >> 11 and scaled(r, 8) == r >> 12
    for r, want in [(3276, 1), (3277, 2), (32767, 10), (9830, 3), (9831, 4)]:
        assert scaled(r, 10) + 1 == want
    # Seeds whose first draw chooses divine-will mode, for each ratio.
    firsts = [first_raw(s) for s in range(0x10000)]
    seeds_choosing = [6559, 13110, 19667, 26215, 32772, 39325, 45879, 52429, 58985]
    for ratio, want in enumerate(seeds_choosing, 1):
        assert sum(1 for r in firsts if scaled(r, 10) + 1 <= ratio) == want, ratio

    assert sjis("〜") == b"\x81\x60" and sjis("\uff5e") == b"\x81\x60"
    assert sjis("２") == b"\x82\x51" and sjis("\u3000") == b"\x81\x40"
    assert sjis("「」") == b"\x81\x75\x81\x76" and sjis("\\") == b"\x5c"
    assert sjis("ﾌｧｲﾙ") == b"\xcc\xa7\xb2\xd9"
    assert DIVINE_SJIS == b"\x90\x5f\x82\xcc\x8e\x76\x82\xb5\x8f\xa2\x82\xb5"
    assert b"\x81\x60" in HOW_TO and b"\x82\x51" in HOW_TO and b"B:\x5cKR\x5cCOLOR" in HOW_TO
    assert b"\x81\x40" in FORMAT and b"\x81\x60" in FORMAT
    assert b"\x81\x75" in error(7) and b"\x81\x76" in error(8)

    assert len(divine_file("2024-01-01 00:00:00")) == 239
    assert divine_data_name("2024-01-03 09:05:07") == "G_Color 01/03 09:05:07 "
    assert palette_line([5, 12, 0]) == " 5,12, 0"
    assert attribute_line([3, 0, 7] + [0] * 13).startswith(" 3, 0, 7,")
    assert len(collection([record("G_Color 03/14 14:05:07 ", i) for i in range(8)])) == 1844
    assert len(old_collection([old_record("OLD RECORD NUMBER 01", 1)])) == 214
    assert trunc_div(-26, 227) == 0 and trunc_div(1617 - 26, 227) + 1 == 8
    assert text_pieces(b"A" * 63 + b"\n") == [b"A" * 63, b"\n"]
    assert text_pieces(b"a\r\nb\x1ac\r\n") == [b"a\n", b"b"]
