"""Filing mode (/FN, /FS): the generated color set in KR_COLOR.DAT appended
to the pending collection file GDmmdd_k.DAT, which becomes GDmmdd_k.COL at
eight records or more.

Every run here files on 14 March.  Record counts are written out as numbers;
a pending file of n records written by filing is 28 + 227 n bytes.
"""

from console_texts import TITLE, error, filing_report, rename_report
from program_model import (HEADER, OLD_COLOR, collection, crlf, divine_file, divine_lines,
                           divine_report, epoch_of, name23, pending_file, random_select, record,
                           record_of_color, text_pieces)
from scenario_runner import Scenario, chain

NOW = "2024-03-14 12:00:00"
COLOR = "COLOR/KR_COLOR.DAT"
GENERATED = divine_file("2024-03-13 22:10:05")  # made the evening before


def colors(count, day="13"):
    """Generated color files of `count` earlier runs."""
    return [divine_file(f"2024-03-{day} 20:{k:02d}:{(k * 13) % 60:02d}") for k in range(count)]


def data_name(color):
    return text_pieces(color)[16][:-2].decode()


def filed(name, files, pending, count, before=None, color=GENERATED, renamed=False,
          refused=False, header=False, posix_only=None, gone=(), content=None, new_name=None,
          **more):
    """A filing run: `pending` is the file the record goes to, `before` its
    content before the run (None: the run creates it), `content` its content
    after (by default `before` and the record appended), `new_name` the name
    a rename gives it (by default its .COL name)."""
    if content is None:
        base = crlf([HEADER, ""]) if before is None else before
        content = base + record_of_color(color)
    fixture = {COLOR: color}
    fixture.update(files)
    if before is not None:
        fixture["COLOR/" + pending] = before
    new_name = new_name or pending[:-3] + "COL"
    stdout = (TITLE if header else b"") + filing_report(data_name(color), pending, count)
    if renamed:
        stdout += rename_report(pending, new_name)
        expect = {"COLOR/" + pending: None, "COLOR/" + new_name: content}
    else:
        expect = {"COLOR/" + pending: content}
    expect.update({path: None for path in gone})
    if refused:
        stdout += error(12, pending, new_name)
    return Scenario(name=name, args=["/FN" if header else "/FS", "COLOR"], now=NOW, files=fixture,
                    expect_stdout=stdout, expect_status=1 if refused else 0, expect_files=expect,
                    posix_only=posix_only, **more)


def refused(name, files, stdout, args=("/FS", "COLOR"), posix_only=None, **more):
    return Scenario(name=name, args=list(args), now=NOW, files=files, expect_stdout=stdout,
                    expect_status=1, posix_only=posix_only, **more)


TEN_COL = {f"COLOR/GD0314_{k}.COL": pending_file(colors(8)) for k in range(10)}
SOME_COL = collection([record(name23("Someone else's colors"), 5)])


# From the first record to the rename at eight, then the next file: each
# /GS makes the color set that the following /FS files.
def _filing_days():
    steps = []
    made = []
    for k in range(1, 10):
        now = f"2024-03-14 21:{k:02d}:{(k * 7) % 60:02d}"
        color = divine_file(now)
        steps.append(dict(label=f"/GS at {now}", args=["/GS", "COLOR"], now=now,
                          expect_stdout=divine_report(now), expect_files={COLOR: color}))
        if k <= 8:
            made.append(color)
            stdout = filing_report(data_name(color), "GD0314_0.DAT", k)
            expect = {"COLOR/GD0314_0.DAT": pending_file(made)}
            if k == 8:
                stdout += rename_report("GD0314_0.DAT", "GD0314_0.COL")
                expect = {"COLOR/GD0314_0.DAT": None, "COLOR/GD0314_0.COL": pending_file(made)}
        else:
            stdout = filing_report(data_name(color), "GD0314_1.DAT", 1)
            expect = {"COLOR/GD0314_1.DAT": pending_file([color])}
        steps.append(dict(label=f"/FS record {k}", args=["/FS", "COLOR"], now=now,
                          expect_stdout=stdout, expect_files=expect))
    # Random-select mode now draws from the finished file; its color set
    # cannot be filed.
    now = "2024-03-14 22:30:00"
    finished = [("GD0314_0.COL", pending_file(made))]
    _, color, shown = random_select(finished, epoch_of(now))
    steps.append(dict(label="/RS draws from it", args=["/RS", "COLOR"], now=now,
                      expect_stdout=shown, expect_files={COLOR: color}))
    steps.append(dict(label="/FS refuses that set", args=["/FS", "COLOR"], now=now,
                      expect_stdout=error(7), expect_status=1))
    return chain("filing: a day of filing", {"COLOR": None}, steps)


