#!/usr/bin/env python3
"""kr_col over tables of damaged collection files: for each, the lines of
`check`, its JSON document, and the file `mend` leaves (with its report and
exit status); then, for every mended file, kr_tints /RS at a clock that draws
each record, which must copy that record's colors; then `apply` against /RS
on every record of the example collections.

Usage: run_kr_col.py --col KR_COL --tints KR_TINTS
"""

import argparse
import dataclasses
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
from typing import List, Optional, Sequence, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))

from console_texts import error  # noqa: E402
from program_model import (HEADER, OLD_COLOR, collection, crlf, dos_order, name23,  # noqa: E402
                           old_collection, old_record, record, record_count, sample_palette,
                           time_for)
import posix_target  # noqa: E402

EXAMPLES = os.path.join(HERE, "..", "..", "examples", "COLOR")

# ---------------------------------------------------------------------------
# The fixtures: records as lists of lines (no line ends), files as bytes.

EIGHT = [record(name23(f"Record {i} of eight"), 10 + i) for i in range(8)]
SHORT_NAMES = [record(f"Short {i}", 20 + i) for i in range(8)]
LONG_NAMES = [record((f"Long data name {i} " + "abcdefghij" * 6)[:62], 40 + i) for i in range(6)]
CUT_NAMES = [[rec[0][:23]] + rec[1:] for rec in LONG_NAMES]
LONG_PALETTE = sample_palette(50)
LONG_PALETTE[3] = " 1, 2, 3" + "-" * 62  # 70 characters: read as two lines
LONG_LINE = [record(name23("Long line 0"), 50, LONG_PALETTE), record(name23("Long line 1"), 51),
             record(name23("Long line 2"), 52)]
WIDE_PALETTE = sample_palette(60)
WIDE_PALETTE[3] = " 1, 2, 3" + " " * 60  # 68 characters, blanks after the values
WIDE_LINE = [record(name23("Wide line 0"), 60, WIDE_PALETTE), record(name23("Wide line 1"), 61)]
WIDE_MENDED = [record(name23("Wide line 0"), 60, WIDE_PALETTE[:3] + [" 1, 2, 3"] + WIDE_PALETTE[4:]),
               WIDE_LINE[1]]
OLD_SHORT = [old_record(f"Old {i}", 30 + i) for i in range(4)]
OLD_PADDED = [[rec[0].ljust(20)] + rec[1:] for rec in OLD_SHORT]
PENDING = [record(name23(f"Pending {i}"), 70 + i) for i in range(3)]
NUL_NAME = [record(name23("Nul\x00name"), 80), record(name23("After the NUL"), 81)]


def bare(data: bytes) -> bytes:
    return data.replace(b"\r", b"")


NEVER_8 = (8, "never drawn", "never drawn: the file counts 7 records by its size (bare line feeds)")


def not_filed(record: int, size: int) -> Tuple[int, str, str]:
    return (record, "cannot be filed", "cannot be filed: filing appends only to a pending file "
            f"of 28 + 227 * n bytes, and this one has {size}")


def shifted(numbers: Sequence[int], cause: str) -> List[Tuple[int, str, str]]:
    return [(n, "read shifted", "read shifted: " + cause) for n in numbers]


@dataclasses.dataclass
class Case:
    name: str          # what the row is about
    file: str          # its name in the color directory
    data: bytes
    layout: str        # as the lines show it
    read_as: str       # as random-select mode takes it
    in_file: int
    drawn: int
    problems: List[Tuple[int, str, str]]  # (record, kind, text)
    mended: Optional[bytes]  # the file after mend; None: left as it is
    mend_lines: List[str]    # mend's report, without the "FILE: " in front
    records: Optional[List[List[str]]] = None  # the mended file's records
    mend_args: Tuple[str, ...] = ()
    pending: bool = False


