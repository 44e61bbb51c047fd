#!/usr/bin/env python3
"""kr_col's readable sets: check --contrast against the contrast model of
tests/lib; park, unpark and prune moving records byte for byte between
collection files and the parked file (and finishing a move that an earlier
run left unfinished); grow against kr_tints /GS at each second it kept.

Usage: run_readable.py --col KR_COL --tints KR_TINTS
"""

import argparse
import json
import os
import shutil
import sys
import tempfile
from typing import Dict, List, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))

from console_texts import error  # noqa: E402
from contrast_model import pair_ratios, passes, values_of_record  # noqa: E402
from program_model import (HEADER, crlf, divine_lines, epoch_of, name23, now_of,  # noqa: E402
                           record, record_of_color, time_with_seed)
from run_kr_col import Checker, run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples", "COLOR")
PARKED = "PARKED.KRP"
PARKED_HEADER = b"<<Parked Color Data for KRHUE>>\r\n\r\n"
HEAD = crlf([HEADER, ""])


def records_of(data: bytes) -> List[bytes]:
    """The 227-byte records of a collection file as filing writes it."""
    assert data.startswith(HEAD), data[:40]
    body = data[len(HEAD):]
    lines = body.split(b"\r\n")
    out, at = [], 0
    while at + 18 <= len(lines) - 1:
        out.append(b"\r\n".join(lines[at:at + 18]) + b"\r\n")
        at += 18
    assert b"".join(out) == body
    return out


def parked_entries(data: bytes) -> List[Tuple[bytes, bytes]]:
    """(state line, record) of each entry of a parked file."""
    assert data.startswith(PARKED_HEADER), data[:40]
    lines = data[len(PARKED_HEADER):].split(b"\r\n")
    entries, at = [], 0
    while at + 19 <= len(lines) - 1:
        entries.append((lines[at], b"\r\n".join(lines[at + 1:at + 19]) + b"\r\n"))
        at += 19
    return entries


def ratios_of(rec: bytes) -> List[float]:
    return pair_ratios(*values_of_record(rec.decode("cp932").split("\r\n")))


def example_tree(temp: str) -> Tuple[str, Dict[str, bytes]]:
    work = tempfile.mkdtemp(dir=temp)
    shutil.copytree(EXAMPLES, os.path.join(work, "COLOR"))
    return work, read_color(work)


def read_color(work: str) -> Dict[str, bytes]:
    files = {}
    for name in os.listdir(os.path.join(work, "COLOR")):
        with open(os.path.join(work, "COLOR", name), "rb") as f:
            files[name] = f.read()
    return files


def write(path: str, data: bytes) -> None:
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------------------
# check --contrast