# Filing the same color file twice appends two equal records.
_TWICE = chain("filing: the same set twice", {COLOR: GENERATED}, [
    dict(args=["/FS", "COLOR"], now=NOW,
         expect_stdout=filing_report(data_name(GENERATED), "GD0314_0.DAT", 1),
         expect_files={"COLOR/GD0314_0.DAT": pending_file([GENERATED])}),
    dict(args=["/FS", "COLOR"], now=NOW,
         expect_stdout=filing_report(data_name(GENERATED), "GD0314_0.DAT", 2),
         expect_files={"COLOR/GD0314_0.DAT": pending_file([GENERATED, GENERATED])}),
])

# A color file of 19 lines: lines after the 18th are not looked at.
NINETEEN = GENERATED + b"a note at the end\r\n"
# The same set stored with bare line feeds is filed with CR LF.
BARE = GENERATED.replace(b"\r", b"")
LINES = divine_lines("2024-03-13 22:10:05")
DIVINE_LINE = LINES[17] + b"\n"



def _not_in_divine_will_form():
    """Color sets whose line 18 is the divine-will source name but whose
    other lines are not what divine-will mode writes: filed, they would make
    a record of another size and skew every later record count. Error 7,
    with nothing written."""
    def changed(index, line):
        lines = list(LINES)
        lines[index] = line
        return crlf(lines)

    cases = [
        ("a NUL in a palette line", changed(2, LINES[2][:3] + b"\x00" + LINES[2][4:])),
        ("a NUL at the end of a palette line", changed(14, LINES[14] + b"\x00")),
        ("a NUL in the attribute line", changed(15, LINES[15][:10] + b"\x00" + LINES[15][11:])),
        ("a NUL in the data name", changed(16, LINES[16][:8] + b"\x00" + LINES[16][9:])),
        ("a palette line of nine characters", changed(0, b" 5, 12, 0")),
        ("a palette line without its blanks", changed(4, b"5,12,0")),
        ("a palette line of 60 characters (a 279-byte record)",
         changed(7, LINES[7] + b" " * 52)),
        ("a palette value of 16", changed(3, b"16, 1, 2")),
        ("a palette value written as 05", changed(5, b"05, 1, 2")),
        ("an attribute value of 8", changed(15, b" 8" + LINES[15][2:])),
        ("an attribute line without its last comma", changed(15, LINES[15][:-1])),
        ("an attribute line of 15 values", changed(15, LINES[15][:-3])),
        ("a data name of 22 characters", changed(16, LINES[16][:-1])),
        ("a data name of 24 characters", changed(16, LINES[16] + b" ")),
        ("a palette line past the line buffer, a line dropped",
         crlf(LINES[:15] + [LINES[15] + b"," * 54] + LINES[17:])),
    ]
    rows = []
    for what, color in cases:
        assert text_pieces(color)[17] == DIVINE_LINE, what
        rows.append(refused(f"filing: {what}", {COLOR: color}, error(7)))
    rows.append(refused("filing: not in the divine-will form, pending file untouched",
                        {COLOR: cases[0][1], "COLOR/GD0314_0.DAT": pending_file(colors(3))},
                        error(7)))
    return rows


