#!/usr/bin/env python3
"""Writes the fixture trees of the kr_view tests into tests/view/fixtures/.

The fixtures are committed; this script says how each was made and why its
bytes are as they are, and makes them again after a change.  Files are DOS
text: CR LF line ends, Shift-JIS names.  Record counts come from file sizes
(227 bytes per current-layout record after 26 header bytes, 214 per
headerless record), so where a damaged line changes a record's size another
line of the same record makes up for it.
"""

import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")

HEADER = b"<<Color Data for KRHUE>>"
DIVINE_WILL = "神の思し召し".encode("cp932")


def palette_line(r, g, b):
    return b"%2d,%2d,%2d" % (r, g, b)


def attribute_line(values):
    return b"".join(b"%2d," % v for v in values)


def palette(seed, count=15):
    """A palette that differs from record to record."""
    return [palette_line((seed + 3 * i) % 16, (seed * 5 + i) % 16, (seed * 7 + 2 * i) % 16)
            for i in range(count)]


def attributes(seed):
    return attribute_line([(seed + 5 * i) % 8 for i in range(16)])


def name(text, width=23):
    """A data name line's text: Shift-JIS, blank-padded to `width` bytes."""
    data = text.encode("cp932") if isinstance(text, str) else text
    return data + b" " * (width - len(data))


def record(data_name, seed, headerless=False, lines=None):
    """The lines of one record; `lines` replaces lines by their index
    (0 the data name line, 1..15 the palette lines, then the attribute line)."""
    body = [data_name] + palette(seed, 14 if headerless else 15) + [attributes(seed)]
    for index, text in (lines or {}).items():
        body[index] = text
    return body + [b""]


def text(lines, end=b"\r\n"):
    return b"".join(line + end for line in lines)


def collection(records, headerless=False):
    lines = [] if headerless else [HEADER, b""]
    for one in records:
        lines += one
    return text(lines)


def color_file(seed, data_name, source=DIVINE_WILL):
    return text(palette(seed) + [attributes(seed), data_name, source])


def cut(data, count):
    """The bytes without their last `count`."""
    return data[:len(data) - count]


