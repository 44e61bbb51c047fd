"""Random-select mode (/RN, /RS): one record of one .COL file copied into
KR_COLOR.DAT.

The drawn file and record follow from the generator model: the first draw
over the number of files (in directory order), the second over the record
count that the drawn file's size gives.  Rows that mean a particular record
pick their time with time_for(), so the row says which record it is about.
"""

from console_texts import TITLE, error
from program_model import (Generator, HEADER, Incomplete, OLD_COLOR, SPRING, collection, crlf,
                           epoch_of, find_time, name23, old_collection, old_record, random_select,
                           record, record_count, sample_attributes, sample_palette, time_for)
from scenario_runner import Scenario

COLOR = "COLOR/KR_COLOR.DAT"

FIVE = collection([record(name23(f"Record {i} of five"), 10 + i) for i in range(5)])
OLD3 = old_collection([old_record(f"OLD STYLE RECORD {i:03d}", 20 + i) for i in range(3)])
# A header line that is not quite the header: read as headerless.
SPACED = collection([record(name23(f"Spaced header {i}"), 30 + i) for i in range(3)], HEADER + " ")
UPPER = collection([record(name23(f"Upper-case header {i}"), 40 + i) for i in range(3)],
                   HEADER.upper())
# One complete record with a short data name: its size gives a count of 0.
SHORT = collection([record("Short", 50)])
# Three records stored with bare line feeds: the size gives a count of 2.
BARE = collection([record(name23(f"Bare line feeds {i}"), 60 + i) for i in range(3)]).replace(b"\r", b"")
# One blank line too many at the end still counts two records.
TRAILING = collection([record(name23(f"Trailing blank {i}"), 70 + i) for i in range(2)]) + b"\r\n"
# The line after the header and the separators hold text: never looked at.
NOTES = crlf([HEADER, "notes that are never read"]
             + record(name23("Noted record 0"), 80)[:-1] + ["separator 0"]
             + record(name23("Noted record 1"), 81)[:-1] + ["separator 1"]
             + record(name23("Noted record 2"), 82)[:-1] + ["separator 2"])
# A palette line of 62 characters fits a line read and is copied as it is.
WIDE_PALETTE = sample_palette(90)
WIDE_PALETTE[6] = " 1, 2, 3" + " " * 54
WIDE = collection([record(name23("Wide line"), 90, WIDE_PALETTE)])
# A line of 70 characters in record 0 comes as two lines and shifts record 1.
LONG_PALETTE = sample_palette(91)
LONG_PALETTE[3] = " 1, 2, 3" + "-" * 62
SHIFTED = collection([record(name23("Long line record 0"), 91, LONG_PALETTE),
                      record(name23("Long line record 1"), 92), record(name23("Long line record 2"), 93)])
# Ctrl-Z ends the text: record 1 lies behind it.
STOPPED = (collection([record(name23("Before Ctrl-Z"), 94)]) + b"\x1a"
           + crlf(record(name23("Behind Ctrl-Z"), 95)))

# Files that do not hold the lines they promise: error 10.
HEADER_ONLY = crlf([HEADER, ""])
NO_LINE_END = crlf([HEADER, ""] + record(name23("Cut short"), 100)[:-2]) + sample_attributes(100).encode()
TOO_LONG = sample_palette(101)
TOO_LONG[9] = " 1, 2, 3" + " " * 55  # 63 characters
LONG_LINE = collection([record(name23("Line too long"), 101, TOO_LONG)])
LONG_NAME = collection([record("N" * 63, 102)])
# Data names of 23 characters in the headerless layout make records of 217
# bytes: 72 records count as 73, and record 72 is not there.
OVERCOUNTED = old_collection([old_record(f"G_Color 03/14 12:00:{i % 60:02d} ", i) for i in range(72)])
assert record_count(OVERCOUNTED) == 73 and record_count(STOPPED) == 2
assert record_count(SHORT) == 0 and record_count(BARE) == 2 and record_count(TRAILING) == 2


def draws(epoch, *counts):
    gen = Generator(epoch)
    return [gen.scaled(n) for n in counts]