# A run cut short between its eighth append and the rename leaves a full
# pending file: the next filing renames it first, then starts a new one,
# numbered as usual (here after the .COL it has just made).
_EIGHT = pending_file(colors(8))
_FULL_LEFT = chain("filing: a full pending file left by a cut-short run", {
    "COLOR/GD0314_5.DAT": _EIGHT}, [
    dict(args=["/GS", "COLOR"], now=NOW, expect_stdout=divine_report(NOW),
         expect_files={COLOR: divine_file(NOW)}),
    dict(args=["/FS", "COLOR"], now=NOW,
         expect_stdout=rename_report("GD0314_5.DAT", "GD0314_5.COL")
         + filing_report(data_name(divine_file(NOW)), "GD0314_1.DAT", 1),
         expect_files={"COLOR/GD0314_5.DAT": None, "COLOR/GD0314_5.COL": _EIGHT,
                       "COLOR/GD0314_1.DAT": pending_file([divine_file(NOW)])}),
])

# A full pending file whose .COL name is taken goes to the first free .COL
# name of its prefix; the new pending file's number then moves up past it.
_FULL_TAKEN = Scenario(
    name="filing: a full pending file whose .COL name is taken", args=["/FS", "COLOR"], now=NOW,
    files={COLOR: GENERATED, "COLOR/GD0314_1.DAT": _EIGHT, "COLOR/GD0314_1.COL": SOME_COL},
    expect_stdout=rename_report("GD0314_1.DAT", "GD0314_0.COL")
    + filing_report(data_name(GENERATED), "GD0314_2.DAT", 1),
    expect_files={"COLOR/GD0314_1.DAT": None, "COLOR/GD0314_0.COL": _EIGHT,
                  "COLOR/GD0314_2.DAT": pending_file([GENERATED])})

# A pending file is appended to only when it is the header and whole records;
# a Ctrl-Z after them (as DOS editors leave one) is cut off first.
_TWO = pending_file(colors(2))
_WHOLE_RECORDS = [
    filed("filing: a Ctrl-Z after the records is cut off", {}, "GD0314_0.DAT", 3,
          before=_TWO + b"\x1a", content=_TWO + record_of_color(GENERATED)),
    filed("filing: a Ctrl-Z after the header and blank line is cut off", {}, "GD0314_0.DAT", 1,
          before=crlf([HEADER, ""]) + b"\x1a", content=pending_file([GENERATED])),
    filed("filing: a Ctrl-Z after seven records, then the rename", {}, "GD0314_0.DAT", 8,
          before=pending_file(colors(7)) + b"\x1a", content=pending_file(colors(7) + [GENERATED]),
          renamed=True),
] + [refused(f"filing: {what}: error 5, nothing appended",
             {COLOR: GENERATED, "COLOR/GD0314_0.DAT": before}, error(5, "GD0314_0.DAT"))
     for what, before in [
         ("seven records and 100 bytes", pending_file(colors(7)) + b"x" * 100),
         ("a stray CR after the records", _TWO + b"\r"),
         ("a blank line after the records", _TWO + b"\r\n"),
         ("two Ctrl-Z after the records", _TWO + b"\x1a\x1a"),
         ("a Ctrl-Z inside the records", _TWO[:100] + b"\x1a" + _TWO[100:]),
         ("a record cut short", _TWO[:-5]),
     ]]