def test_check(col: str, temp: str, out: Checker) -> None:
    """Every record below R:K is listed as unreadable, with the pairs that
    miss R, and nothing else; exit 1 when any is."""
    work, files = example_tree(temp)
    for threshold, ratio, pairs in (("1.5", 1.5, 8), ("2:5", 2.0, 5), ("1", 1.0, 8),
                                    ("4.5:1", 4.5, 1)):
        wanted = []
        for name in ("GD0314_0.COL", "SUMMER.COL"):  # current layout, in directory order
            for number, rec in enumerate(records_of(files[name]), 1):
                ratios = ratios_of(rec)
                if not passes(ratios, ratio, pairs):
                    wanted.append((name, number, [i + 1 for i, r in enumerate(ratios) if r < ratio]))
        stdout, status, stderr = run([col, "check", "--json", "--contrast", threshold, "COLOR"], work)
        document = json.loads(stdout)
        got = [(f["file"], p["record"], [q["pair"] for q in p["pairs"]])
               for f in document["files"] if f["file"] != "OLDSTYLE.COL" for p in f["problems"]]
        out.expect(f"check --contrast {threshold}: the unreadable records and pairs",
                   (wanted, 1 if wanted else None), (got, status if wanted else None))
        every = [p for f in document["files"] for p in f["problems"]]
        out.expect(f"check --contrast {threshold}: kinds", {"unreadable"} if every else set(),
                   {p["kind"] for p in every})
        for f in document["files"]:
            if f["file"] == "OLDSTYLE.COL":
                continue
            for p in f["problems"]:
                rec = records_of(files[f["file"]])[p["record"] - 1]
                ratios = ratios_of(rec)
                for q in p["pairs"]:
                    out.expect(f"check {f['file']} {p['record']} pair {q['pair']}: contrast",
                               round(ratios[q["pair"] - 1], 9), round(q["contrast"], 9))
        lines, status, _ = run([col, "check", "--contrast", threshold, "COLOR"], work)
        out.expect(f"check --contrast {threshold}: one line per record",
                   len([p for f in document["files"] for p in f["problems"]]),
                   len(lines.decode().splitlines()))
    # A record's line names its pairs and their ratios; R 1 is always met.
    stdout, status, _ = run([col, "check", "--contrast", "1", "COLOR"], work)
    out.expect("check --contrast 1", (b"", 0), (stdout, status))
    stdout, status, _ = run([col, "check", "--contrast", "21:1", "COLOR/SUMMER.COL"], work)
    first = stdout.decode().splitlines()[0]
    ratios = ratios_of(records_of(files["SUMMER.COL"])[0])
    out.expect("check line", f"COLOR/SUMMER.COL: record 1: unreadable: 0 of 8 pairs at 21:1, 1 "
               f"wanted: pair 1 (1 on 2) {int(ratios[0] * 100) / 100:.2f}:1",
               first[:first.index(", pair 2")])
    for bad in ("0.5", "22", "3:9", "3:0", "x", "3:"):
        stdout, status, stderr = run([col, "check", "--contrast", bad, "COLOR"], work)
        out.expect(f"check --contrast {bad}", (b"", 2, True),
                   (stdout, status, stderr.startswith(f"kr_col: check: --contrast {bad}: not R".encode())))
    stdout, status, stderr = run([col, "check", "COLOR", "--contrast"], work)
    out.expect("check --contrast without R", 2, status)


# ---------------------------------------------------------------------------
# park, unpark, prune


def test_park_round_trip(col: str, temp: str, out: Checker) -> None:
    """Records parked and put back leave the collection byte for byte as it
    was; parking the last record removes the file, unparking makes it again."""
    work, files = example_tree(temp)
    summer = records_of(files["SUMMER.COL"])
    stdout, status, stderr = run([col, "park", "COLOR/SUMMER.COL", "2", "5", "2"], work)
    out.expect("park 2 5", (b"COLOR/SUMMER.COL: parked records 2, 5 in COLOR/PARKED.KRP; 6 left\n",
                            0, b""), (stdout, status, stderr))
    after = read_color(work)
    out.expect("park: the rest of the file", HEAD + b"".join(summer[:1] + summer[2:4] + summer[5:]),
               after["SUMMER.COL"])
    out.expect("park: the parked file", [(b"FROM SUMMER.COL", summer[1]), (b"FROM SUMMER.COL", summer[4])],
               parked_entries(after[PARKED]))
    out.expect("park: nothing else changes", {n: d for n, d in files.items() if n != "SUMMER.COL"},
               {n: d for n, d in after.items() if n not in ("SUMMER.COL", PARKED)})
    stdout, status, _ = run([col, "check", "COLOR"], work)
    out.expect("check after park", (b"", 0), (stdout, status))
    # Back, in the other order: appended to the file they came from.
    stdout, status, stderr = run([col, "unpark", "COLOR/PARKED.KRP", "2", "1"], work)
    out.expect("unpark 2 1", (b"COLOR/PARKED.KRP: record 2 put back into COLOR/SUMMER.COL\n"
                              b"COLOR/PARKED.KRP: record 1 put back into COLOR/SUMMER.COL\n", 0, b""),
               (stdout, status, stderr))
    after = read_color(work)
    out.expect("unpark: the records at the end",
               HEAD + b"".join(summer[:1] + summer[2:4] + summer[5:] + [summer[1], summer[4]]),
               after["SUMMER.COL"])
    out.expect("unpark: the empty parked file is removed", False, PARKED in after)

    # All of GD0314_0.COL: the file leaves the draw, and comes back whole.
    filed = files["GD0314_0.COL"]
    stdout, status, _ = run([col, "park", "COLOR/GD0314_0.COL"] + [str(n) for n in range(1, 9)], work)
    out.expect("park all", (b"COLOR/GD0314_0.COL: parked records 1, 2, 3, 4, 5, 6, 7, 8 in "
                            b"COLOR/PARKED.KRP; it held no more records and is removed from the draw\n", 0),
               (stdout, status))
    out.expect("park all: the file is gone", False, "GD0314_0.COL" in read_color(work))
    stdout, status, _ = run([col, "unpark", "COLOR/parked.krp"] + [str(n) for n in range(1, 9)], work)
    out.expect("unpark all: the file as it was", (filed, 0),
               (read_color(work).get("GD0314_0.COL"), status))
    # --into another collection file of the directory, made when missing.
    run([col, "park", "COLOR/SUMMER.COL", "1"], work)
    stdout, status, _ = run([col, "unpark", "COLOR/PARKED.KRP", "1", "--into", "NEW.COL"], work)
    out.expect("unpark --into", (HEAD + summer[0], 0), (read_color(work).get("NEW.COL"), status))