def selected(name, cols, now=None, args=("/RS", "COLOR"), files=None, header=False,
             posix_only=None, directory="COLOR/", old_color=True, modes=None, gone=()):
    """A run that copies a record; `cols` are the .COL files in directory order."""
    now = now or "2024-03-14 12:00:00"
    fixture = {directory + n: data for n, data in cols}
    if old_color:
        fixture[directory + "KR_COLOR.DAT"] = OLD_COLOR
    fixture.update(files or {})
    _, color, shown = random_select(cols, epoch_of(now))
    expect = {directory + "KR_COLOR.DAT": color}
    expect.update({path: None for path in gone})
    return Scenario(name=name, args=list(args), now=now, files=fixture,
                    expect_stdout=(TITLE if header else b"") + shown,
                    expect_files=expect, posix_only=posix_only,
                    modes=modes or {})


def refused(name, files, stdout, args=("/RS", "COLOR"), now="2024-03-14 12:00:00",
            posix_only=None, **more):
    """A run that ends in an error and leaves every file as it was."""
    return Scenario(name=name, args=list(args), now=now, files=files, expect_stdout=stdout,
                    expect_status=1, posix_only=posix_only, **more)


def incomplete(name, col, now="2024-03-14 12:00:00"):
    try:
        random_select(one("BROKEN.COL", col), epoch_of(now))
    except Incomplete:
        pass
    else:
        raise AssertionError(f"{name}: the drawn record is complete")
    return refused(name, {"COLOR/BROKEN.COL": col, COLOR: OLD_COLOR},
                   error(10, "BROKEN.COL"), now=now)


def one(name, data):
    return [(name, data)]


# More records than a 16-bit line position reaches: record 1999 starts at
# line 35984 of the file.
BIG = collection([record(name23(f"Record {i:04d} of 2000"), i) for i in range(2000)])
# More files than a table of 512 would hold.
CROWD = [(f"C{i:04d}.COL", collection([record(name23(f"Crowd {i:04d}"), i)])) for i in range(600)]
# Shift-JIS in a data name passes unchanged, a trail byte 0x5C included.
JAPANESE = collection([record("表示の春".ljust(19), 3)])
assert b"\x95\x5c" in JAPANESE and record_count(JAPANESE) == 1

MANY = [("AUTUMN.COL", FIVE), ("MIXED.COL", OLD3), ("SPRING.COL", SPRING), ("WINTER.COL", UPPER)]
ORDER = "the drawn file depends on directory order"