CASES = [
    Case("bare line feeds", "BARE.COL", bare(collection(EIGHT)), "current", "current", 8, 7,
         [NEVER_8], collection(EIGHT),
         ["146 bare line feeds made CR LF", "mended: random-select mode now draws all 8 records"],
         EIGHT),
    Case("short data names", "SHORT.COL", collection(SHORT_NAMES), "current", "current", 8, 7,
         [(8, "never drawn",
           "never drawn: the file counts 7 records by its size (short data names)")],
         collection([[name23(rec[0])] + rec[1:] for rec in SHORT_NAMES]),
         [f"record {i + 1}: data name padded from 7 to 23 characters" for i in range(8)]
         + ["mended: random-select mode now draws all 8 records"],
         [[name23(rec[0])] + rec[1:] for rec in SHORT_NAMES]),
    Case("longer data names, left", "LONG.COL", collection(LONG_NAMES), "current", "current", 6,
         7, [(7, "not in the file",
              "not in the file: the file counts 7 records by its size (longer data names)")],
         None,
         [f"cannot mend: record {i + 1}: the data name is longer than 23 characters "
          "(--cut-names cuts it)" for i in range(6)]
         + ["cannot mend: record 7: still not in the file: the file counts 7 records by its size "
            "(longer data names)", "left as it is"]),
    Case("longer data names, cut", "LONG.COL", collection(LONG_NAMES), "current", "current", 6,
         7, [(7, "not in the file",
              "not in the file: the file counts 7 records by its size (longer data names)")],
         collection(CUT_NAMES),
         [f'record {i + 1}: data name cut to 23 characters: "{LONG_NAMES[i][0]}" -> '
          f'"{CUT_NAMES[i][0]}"' for i in range(6)]
         + ["mended: random-select mode now draws all 6 records"],
         CUT_NAMES, mend_args=("--cut-names",)),
    Case("a long line", "LONGLINE.COL", collection(LONG_LINE), "current", "current", 3, 3,
         shifted([1, 2, 3], "line 7 is longer than 62 characters"), None,
         ["cannot mend: line 7 is longer than 62 characters", "left as it is"]),
    Case("a long line of blanks after its values", "WIDE.COL", collection(WIDE_LINE), "current",
         "current", 2, 2, shifted([1, 2], "line 7 is longer than 62 characters"),
         collection(WIDE_MENDED),
         ["record 1: palette line 4 written in its form, values kept",
          "mended: random-select mode now draws all 2 records"], WIDE_MENDED),
    Case("a missing last line", "CUT.COL", collection(EIGHT)[:-4], "current", "current", 8, 7,
         [(8, "incomplete", "incomplete: line 145 has no line end"),
          (8, "never drawn",
           "never drawn: the file counts 7 records by its size (missing lines)")],
         collection(EIGHT),
         ["line 145: line end added", "record 8: separator line added at the end",
          "mended: random-select mode now draws all 8 records"], EIGHT),
    Case("a header with a trailing space", "SPACED.COL", collection(EIGHT, HEADER + " "),
         "current", "headerless", 8, 8,
         shifted(range(1, 9), "line 1 is not exactly the header line (a trailing space), "
                 "so the file is read without one"),
         collection(EIGHT),
         ["line 1: header line written exactly (it had a trailing space)",
          "mended: random-select mode now draws all 8 records"], EIGHT),
    Case("a Ctrl-Z inside", "CTRLZ.COL", collection(EIGHT[:3]) + b"\x1a" + crlf(EIGHT[3]),
         "current", "current", 3, 4,
         [(4, "not in the file",
           "not in the file: the file counts 4 records by its size (text after a Ctrl-Z)")],
         None,
         ["cannot mend: line 57: text follows the Ctrl-Z that ends the text, and would be lost",
          "left as it is"]),
    Case("a Ctrl-Z at the end, bare line feeds", "ENDZ.COL", bare(collection(EIGHT)) + b"\x1a",
         "current", "current", 8, 7, [NEVER_8], collection(EIGHT),
         ["146 bare line feeds made CR LF", "the Ctrl-Z at the end dropped",
          "mended: random-select mode now draws all 8 records"], EIGHT),
    Case("headerless, short data names", "OLD.COL", old_collection(OLD_SHORT), "headerless",
         "headerless", 4, 3,
         [(4, "never drawn",
           "never drawn: the file counts 3 records by its size (short data names)")],
         old_collection(OLD_PADDED),
         [f"record {i + 1}: data name padded from 5 to 20 characters" for i in range(4)]
         + ["mended: random-select mode now draws all 4 records"], OLD_PADDED),
    Case("no record", "EMPTY.COL", crlf([HEADER, ""]), "current", "current", 0, 0,
         [(1, "not in the file", "not in the file: the file holds no record, so a draw of it "
           "fails")], None,
         ["cannot mend: record 1: still not in the file: the file holds no record, so a draw of "
          "it fails", "left as it is"]),
    Case("a NUL byte", "NUL.COL", collection(NUL_NAME), "current", "current", 2, 2,
         [(1, "unreadable", "unreadable: line 3 holds a NUL byte")], None,
         ["cannot mend: line 3 holds a NUL byte", "left as it is"]),
    Case("a pending file with bare line feeds", "GD0101_0.DAT", bare(collection(PENDING)),
         "current", "current", 3, 2,
         [(3, "never drawn",
           "never drawn: the file counts 2 records by its size (bare line feeds)"),
          not_filed(4, len(bare(collection(PENDING))))],
         collection(PENDING),
         ["56 bare line feeds made CR LF", "mended: random-select mode now draws all 3 records"],
         PENDING, pending=True),
    # Filing appends only at the header and whole records: what it refuses
    # is reported, and put right where mending can.
    Case("a pending file with a Ctrl-Z after its records", "GD0102_0.DAT",
         collection(PENDING) + b"\x1a", "current", "current", 3, 3,
         [not_filed(4, len(collection(PENDING)) + 1)], collection(PENDING),
         ["the Ctrl-Z at the end dropped", "mended: random-select mode now draws all 3 records"],
         PENDING, pending=True),
    Case("a pending file with a blank line after its records", "GD0103_0.DAT",
         collection(PENDING) + b"\r\n", "current", "current", 3, 3,
         [not_filed(4, len(collection(PENDING)) + 2)], collection(PENDING),
         ["1 blank line after the last record dropped",
          "mended: random-select mode now draws all 3 records"], PENDING, pending=True),
    Case("a pending file with a broken tail", "GD0104_0.DAT",
         collection(PENDING) + b"x" * 98 + b"\r\n", "current", "current", 4, 3,
         [(4, "incomplete", "incomplete: the file ends after line 57"),
          (4, "never drawn", "never drawn: the file counts 3 records by its size (missing lines)"),
          not_filed(5, len(collection(PENDING)) + 100)], None,
         ["cannot mend: record 4: the data name is longer than 23 characters (--cut-names cuts "
          "it)", "cannot mend: record 4: incomplete: lines 58 to 74 are missing", "left as it is"],
         pending=True),
]