def test_park_refusals(col: str, temp: str, out: Checker) -> None:
    """What park and unpark refuse, leaving every file as it is."""
    work, files = example_tree(temp)
    hostile = PARKED_HEADER + b"FROM ../X.COL\r\n" + records_of(files["SUMMER.COL"])[0]
    rows = [
        (["park", "COLOR/SUMMER.COL", "9"], 1, b"kr_col: COLOR/SUMMER.COL: has no record 9 (it holds 8)\n", {}),
        (["park", "COLOR/SUMMER.COL", "0"], 2, None, {}),
        (["park", "COLOR/SUMMER.COL"], 2, None, {}),
        (["park", "COLOR/KR_COLOR.DAT", "1"], 2, None, {}),
        # The older layout is read, never written.
        (["park", "COLOR/OLDSTYLE.COL", "1"], 1, None, {}),
        (["unpark", "COLOR/PARKED.KRP", "1"], 1, None, {}),
        (["unpark", "COLOR/SUMMER.COL", "1"], 2, None, {}),
        (["unpark", "COLOR/PARKED.KRP", "1", "--into", "../X.COL"], 2, None,
         {PARKED: PARKED_HEADER + b"FROM SUMMER.COL\r\n" + records_of(files["SUMMER.COL"])[0]}),
        (["unpark", "COLOR/PARKED.KRP", "1", "--into", "KR_COLOR.DAT"], 2, None,
         {PARKED: PARKED_HEADER + b"FROM SUMMER.COL\r\n" + records_of(files["SUMMER.COL"])[0]}),
        # A parked file that names a file outside its directory is no
        # parked file: nothing moves.
        (["unpark", "COLOR/PARKED.KRP", "1"], 1,
         b"kr_col: COLOR/PARKED.KRP: not a parked file as kr_col writes it (entry 1: not a state "
         b"line kr_col writes); nothing is moved\n", {PARKED: hostile}),
        (["park", "COLOR/SUMMER.COL", "1"], 1, None, {PARKED: hostile}),
        (["unpark", "COLOR/PARKED.KRP", "1"], 1, None,
         {PARKED: PARKED_HEADER + b"FROM SUMMER.COL\r\n" + b"G_Color\x00" + b"x" * 10}),
    ]
    for args, status_wanted, stderr_wanted, extra in rows:
        for name, data in extra.items():
            write(os.path.join(work, "COLOR", name), data)
        before = read_color(work)
        stdout, status, stderr = run([col] + args, work)
        out.expect(f"kr_col {' '.join(args)}: refused", (status_wanted, stderr_wanted or stderr, before),
                   (status, stderr, read_color(work)))
        for name in extra:
            os.remove(os.path.join(work, "COLOR", name))


def test_duplicates(col: str, temp: str, out: Checker) -> None:
    """A file that holds one set twice keeps the other copy when one is
    parked, and gets both back."""
    work = tempfile.mkdtemp(dir=temp)
    os.mkdir(os.path.join(work, "COLOR"))
    recs = [crlf(record(name23(f"Twice {i}"), 5 + i)) for i in range(2)]
    data = HEAD + recs[0] + recs[1] + recs[0]
    write(os.path.join(work, "COLOR", "TWICE.COL"), data)
    run([col, "park", "COLOR/TWICE.COL", "3"], work)
    out.expect("park one of two copies", HEAD + recs[0] + recs[1], read_color(work)["TWICE.COL"])
    run([col, "park", "COLOR/TWICE.COL", "1"], work)
    out.expect("park the other", HEAD + recs[1], read_color(work)["TWICE.COL"])
    run([col, "unpark", "COLOR/PARKED.KRP", "1", "2"], work)
    out.expect("both back", HEAD + recs[1] + recs[0] + recs[0], read_color(work)["TWICE.COL"])