def tree():
    files = {}

    # Both layouts, names in mixed case, pending files, and files the
    # directory search passes over.
    files["layouts/KR_COLOR.DAT"] = color_file(1, b"G_Color 01/02 03:04:05 ")
    files["layouts/CURRENT.COL"] = collection(
        [record(name("G_Color 01/01 10:00:00"), 2), record(name("G_Color 01/01 11:00:00"), 3)])
    files["layouts/OLD.COL"] = collection(
        [record(name("Old Harbor 1992", 20), 4, headerless=True),
         record(name("Old Orchard 1993", 20), 5, headerless=True)], headerless=True)
    files["layouts/mixed.col"] = collection([record(name("G_Color 02/02 12:00:00"), 6)])
    files["layouts/GD0102_0.DAT"] = collection([record(name("G_Color 01/02 08:00:00"), 7)])
    files["layouts/GD0103_1.DAT"] = collection(
        [record(name("G_Color 01/03 09:00:00"), 8), record(name("G_Color 01/03 09:30:00"), 9)])
    files["layouts/NOTES.TXT"] = b"not a color file\r\n"
    files["layouts/LONGNAME1.COL"] = collection([record(name("not an 8.3 name"), 10)])

    # No KR_COLOR.DAT; a pending file of no record yet.
    files["no_color_file/ONLY.COL"] = collection([record(name("G_Color 12/31 23:59:59"), 11)])
    files["no_color_file/GD1231_0.DAT"] = text([HEADER, b""])

    # One kind of damage per record, good records between them.
    damaged = [
        record(name("Fine before"), 12),
        record(name("Palette out of range"), 13, lines={3: b"16, 0, 0"}),
        record(name("Palette not a number"), 14, lines={1: b" 1, x, 2"}),
        # Three bytes short; the data name is three longer.
        record(name("Palette two values", 26), 15, lines={7: b" 1, 2"}),
        record(name("Attribute out of range"), 1,
               lines={16: attribute_line([1, 2, 3, 4, 8, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7, 0])}),
        record(name("Fine after"), 2),
        # The file ends in the attribute line, without its line end and the
        # separator: four bytes short, made up by the data name.
        record(name("No line end at the end", 27), 3),
    ]
    files["damaged/DAMAGED.COL"] = cut(collection(damaged), 4)
    # A data name longer than a line buffer is read as two lines: every
    # later line of the file moves down by one.
    files["damaged/LONGLINE.COL"] = collection(
        [record(name("A data name far longer than the sixty-two characters a line holds", 66), 4),
         record(name("G_Color 05/05 05:05:05"), 5)])

    # Records the size promises but the file does not hold.
    long_names = [record(name("Record %d with a name of the longest kind a line can hold" % i, 62),
                         i) for i in range(1, 7)]
    files["short_files/SHORT.COL"] = collection(long_names)  # counts 7 records, holds 6
    wide = record(name("Wide palette lines"), 6)
    wide[1:16] = [b"%30s" % line for line in wide[1:16]]  # still values, 22 bytes wider each
    files["short_files/TRUNC.COL"] = text([HEADER, b""] + wide + record(name("Cut short"), 7)[:5])

    # Records a draw never reaches, though the file holds them whole: eight
    # records whose size counts only seven, once for bare line feeds (146
    # bytes short) and once for data names of 8 characters (120 short).
    eight = [record(name("G_Color 08/0%d 08:00:00" % i), 20 + i) for i in range(1, 9)]
    files["lost_records/BARE_LF.COL"] = text([HEADER, b""] + sum(eight, []), b"\n")
    files["lost_records/SHORTNAM.COL"] = collection(
        [record(name("Short %d" % i, 8), 30 + i) for i in range(1, 9)])
    # The headerless layout with bare line feeds (136 bytes short): the last
    # record takes the fixed 15th palette line all the same.
    old = [record(name("Old Pier %d" % i, 20), 40 + i, headerless=True) for i in range(1, 9)]
    files["lost_records/OLD_LF.COL"] = text(sum(old, []), b"\n")
    # A header line with a trailing space is no header to a draw, which
    # then reads every record from the wrong lines.
    files["lost_records/HEADSPC.COL"] = text(
        [HEADER + b" ", b""] + record(name("Spaced 1"), 50) + record(name("Spaced 2"), 51))

    # Color files: damaged, empty, and one of another name given directly.
    files["color_files/KR_COLOR.DAT"] = text(
        palette(3)[:1] + [b" a, 1, 1"] + palette(3)[2:] + [attributes(3), name("Damaged set")])
    files["color_files/EMPTY.DAT"] = b""
    files["color_files/BACKUP.DAT"] = color_file(4, b"G_Color 07/07 07:07:07 ", b"SUMMER.COL")

    # Shift-JIS data names, text that HTML and JSON must escape, a byte that
    # is no Shift-JIS, a control character, and trail bytes 0x5C.
    files["shift_jis/KR_COLOR.DAT"] = color_file(5, name("夏の海 ｶﾗｰ"))
    files["shift_jis/NAMES.COL"] = collection([
        record(name("夏の海 ｶﾗｰ"), 6),
        record(name("<b>&\"'\\ ~"), 7),
        record(name(b"bad \xff byte"), 8),
        record(name(b"esc \x1b[2J"), 9),
        record(name("表示 ソフト"), 10),
    ])

    # Runs without PATH, from a directory with Kairo's data file.
    files["kr_data/KR_DATA.DAT"] = text([b"KR_MENU=    MENU.DAT", b"KR_HUE=    colors",
                                         b"KR_SAVE=    ON"])
    files["kr_data/COLORS/KR_COLOR.DAT"] = color_file(6, b"G_Color 03/03 03:03:03 ")
    files["kr_data/COLORS/A.COL"] = collection([record(name("G_Color 03/04 04:04:04"), 7)])
    files["no_key/KR_DATA.DAT"] = text([b"KR_MENU=    MENU.DAT", b"kr_hue=    COLOR"])
    files["lost_directory/KR_DATA.DAT"] = text([b"KR_HUE=    NOWHERE"])
    files["no_data_file/README.TXT"] = b"no KR_DATA.DAT here\r\n"
    return files


def main():
    if os.path.isdir(FIXTURES):
        shutil.rmtree(FIXTURES)
    for path, data in sorted(tree().items()):
        full = os.path.join(FIXTURES, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(data)
    print(f"wrote {len(tree())} files under {FIXTURES}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