SCENARIOS = [
    selected("select: one file with one record", one("SPRING.COL", SPRING)),
    selected("select: /RN prints the title header", one("SPRING.COL", SPRING), args=("/RN", "COLOR"),
             header=True),
    selected("select: no color file yet", one("SPRING.COL", SPRING), old_color=False),
    selected("select: record 3 of five", one("FIVE.COL", FIVE),
             time_for(one("FIVE.COL", FIVE), 0, 3)),
    selected("select: the last of five records", one("FIVE.COL", FIVE),
             time_for(one("FIVE.COL", FIVE), 0, 4)),
    selected("select: headerless, record 0 starts at line 1", one("OLD.COL", OLD3),
             time_for(one("OLD.COL", OLD3), 0, 0)),
    selected("select: headerless, record 2", one("OLD.COL", OLD3),
             time_for(one("OLD.COL", OLD3), 0, 2)),
    selected("select: a header with a trailing blank is headerless", one("SPACED.COL", SPACED),
             time_for(one("SPACED.COL", SPACED), 0, 0)),
    selected("select: a header in other case is headerless", one("UPPER.COL", UPPER),
             time_for(one("UPPER.COL", UPPER), 0, 1)),
    selected("select: a count of 0 gives record 0", one("SHORT.COL", SHORT)),
    # Drawn over the true 3 records it would be record 2; over the count, 1.
    selected("select: bare line feeds count fewer records", one("BARE.COL", BARE),
             find_time(lambda e: draws(e, 1, 2) == [0, 1] and draws(e, 1, 3) == [0, 2])),
    selected("select: an extra blank line at the end", one("TRAIL.COL", TRAILING),
             time_for(one("TRAIL.COL", TRAILING), 0, 1)),
    selected("select: separators are never looked at", one("NOTES.COL", NOTES),
             time_for(one("NOTES.COL", NOTES), 0, 2)),
    selected("select: a line of 62 characters is copied", one("WIDE.COL", WIDE)),
    selected("select: a long line shifts later records", one("SHIFTED.COL", SHIFTED),
             time_for(one("SHIFTED.COL", SHIFTED), 0, 1)),
    selected("select: a stale temporary file is cleared away", one("SPRING.COL", SPRING),
             files={"COLOR/~~~~~~00.$$$": b"left by an earlier run\r\n"},
             gone=["COLOR/~~~~~~00.$$$"]),
    selected("select: other files beside the collection", one("SPRING.COL", SPRING),
             files={"COLOR/SPRING.DAT": FIVE, "COLOR/GD0314_0.DAT": FIVE, "COLOR/COL": FIVE}),
    selected("select: the path is the current directory", one("SPRING.COL", SPRING),
             args=("/RS", "."), directory=""),
    selected("select: the third of four files", MANY, time_for(MANY, 2, 0), posix_only=ORDER),
    selected("select: the first of four files", MANY, time_for(MANY, 0, 2), posix_only=ORDER),
    selected("select: a headerless file among four", MANY, time_for(MANY, 1, 1),
             posix_only=ORDER),
    selected("select: a record beyond 16-bit line positions", one("BIG.COL", BIG),
             time_for(one("BIG.COL", BIG), 0, 1999)),
    selected("select: Shift-JIS in a data name", one("JAPANESE.COL", JAPANESE)),
    selected("select: a subdirectory named .COL is not drawn", one("SPRING.COL", SPRING),
             find_time(lambda e: draws(e, 2) == [1]), files={"COLOR/SUB.COL": None}),
    selected("select: a read-only collection file is drawn", one("SPRING.COL", SPRING),
             modes={"COLOR/SPRING.COL": 0o444}, posix_only="host permission bits"),
    selected("select: the last of 600 files", CROWD, time_for(CROWD, 599, 0), posix_only=ORDER),
    selected("select: a file name as stored on the host", one("spring.col", SPRING),
             posix_only="lower-case host file name"),

    incomplete("select: an empty collection file", b""),
    incomplete("select: a header line and nothing else", HEADER_ONLY),
    incomplete("select: a header line without its line end", HEADER.encode()),
    incomplete("select: the file ends in the attribute line", NO_LINE_END),
    incomplete("select: a palette line of 63 characters", LONG_LINE),
    incomplete("select: a data name of 63 characters", LONG_NAME),
    incomplete("select: Ctrl-Z ends the file before the record",
               STOPPED,
               time_for(one("BROKEN.COL", STOPPED), 0, 1)),
    incomplete("select: a record the file does not hold", OVERCOUNTED,
               time_for(one("BROKEN.COL", OVERCOUNTED), 0, 72)),
    refused("select: incomplete, header variant", {"COLOR/BROKEN.COL": b"", COLOR: OLD_COLOR},
            TITLE + error(10, "BROKEN.COL"), args=("/RN", "COLOR")),

    refused("select: no .COL file", {"COLOR/SPRING.DAT": SPRING, "COLOR/A.CO": SPRING,
                                     "COLOR/COL": SPRING, COLOR: OLD_COLOR}, error(3)),
    refused("select: no color directory", {}, error(3), args=("/RS", "NOCOLOR")),
    refused("select: no color directory, header variant", {}, TITLE + error(3),
            args=("/RN", "NOCOLOR")),
    refused("select: only names that are not 8.3, and a directory",
            {"COLOR/LONGNAME1.COL": SPRING, "COLOR/A.B.COL": SPRING, "COLOR/SPRING.COLX": SPRING,
             "COLOR/SUB.COL": None, COLOR: OLD_COLOR}, error(3),
            posix_only="host names that DOS would show in short form"),
    refused("select: the drawn file cannot be read",
            {"COLOR/SPRING.COL": SPRING, COLOR: OLD_COLOR}, error(5, "SPRING.COL"),
            modes={"COLOR/SPRING.COL": 0o000}, unprivileged=True,
            posix_only="host permission bits"),
    refused("select: read-only color file", {"COLOR/SPRING.COL": SPRING, COLOR: OLD_COLOR},
            error(6), modes={COLOR: 0o444}, posix_only="host permission bits"),
    refused("select: read-only color file, header variant",
            {"COLOR/SPRING.COL": SPRING, COLOR: OLD_COLOR}, TITLE + error(6),
            args=("/RN", "COLOR"), modes={COLOR: 0o444}, posix_only="host permission bits"),
    refused("select: error 6 comes before error 10", {"COLOR/BROKEN.COL": b"", COLOR: OLD_COLOR},
            error(6), modes={COLOR: 0o444}, posix_only="host permission bits"),
    refused("select: nothing can be created in the color directory",
            {"COLOR/SPRING.COL": SPRING, COLOR: OLD_COLOR}, error(6), modes={"COLOR": 0o555},
            unprivileged=True, posix_only="host permission bits"),
]