# ---------------------------------------------------------------------------
# Running the programs


def run(command: List[str], cwd: str, now: Optional[str] = None) -> Tuple[bytes, int, bytes]:
    if now is not None:
        return posix_target.run_bounded(posix_target.frozen(now) + command, cwd)
    done = subprocess.run(command, cwd=cwd, env=posix_target.environment(),
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=posix_target.TIMEOUT)
    return done.stdout, done.returncode, done.stderr


class Checker:
    def __init__(self):
        self.failures: List[str] = []
        self.count = 0

    def expect(self, what: str, wanted, got) -> None:
        self.count += 1
        if wanted != got:
            self.failures.append(f"{what}:\n  wanted {wanted!r}\n  got    {got!r}")


def color_of(rec: List[str], source: str) -> bytes:
    """The color file a draw of `rec` must leave, from the record's own
    lines (current: 18 lines; headerless: 17, with 12,12,12 supplied)."""
    if len(rec) == 18:
        return crlf(rec[1:16] + [rec[16], rec[0], source])
    return crlf(rec[1:15] + ["12,12,12", rec[15], rec[0], source])


def test_case(case: Case, col: str, tints: str, temp: str, out: Checker) -> None:
    work = tempfile.mkdtemp(dir=temp)
    color = os.path.join(work, "COLOR")
    os.mkdir(color)
    path = os.path.join(color, case.file)
    with open(path, "wb") as f:
        f.write(case.data)
    shown = f"COLOR/{case.file}"

    stdout, status, stderr = run([col, "check", shown], work)
    lines = [f"{shown}: record {n}: {text}" for n, _, text in case.problems]
    out.expect(f"{case.name}: check", (lines, 1 if case.problems else 0, b""),
               (stdout.decode().splitlines(), status, stderr))

    stdout, status, stderr = run([col, "check", "--json", shown], work)
    wanted = {"files": [{"file": case.file, "path": shown, "pending": case.pending,
                         "layout": case.layout, "read_as": case.read_as,
                         "records_in_file": case.in_file, "records_drawn": case.drawn,
                         "problems": [{"record": n, "kind": kind, "problem": text}
                                      for n, kind, text in case.problems]}]}
    out.expect(f"{case.name}: check --json", (wanted, status), (json.loads(stdout), status))

    # A dry run reports the same and writes nothing.
    before = os.stat(path)
    lines = [f"{shown}: {line}" for line in case.mend_lines]
    dry = [line.replace("mended: random-select mode now draws",
                        "not written (--dry-run): random-select mode would draw") for line in lines]
    stdout, status, stderr = run([col, "mend", "--dry-run", *case.mend_args, shown], work)
    out.expect(f"{case.name}: mend --dry-run", (dry, 0 if case.mended else 1),
               (stdout.decode().splitlines(), status))
    stdout, status, stderr = run([col, "mend", *case.mend_args, shown], work)
    out.expect(f"{case.name}: mend", (lines, 0 if case.mended else 1, b""),
               (stdout.decode().splitlines(), status, stderr))
    with open(path, "rb") as f:
        after = f.read()
    out.expect(f"{case.name}: the file after mend", case.mended or case.data, after)
    if case.mended is None:
        out.expect(f"{case.name}: left untouched", before.st_mtime_ns, os.stat(path).st_mtime_ns)
        return
    out.expect(f"{case.name}: only the file is left", [case.file], sorted(os.listdir(color)))

    # Mended, it is clean and a second mend leaves it as it is.
    stdout, status, _ = run([col, "check", shown], work)
    out.expect(f"{case.name}: check after mend", (b"", 0), (stdout, status))
    mended_at = os.stat(path).st_mtime_ns
    stdout, status, _ = run([col, "mend", shown], work)
    out.expect(f"{case.name}: mend of a clean file", (b"", 0, mended_at),
               (stdout, status, os.stat(path).st_mtime_ns))

    if case.pending:
        return  # random-select mode draws only .COL files
    # Random-select mode now reaches every record, and copies it as it stands.
    for index, rec in enumerate(case.records):
        now = time_for([(case.file, after)], 0, index)
        with open(os.path.join(color, "KR_COLOR.DAT"), "wb") as f:
            f.write(OLD_COLOR)
        stdout, status, stderr = run([tints, "/RS", "COLOR"], work, now)
        with open(os.path.join(color, "KR_COLOR.DAT"), "rb") as f:
            written = f.read()
        out.expect(f"{case.name}: /RS at {now} draws record {index + 1}",
                   (color_of(rec, case.file), status),
                   (written, status if status == 0 else (status, stdout, stderr)))