def test_unfinished_moves(col: str, temp: str, out: Checker) -> None:
    """What a run cut short leaves, finished by the next run that moves
    records in the directory (here a prune that parks nothing)."""
    with open(os.path.join(EXAMPLES, "SUMMER.COL"), "rb") as f:
        summer = records_of(f.read())
    rest = summer[:1] + summer[2:]
    rows = [
        # Entries written, the collection not yet: the move is made.
        ("parking, file as before", {"SUMMER.COL": HEAD + b"".join(summer),
                                     PARKED: PARKED_HEADER + b"PARK SUMMER.COL 1\r\n" + summer[1]}),
        # The collection written, the entries not yet marked.
        ("parking, file written", {"SUMMER.COL": HEAD + b"".join(rest),
                                   PARKED: PARKED_HEADER + b"PARK SUMMER.COL 1\r\n" + summer[1]}),
        ("parking the last record, file removed",
         {PARKED: PARKED_HEADER + b"PARK ONE.COL 1\r\n" + summer[1]}),
    ]
    done = {"SUMMER.COL": HEAD + b"".join(rest), PARKED: PARKED_HEADER + b"FROM SUMMER.COL\r\n" + summer[1]}
    wanted = [done, done, {PARKED: PARKED_HEADER + b"FROM ONE.COL\r\n" + summer[1]}]
    back = {"SUMMER.COL": HEAD + b"".join(rest + [summer[1]])}
    rows += [
        ("returning, file as before", {"SUMMER.COL": HEAD + b"".join(rest),
                                       PARKED: PARKED_HEADER + b"BACK SUMMER.COL 0\r\n" + summer[1]}),
        ("returning, file written", {"SUMMER.COL": HEAD + b"".join(rest + [summer[1]]),
                                     PARKED: PARKED_HEADER + b"BACK SUMMER.COL 0\r\n" + summer[1]}),
    ]
    wanted += [back, back]
    for (name, files), result in zip(rows, wanted):
        work = tempfile.mkdtemp(dir=temp)
        os.mkdir(os.path.join(work, "COLOR"))
        for file, data in files.items():
            write(os.path.join(work, "COLOR", file), data)
        stdout, status, stderr = run([col, "prune", "--contrast", "1", "COLOR"], work)
        out.expect(f"unfinished move, {name}", (result, 0, b""), (read_color(work), status, stderr))