SCENARIOS = _filing_days() + _TWICE + _not_in_divine_will_form() + _FULL_LEFT + [_FULL_TAKEN] + \
    _WHOLE_RECORDS + [
    filed("filing: the first record of the day", {}, "GD0314_0.DAT", 1),
    filed("filing: /FN prints the title header", {}, "GD0314_0.DAT", 1, header=True),
    filed("filing: files of other days are not counted",
          {"COLOR/GD0313_0.COL": SOME_COL, "COLOR/GD0315_0.COL": SOME_COL}, "GD0314_0.DAT", 1),
    filed("filing: numbered after two finished files",
          {"COLOR/GD0314_0.COL": SOME_COL, "COLOR/GD0314_1.COL": SOME_COL}, "GD0314_2.DAT", 1),
    filed("filing: every name of the day's prefix is counted",
          {"COLOR/GD0314_0.COL": SOME_COL, "COLOR/GD0314_.TXT": b"x\r\n", "COLOR/GD0314_7": b"",
           "COLOR/GD0315_0.COL": SOME_COL, "COLOR/GD0314AB.COL": SOME_COL}, "GD0314_3.DAT", 1),
    filed("filing: GD314_3.DAT is not a pending file", {"COLOR/GD314_3.DAT": SOME_COL},
          "GD0314_0.DAT", 1),
    filed("filing: GD0314_.DAT is a pending file", {}, "GD0314_.DAT", 3,
          before=pending_file(colors(2))),
    filed("filing: a pending file of an earlier day comes first", {}, "GD0301_0.DAT", 4,
          before=pending_file(colors(3))),
    filed("filing: pending of an earlier day, ten finished files of today", dict(TEN_COL),
          "GD0301_0.DAT", 2, before=pending_file(colors(1))),
    filed("filing: the first pending file in directory order", {
        "COLOR/GD0314_0.DAT": pending_file(colors(5, "14"))}, "GD0301_0.DAT", 3,
        before=pending_file(colors(2)),
        posix_only="which pending file comes first depends on directory order"),
    # A pending file that holds no record yet is filed into as a new one,
    # header first; one that is not a pending file at all is left alone.
    filed("filing: an empty pending file gets the header first", {}, "GD0314_0.DAT", 1,
          before=b"", content=pending_file([GENERATED])),
    filed("filing: a pending file of the header alone", {}, "GD0314_0.DAT", 1,
          before=crlf([HEADER]), content=pending_file([GENERATED])),
    filed("filing: a pending file of the header and a stray CR", {}, "GD0314_0.DAT", 1,
          before=crlf([HEADER]) + b"\r", content=pending_file([GENERATED])),
    filed("filing: the eighth record renames the file", {}, "GD0314_0.DAT", 8,
          before=pending_file(colors(7)), renamed=True),
    filed("filing: the eighth record, header variant", {}, "GD0314_4.DAT", 8,
          before=pending_file(colors(7)), renamed=True, header=True),
    filed("filing: an earlier day's file renamed at eight", {}, "GD0228_9.DAT", 8,
          before=pending_file(colors(7)), renamed=True),
    filed("filing: the .COL name is taken: the first free one of the prefix",
          {"COLOR/GD0314_1.COL": SOME_COL}, "GD0314_1.DAT", 8,
          before=pending_file(colors(7)), renamed=True, new_name="GD0314_0.COL"),
    filed("filing: the .COL name is taken: free names of the prefix only",
          {"COLOR/GD0228_0.COL": SOME_COL, "COLOR/GD0228_1.COL": SOME_COL,
           "COLOR/GD0228_3.COL": SOME_COL, "COLOR/GD0228_.COL": SOME_COL,
           "COLOR/GD0314_2.COL": SOME_COL}, "GD0228_.DAT", 8,
          before=pending_file(colors(7)), renamed=True, new_name="GD0228_2.COL"),
    filed("filing: the rename fails", {"COLOR/GD0314_1.COL": None}, "GD0314_1.DAT", 8,
          before=pending_file(colors(7)), refused=True),
    filed("filing: a color file of 19 lines", {}, "GD0314_0.DAT", 1, color=NINETEEN),
    filed("filing: bare line feeds in the color file", {}, "GD0314_0.DAT", 1, color=BARE),
    filed("filing: a read-only color file can be filed", {}, "GD0314_0.DAT", 1,
          modes={COLOR: 0o444}, posix_only="host permission bits"),
    filed("filing: a stale temporary file is cleared away",
          {"COLOR/~~~~~~00.$$$": b"left by an earlier run\r\n"}, "GD0314_0.DAT", 1,
          gone=["COLOR/~~~~~~00.$$$"]),

    refused("filing: a pending file that does not start with the header",
            {COLOR: GENERATED, "COLOR/GD0314_0.DAT": b"hand-made\r\n"},
            error(5, "GD0314_0.DAT")),
    refused("filing: a pending file whose header has a trailing blank",
            {COLOR: GENERATED, "COLOR/GD0314_0.DAT": pending_file(colors(2)).replace(
                b">>\r\n", b">> \r\n", 1)}, error(5, "GD0314_0.DAT")),
    refused("filing: a full pending file whose rename fails",
            {COLOR: GENERATED, "COLOR/GD0314_1.DAT": pending_file(colors(8)),
             "COLOR/GD0314_1.COL": None},
            error(12, "GD0314_1.DAT", "GD0314_1.COL")),
    refused("filing: a full pending file and no free .COL name of its prefix",
            dict({f"COLOR/GD0301_{k}.COL": SOME_COL for k in range(10)},
                 **{COLOR: GENERATED, "COLOR/GD0301_5.DAT": pending_file(colors(8))}),
            error(4, "GD0301_n.COL")),
    filed("filing: a new number moves up past a taken .COL name",
          {"COLOR/GD0314_1.COL": SOME_COL}, "GD0314_2.DAT", 1),
    filed("filing: a new number moves up past every taken name",
          {"COLOR/GD0314_1.COL": SOME_COL, "COLOR/GD0314_2.COL": SOME_COL,
           "COLOR/GD0314_4.COL": SOME_COL, "COLOR/GD0314_.TXT": b"x\r\n"}, "GD0314_5.DAT", 1),
    refused("filing: no free number from the count up",
            dict({f"COLOR/GD0314_{k}.COL": SOME_COL for k in "789ABCD"}, **{COLOR: GENERATED}),
            error(4, "GD0314_n.COL")),
    refused("filing: ten files of the day", dict(TEN_COL, **{COLOR: GENERATED}),
            error(4, "GD0314_n.COL")),
    refused("filing: ten files of the day, header variant", dict(TEN_COL, **{COLOR: GENERATED}),
            TITLE + error(4, "GD0314_n.COL"), args=("/FN", "COLOR")),
    refused("filing: error 4 comes before error 6", dict(TEN_COL), error(4, "GD0314_n.COL")),
    refused("filing: ten names of the day's prefix",
            dict({f"COLOR/GD0314_{k}.COL": SOME_COL for k in range(9)},
                 **{"COLOR/GD0314_.TXT": b"x\r\n", COLOR: GENERATED}),
            error(4, "GD0314_n.COL")),
    refused("filing: no color file", {"COLOR": None}, error(6)),
    refused("filing: no color file, pending file untouched",
            {"COLOR/GD0314_0.DAT": pending_file(colors(3))}, error(6)),
    refused("filing: no color directory", {}, error(6), args=("/FS", "NOCOLOR")),
    refused("filing: a set from random select", {COLOR: OLD_COLOR}, error(7)),
    refused("filing: a set from random select, header variant",
            {COLOR: OLD_COLOR, "COLOR/GD0314_0.DAT": pending_file(colors(3))},
            TITLE + error(7), args=("/FN", "COLOR")),
    refused("filing: the source name without its line end", {COLOR: GENERATED[:-2]}, error(7)),
    refused("filing: the source name with a trailing blank",
            {COLOR: GENERATED[:-2] + b" \r\n"}, error(7)),
    refused("filing: a color file of 17 lines", {COLOR: crlf(LINES[:16] + LINES[17:])}, error(7)),
    refused("filing: an empty color file", {COLOR: b""}, error(7)),
    refused("filing: a long line moves the source name down",
            {COLOR: crlf(LINES[:5] + [LINES[5] + b"," * 60] + LINES[6:])}, error(7)),
    refused("filing: error 7 comes before error 5",
            {COLOR: OLD_COLOR, "COLOR/GD0314_0.DAT": pending_file(colors(3))}, error(7),
            modes={"COLOR/GD0314_0.DAT": 0o444}, posix_only="host permission bits"),
    refused("filing: a read-only pending file",
            {COLOR: GENERATED, "COLOR/GD0314_0.DAT": pending_file(colors(3))},
            error(5, "GD0314_0.DAT"), modes={"COLOR/GD0314_0.DAT": 0o444},
            posix_only="host permission bits"),
    refused("filing: a read-only pending file, header variant",
            {COLOR: GENERATED, "COLOR/GD0301_2.DAT": pending_file(colors(3))},
            TITLE + error(5, "GD0301_2.DAT"), args=("/FN", "COLOR"),
            modes={"COLOR/GD0301_2.DAT": 0o444}, posix_only="host permission bits"),
    refused("filing: a new pending file cannot be created", {COLOR: GENERATED},
            error(5, "GD0314_0.DAT"), modes={"COLOR": 0o555}, unprivileged=True,
            posix_only="host permission bits"),
]