def test_clean_examples(col: str, temp: str, out: Checker) -> None:
    """The example directory is clean: no output, and mend touches nothing."""
    work = tempfile.mkdtemp(dir=temp)
    shutil.copytree(EXAMPLES, os.path.join(work, "COLOR"))
    with open(os.path.join(work, "KR_DATA.DAT"), "wb") as f:
        f.write(b"KR_HUE=    COLOR\r\n")
    stdout, status, stderr = run([col, "check"], work)
    out.expect("examples: check", (b"", 0, b""), (stdout, status, stderr))
    names = [n for n in sorted(os.listdir(os.path.join(work, "COLOR"))) if n.endswith(".COL")]
    paths = [os.path.join("COLOR", n) for n in names]
    stamps = [os.stat(os.path.join(work, p)).st_mtime_ns for p in paths]
    stdout, status, stderr = run([col, "mend", *paths], work)
    out.expect("examples: mend", (b"", 0, b"", stamps),
               (stdout, status, stderr, [os.stat(os.path.join(work, p)).st_mtime_ns for p in paths]))
    for name in names:
        with open(os.path.join(work, "COLOR", name), "rb") as f, \
                open(os.path.join(EXAMPLES, name), "rb") as g:
            out.expect(f"examples: {name} after mend", g.read(), f.read())