def test_prune(col: str, tints: str, temp: str, out: Checker) -> None:
    """Every record of the *.COL files below R:K is parked, every other one
    stays in its place; nothing is lost; a dry run writes nothing."""
    for threshold, ratio, pairs in (("1.5:7", 1.5, 7), ("2:4", 2.0, 4), ("3", 3.0, 8)):
        work, files = example_tree(temp)
        dry, dry_status, dry_stderr = run([col, "prune", "--contrast", threshold, "--dry-run",
                                           "COLOR"], work)
        out.expect(f"prune --dry-run {threshold} writes nothing", files, read_color(work))
        stdout, status, stderr = run([col, "prune", "--contrast", threshold, "COLOR"], work)
        # The dry run announces the moves that the run then makes, file by
        # file, and leaves out the same files with the same message.
        out.expect(f"prune --dry-run {threshold} tells what prune does",
                   ([line.split(b": parked ")[0] + b": would park " +
                     line.split(b": parked ")[1].split(b" in ")[0] for line in stdout.splitlines()],
                    status, stderr),
                   ([line.split(b" of ")[0] for line in dry.splitlines()], dry_status, dry_stderr))
        # The headerless file is left as it is, and said so.
        out.expect(f"prune {threshold}: status and the headerless file", (1, True),
                   (status, b"OLDSTYLE.COL: not in the form filing writes" in stderr))
        after = read_color(work)
        parked = parked_entries(after.get(PARKED, PARKED_HEADER))
        for name in ("GD0314_0.COL", "SUMMER.COL"):
            recs = records_of(files[name])
            keep = [r for r in recs if passes(ratios_of(r), ratio, pairs)]
            gone = [r for r in recs if not passes(ratios_of(r), ratio, pairs)]
            out.expect(f"prune {threshold}: {name} keeps", HEAD + b"".join(keep) if keep else None,
                       after.get(name))
            out.expect(f"prune {threshold}: {name} parked", gone,
                       [r for s, r in parked if s == f"FROM {name}".encode()])
        out.expect(f"prune {threshold}: OLDSTYLE.COL as it was", files["OLDSTYLE.COL"],
                   after["OLDSTYLE.COL"])
        stdout, status, _ = run([col, "check", "--contrast", threshold, "COLOR/SUMMER.COL",
                                 "COLOR/GD0314_0.COL"] if "SUMMER.COL" in after else
                                [col, "check", "--contrast", threshold, "COLOR/GD0314_0.COL"]
                                if "GD0314_0.COL" in after else [col, "check", "COLOR"], work)
        out.expect(f"check --contrast {threshold} after prune", (b"", 0), (stdout, status))
    # The parked file is never drawn: alone beside the color file, /RS finds
    # no collection file at any seed.
    work = tempfile.mkdtemp(dir=temp)
    os.mkdir(os.path.join(work, "COLOR"))
    write(os.path.join(work, "COLOR", PARKED), PARKED_HEADER + b"FROM A.COL\r\n" + records_of(
        open(os.path.join(EXAMPLES, "SUMMER.COL"), "rb").read())[0])
    for seed in (0, 1, 40000):
        stdout, status, _ = run([tints, "/RS", "COLOR"], work, time_with_seed(seed))
        out.expect(f"/RS beside only a parked file (seed {seed})", (error(3), 1), (stdout, status))
    for option in ("/FS",):
        stdout, status, _ = run([tints, "/GS", "COLOR"], work, "2026-03-14 10:00:00")
        stdout, status, _ = run([tints, option, "COLOR"], work, "2026-03-14 10:00:00")
        out.expect("filing beside a parked file starts its own pending file",
                   ["GD0314_0.DAT", "KR_COLOR.DAT", PARKED], sorted(os.listdir(os.path.join(work, "COLOR"))))


# ---------------------------------------------------------------------------
# grow


def test_grow(col: str, tints: str, temp: str, out: Checker) -> None:
    """Each set grow keeps is the one /GS draws at its second, filed as /FS
    files it; none comes twice; every one passes; the same bytes every run."""
    start = "2027-01-01 00:00:00"
    work = tempfile.mkdtemp(dir=temp)
    os.mkdir(os.path.join(work, "COLOR"))
    stdout, status, stderr = run([col, "grow", "COLOR/GROWN.COL", "--count", "8", "--contrast",
                                  "1.5", "--from", start], work)
    with open(os.path.join(work, "COLOR", "GROWN.COL"), "rb") as f:
        grown = f.read()
    recs = records_of(grown)
    out.expect("grow: 8 records", (8, 0, b""), (len(recs), status, stderr))
    # The seconds, from the data names.
    seconds = []
    for rec in recs:
        name = rec.split(b"\r\n")[0].decode()
        month, day = int(name[8:10]), int(name[11:13])
        hh, mm, ss = (int(x) for x in name[14:22].split(":"))
        seconds.append(epoch_of(f"2027-{month:02d}-{day:02d} {hh:02d}:{mm:02d}:{ss:02d}"))
    out.expect("grow: seconds in order", sorted(seconds), seconds)
    tried = seconds[-1] - epoch_of(start) + 1
    out.expect("grow: the report", f"COLOR/GROWN.COL: 8 sets at 1.5:8, drawn as divine-will mode draws "
               f"them from {start} to {now_of(seconds[-1])}: {tried} seconds tried\n".encode(), stdout)
    for second, rec in zip(seconds, recs):
        gs = tempfile.mkdtemp(dir=temp)
        os.mkdir(os.path.join(gs, "COLOR"))
        run([tints, "/GS", "COLOR"], gs, now_of(second))
        with open(os.path.join(gs, "COLOR", "KR_COLOR.DAT"), "rb") as f:
            out.expect(f"grow: the set of {now_of(second)} is /GS's", record_of_color(f.read()), rec)
        out.expect(f"grow: {now_of(second)} passes", True, passes(ratios_of(rec), 1.5))
    # Every second passed over draws a set below the threshold (the model's
    # draw of divine-will mode).
    for second in range(epoch_of(start), seconds[-1]):
        if second not in seconds:
            lines = [line.decode("cp932") for line in divine_lines(now_of(second))]
            palette = [[int(v) for v in line.split(",")] for line in lines[:15]]
            attributes = [int(v) for v in lines[15].split(",") if v.strip()]
            out.expect(f"grow: {now_of(second)} passed over", False,
                       passes(pair_ratios(palette, attributes), 1.5))
    bodies = [rec[rec.index(b"\r\n") + 2:] for rec in recs]
    out.expect("grow: no set twice", len(bodies), len(set(bodies)))
    stdout, status, _ = run([col, "check", "--contrast", "1.5", "COLOR/GROWN.COL"], work)
    out.expect("grow: check --contrast is clean", (b"", 0), (stdout, status))
    # Refused over an existing file, which stays as it is.
    stdout, status, stderr = run([col, "grow", "COLOR/grown.col", "--count", "8", "--from", start], work)
    out.expect("grow over an existing file", (1, b"kr_col: COLOR/grown.col: exists; grow makes a new "
                                                 b"collection file only\n", grown),
               (status, stderr, open(os.path.join(work, "COLOR", "GROWN.COL"), "rb").read()))
    # The same bytes from the same second, in another run.
    run([col, "grow", "COLOR/AGAIN.COL", "--count", "8", "--contrast", "1.5", "--from", start], work)
    out.expect("grow: the same bytes again", grown, read_color(work).get("AGAIN.COL"))
    # 64 sets reach 3:1 on every pair, of all 65,536: a 65th is never found.
    stdout, status, stderr = run([col, "grow", "COLOR/MORE.COL", "--count", "65", "--contrast", "3",
                                  "--from", start], work)
    out.expect("grow gives up", (1, b"kr_col: COLOR/MORE.COL: only 64 of 65 sets at 3:8 in the 65536 "
                                    b"seconds from 2027-01-01 00:00:00 (every set divine-will mode can "
                                    b"draw); nothing written\n", False),
               (status, stderr, "MORE.COL" in read_color(work)))
    stdout, status, _ = run([col, "grow", "COLOR/ALL.COL", "--count", "64", "--contrast", "3",
                             "--from", start], work)
    all_recs = records_of(read_color(work)["ALL.COL"])
    out.expect("grow: all 64 sets at 3:8, none twice", (0, 64),
               (status, len({r[r.index(b"\r\n") + 2:] for r in all_recs})))
    # The default threshold is 1.5:8; the default start is now.
    stdout, status, _ = run([col, "grow", "COLOR/NOW.COL", "--count", "8"], work, start)
    out.expect("grow: default threshold and start", grown, read_color(work).get("NOW.COL"))
    for args in (["--count", "0"], ["--count", "1821"], ["--count", "8", "--from", "2027-02-30 00:00:00"],
                 ["--count", "8", "--contrast", "0"], []):
        stdout, status, _ = run([col, "grow", "COLOR/BAD.COL"] + args, work)
        out.expect(f"grow {' '.join(args)}: usage", (2, False), (status, "BAD.COL" in read_color(work)))
    stdout, status, _ = run([col, "grow", "COLOR/BAD.TXT", "--count", "8"], work)
    out.expect("grow: not a collection name", 2, status)


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--col", required=True)
    parser.add_argument("--tints", required=True)
    args = parser.parse_args()
    col, tints = os.path.abspath(args.col), os.path.abspath(args.tints)
    out = Checker()
    with tempfile.TemporaryDirectory(prefix="kr_col_readable_") as temp:
        test_check(col, temp, out)
        test_park_round_trip(col, temp, out)
        test_park_refusals(col, temp, out)
        test_duplicates(col, temp, out)
        test_unfinished_moves(col, temp, out)
        test_prune(col, tints, temp, out)
        test_grow(col, tints, temp, out)
    for failure in out.failures:
        print(failure)
    print(f"{out.count} checks, {len(out.failures)} failures")
    return 1 if out.failures else 0


if __name__ == "__main__":
    sys.exit(main())