def test_apply(col: str, tints: str, temp: str, out: Checker) -> None:
    """apply FILE N and /RS drawing record N leave the same bytes and
    print the same report, for every record of the example collections."""
    names = dos_order([n for n in os.listdir(EXAMPLES) if n.upper().endswith(".COL")])
    files = []
    for name in names:
        with open(os.path.join(EXAMPLES, name), "rb") as f:
            files.append((name, f.read()))
    for file_index, (name, data) in enumerate(files):
        for index in range(record_count(data)):
            results = []
            for command, now in (([col, "apply", f"COLOR/{name}", str(index + 1)], None),
                                 ([tints, "/RS", "COLOR"], time_for(files, file_index, index))):
                work = tempfile.mkdtemp(dir=temp)
                shutil.copytree(EXAMPLES, os.path.join(work, "COLOR"))
                stdout, status, stderr = run(command, work, now)
                with open(os.path.join(work, "COLOR", "KR_COLOR.DAT"), "rb") as f:
                    results.append((f.read(), stdout, status, stderr, sorted(os.listdir(work + "/COLOR"))))
            out.expect(f"apply {name} {index + 1} against /RS", results[1], results[0])
            if index == 0 or index == record_count(data) - 1:
                # By name: the first record of that name in listing order.
                rec_name = data.split(b"\r\n")[(18 * index + 2) if data.startswith(b"<<") else 17 * index]
                work = tempfile.mkdtemp(dir=temp)
                shutil.copytree(EXAMPLES, os.path.join(work, "COLOR"))
                text = rec_name.decode("cp932").rstrip(" ")
                stdout, status, stderr = run([col, "apply", "--name", text, "COLOR"], work)
                with open(os.path.join(work, "COLOR", "KR_COLOR.DAT"), "rb") as f:
                    out.expect(f"apply --name {text!r}", results[1][:3], (f.read(), stdout, status))


def test_apply_errors(col: str, temp: str, out: Checker) -> None:
    work = tempfile.mkdtemp(dir=temp)
    shutil.copytree(EXAMPLES, os.path.join(work, "COLOR"))
    color = os.path.join(work, "COLOR", "KR_COLOR.DAT")
    with open(color, "rb") as f:
        old = f.read()
    os.chmod(color, 0o444)
    rows = [
        # A read-only color file is error 6, as for /RS; nothing changes.
        (["apply", "COLOR/SUMMER.COL", "1"], error(6), 1, b""),
        (["apply", "--name", "no such name", "COLOR"], b"", 1,
         b'kr_col: no record of 3 collection files has the data name "no such name"\n'),
        (["apply", "COLOR/SUMMER.COL", "0"], b"", 2, None),
        (["apply", "COLOR/KR_COLOR.DAT", "1"], b"", 2,
         b"kr_col: COLOR/KR_COLOR.DAT: not a collection file (*.COL or GDmmdd_k.DAT)\n"),
        (["apply", "COLOR/NONE.COL", "1"], b"", 2,
         b"kr_col: COLOR/NONE.COL: No such file or directory\n"),
    ]
    for args, stdout_wanted, status_wanted, stderr_wanted in rows:
        stdout, status, stderr = run([col, *args], work)
        got = (stdout, status, stderr if stderr_wanted is not None else None)
        out.expect(f"kr_col {' '.join(args)}", (stdout_wanted, status_wanted, stderr_wanted), got)
    os.chmod(color, 0o644)
    with open(color, "rb") as f:
        out.expect("the read-only color file is as it was", old, f.read())
    # Past the records the file holds: said so, and nothing changes.
    stdout, status, stderr = run([col, "apply", "COLOR/SUMMER.COL", "9"], work)
    out.expect("apply past the last record",
               (b"", 1, b"kr_col: COLOR/SUMMER.COL: no record 9: the file holds 8 records\n"),
               (stdout, status, stderr))
    with open(color, "rb") as f:
        out.expect("the color file after apply past the last record", old, f.read())


def option_tree(temp: str) -> str:
    """A copy of the examples with a collection file whose name begins
    with '-' (COLOR/-X.COL, SUMMER.COL's records)."""
    work = tempfile.mkdtemp(dir=temp)
    shutil.copytree(EXAMPLES, os.path.join(work, "COLOR"))
    shutil.copyfile(os.path.join(EXAMPLES, "SUMMER.COL"), os.path.join(work, "COLOR", "-X.COL"))
    return work


def color_files(work: str) -> dict:
    found = {}
    for name in sorted(os.listdir(os.path.join(work, "COLOR"))):
        with open(os.path.join(work, "COLOR", name), "rb") as f:
            found[name] = f.read()
    return found


def test_option_words(col: str, temp: str, out: Checker) -> None:
    """Options as getopt_long reads them: a value after '=', a beginning
    that names one option, options after the other words, and '--' before
    a word that begins with '-'. Each row's way of writing a command line
    does what the spelled-out one does (output, status, files), and that
    one is no usage error."""
    same = [
        # (words, the same command spelled out, the directory they run in)
        (["check", "--contrast=21:1", "COLOR/SUMMER.COL"],
         ["check", "--contrast", "21:1", "COLOR/SUMMER.COL"], "."),
        (["check", "--js", "COLOR"], ["check", "--json", "COLOR"], "."),
        (["check", "COLOR", "--con", "21"], ["check", "--contrast", "21", "COLOR"], "."),
        (["mend", "--dry", "--cut", "COLOR/SUMMER.COL"],
         ["mend", "--dry-run", "--cut-names", "COLOR/SUMMER.COL"], "."),
        (["apply", "COLOR", "--name=G_Color 06/01 20:30:10"],
         ["apply", "--name", "G_Color 06/01 20:30:10", "COLOR"], "."),
        (["apply", "--", "-X.COL", "2"], ["apply", "./-X.COL", "2"], "COLOR"),
        (["prune", "COLOR", "--dry", "--contrast=3"], ["prune", "--contrast", "3", "--dry-run", "COLOR"],
         "."),
        (["grow", "--count=2", "--from=2027-01-01 00:00:00", "--con", "2", "COLOR/NEW.COL"],
         ["grow", "COLOR/NEW.COL", "--count", "2", "--contrast", "2", "--from", "2027-01-01 00:00:00"],
         "."),
        (["--vers"], ["--version"], "."),
    ]
    for words, spelled, cwd in same:
        results = []
        for command in (words, spelled):
            work = option_tree(temp)
            stdout, status, stderr = run([col, *command], os.path.join(work, cwd))
            results.append((stdout, status, stderr, color_files(work)))
        out.expect(f"kr_col {' '.join(spelled)}: no usage error", True, results[1][1] != 2)
        out.expect(f"kr_col {' '.join(words)}", results[1], results[0])
    rows = [
        # (words, directory, standard output, status, start of standard error)
        (["park", "--", "-X.COL", "1"], "COLOR", b"-X.COL: parked record 1 in PARKED.KRP; 7 left\n", 0,
         b""),
        (["grow", "--count", "1", "--from", "2027-01-01 00:00:00", "--", "-G.COL"], "COLOR",
         b"-G.COL: 1 sets at 1.5:8, drawn as divine-will mode draws them from 2027-01-01 00:00:00 "
         b"to 2027-01-01 00:00:16: 17 seconds tried\n", 0, b""),
        # A beginning of two options names neither; a short option is none.
        (["grow", "COLOR/NEW.COL", "--co", "3"], ".", b"", 2,
         b"kr_col: grow: --co: ambiguous (--count, --contrast)\nusage: kr_col "),
        (["check", "--json=yes", "COLOR"], ".", b"", 2,
         b"kr_col: --json=yes: not an option of check\nusage: kr_col "),
        (["mend", "-n", "COLOR/SUMMER.COL"], ".", b"", 2,
         b"kr_col: -n: not an option of mend\nusage: kr_col "),
    ]
    for words, cwd, stdout_wanted, status_wanted, stderr_start in rows:
        work = option_tree(temp)
        before = color_files(work)
        stdout, status, stderr = run([col, *words], os.path.join(work, cwd))
        out.expect(f"kr_col {' '.join(words)}", (stdout_wanted, status_wanted, stderr_start),
                   (stdout, status, stderr[:len(stderr_start)]))
        if status_wanted == 2:
            out.expect(f"kr_col {' '.join(words)}: the files as they were", before, color_files(work))


def test_directories(col: str, temp: str, out: Checker) -> None:
    """Each argument is judged in its own directory, whichever came first."""
    damaged, mended = bare(collection(EIGHT)), collection(EIGHT)
    rows = [
        # (files to make, kr_col words, (stdout lines, status), files after)
        ({"A/X.COL": damaged, "B/X.COL": damaged}, ["mend", "A/X.COL", "B/X.COL"],
         (["A/X.COL: 146 bare line feeds made CR LF",
           "A/X.COL: mended: random-select mode now draws all 8 records",
           "B/X.COL: 146 bare line feeds made CR LF",
           "B/X.COL: mended: random-select mode now draws all 8 records"], 0),
         {"A/X.COL": mended, "B/X.COL": mended}),
        ({"A/X.COL": damaged, "B/Y.COL": damaged}, ["mend", "A/X.COL", "B/Y.COL"],
         (["A/X.COL: 146 bare line feeds made CR LF",
           "A/X.COL: mended: random-select mode now draws all 8 records",
           "B/Y.COL: 146 bare line feeds made CR LF",
           "B/Y.COL: mended: random-select mode now draws all 8 records"], 0),
         {"A/X.COL": mended, "B/Y.COL": mended}),
        ({"A/X.COL": damaged, "B/Y.COL": damaged}, ["check", "A", "B"],
         ([f"A/X.COL: record 8: {NEVER_8[2]}", f"B/Y.COL: record 8: {NEVER_8[2]}"], 1),
         {"A/X.COL": damaged, "B/Y.COL": damaged}),
        ({"A/X.COL": mended, "B/Y.COL": damaged}, ["check", "A/X.COL", "B"],
         ([f"B/Y.COL: record 8: {NEVER_8[2]}"], 1), {"A/X.COL": mended, "B/Y.COL": damaged}),
    ]
    for files, words, wanted, after in rows:
        work = tempfile.mkdtemp(dir=temp)
        for name, data in files.items():
            os.makedirs(os.path.join(work, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        stdout, status, stderr = run([col, *words], work)
        what = f"kr_col {' '.join(words)}"
        out.expect(what, (wanted, b""), ((stdout.decode().splitlines(), status), stderr))
        for name, data in after.items():
            with open(os.path.join(work, name), "rb") as f:
                out.expect(f"{what}: {name} after it", data, f.read())
        # Each directory was held and let go: no hold or temporary is left.
        for directory in sorted({os.path.dirname(name) for name in files}):
            out.expect(f"{what}: what {directory} holds after it",
                       sorted(os.path.basename(n) for n in files if n.startswith(directory + "/")),
                       sorted(os.listdir(os.path.join(work, directory))))


def test_too_large(col: str, temp: str, out: Checker) -> None:
    """A file of 2 GiB or more is refused from its size (sparse here: its
    bytes are never read)."""
    work = tempfile.mkdtemp(dir=temp)
    os.mkdir(os.path.join(work, "COLOR"))
    with open(os.path.join(work, "COLOR", "HUGE.COL"), "wb") as f:
        f.truncate((2 << 30) + 1)
    message = b"kr_col: COLOR/HUGE.COL: 2 GiB or more, larger than a collection file can be; not read\n"
    for words in (["check", "COLOR/HUGE.COL"], ["mend", "COLOR/HUGE.COL"],
                  ["apply", "COLOR/HUGE.COL", "1"]):
        stdout, status, stderr = run([col, *words], work)
        out.expect(f"kr_col {' '.join(words)}", (b"", 2, message), (stdout, status, stderr))
    out.expect("the too large file is left alone", ["HUGE.COL"],
               sorted(os.listdir(os.path.join(work, "COLOR"))))


def limited(limit: int):
    def set_limit() -> None:
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return set_limit


def test_out_of_memory(col: str, temp: str, out: Checker) -> None:
    """Under an address-space limit each kr_col command either does its work
    or ends with a message and status 2, leaving the directory as it was:
    no hold, no temporary file. The limits run up from the least one at
    which the program starts at all, so that allocations fail at every
    step of the work."""
    def starts(limit: int) -> bool:
        done = subprocess.run([col, "--version"], preexec_fn=limited(limit), capture_output=True)
        return done.returncode == 0
    low, high = 1 << 20, 256 << 20  # does not start; starts
    if not starts(high):
        # A sanitizer's shadow memory alone takes more address space.
        print("out of memory: skipped, kr_col does not start under 256 MiB of address space")
        return
    while high - low > 16 << 10:
        middle = (low + high) // 2
        low, high = (low, middle) if starts(middle) else (middle, high)
    # 4,000 records: a file that a reading of it whole would need megabytes for.
    damaged = bare(collection(EIGHT * 500))
    commands = [(["mend", "COLOR/X.COL"], 0, collection(EIGHT * 500)),
                (["check", "COLOR/X.COL"], 1, damaged),
                # Past what the size counts: the file is read to count them.
                (["apply", "COLOR/X.COL", "4000"], 0, damaged)]
    for words, status_done, file_done in commands:
        what = f"kr_col {' '.join(words)}"
        ran_out, done = 0, 0
        limit = high
        while done < 4 and limit < high + (64 << 20):
            work = tempfile.mkdtemp(dir=temp)
            os.mkdir(os.path.join(work, "COLOR"))
            with open(os.path.join(work, "COLOR", "X.COL"), "wb") as f:
                f.write(damaged)
            result = subprocess.run([col, *words], cwd=work, preexec_fn=limited(limit),
                                    capture_output=True, env=posix_target.environment())
            with open(os.path.join(work, "COLOR", "X.COL"), "rb") as f:
                data = f.read()
            names = sorted(os.listdir(os.path.join(work, "COLOR")))
            if result.returncode == status_done:
                done += 1
                made = ["KR_COLOR.DAT", "X.COL"] if words[0] == "apply" else ["X.COL"]
                out.expect(f"{what} under {limit} bytes: done", (True, made),
                           (data == file_done, names))
            else:
                ran_out += 1
                out.expect(f"{what} under {limit} bytes",
                           (2, b"kr_col: out of memory\n", True, ["X.COL"]),
                           (result.returncode, result.stderr[:200], data == damaged, names))
            # Fine steps first, where this program's own allocations are.
            limit += 16 << 10 if limit < high + (1 << 20) else 256 << 10
        out.expect(f"{what}: some limits ran out of memory and some did the work",
                   (True, 4), (ran_out > 0, done))


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--col", required=True)
    parser.add_argument("--tints", required=True)
    args = parser.parse_args()
    col, tints = os.path.abspath(args.col), os.path.abspath(args.tints)
    out = Checker()
    with tempfile.TemporaryDirectory(prefix="kr_col_") as temp:
        for case in CASES:
            test_case(case, col, tints, temp, out)
        test_clean_examples(col, temp, out)
        test_apply(col, tints, temp, out)
        test_apply_errors(col, temp, out)
        test_option_words(col, temp, out)
        test_directories(col, temp, out)
        test_too_large(col, temp, out)
        test_out_of_memory(col, temp, out)
    for failure in out.failures:
        print(failure)
    print(f"{len(CASES)} fixtures, {len(out.failures)} failures")
    return 1 if out.failures else 0


if __name__ == "__main__":
    sys.exit(main())
