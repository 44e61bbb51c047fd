"""Models of what kr_tints draws and of the files it reads and writes: the
random generator and the clock times that seed it, text files, color sets,
collection files, the draw of random-select mode and the directory order.
The scenario tables write down with these what a run must produce.
"""

import calendar
import functools
import time
from typing import Callable, List, Optional, Sequence, Tuple

from console_texts import DIVINE_SJIS, report, sjis

DEFAULT_NOW = "2024-03-14 12:00:00"


# ---------------------------------------------------------------------------
# Clock times


def epoch_of(now: str) -> int:
    """Calendar time of a scenario's `now` (the run uses TZ=UTC)."""
    return calendar.timegm(time.strptime(now, "%Y-%m-%d %H:%M:%S"))


def now_of(epoch: int) -> str:
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))


# ---------------------------------------------------------------------------
# Random generator: seeded with the low 16 bits of the calendar time.


class Generator:
    def __init__(self, epoch: int):
        self.state = epoch & 0xFFFF

    def raw(self) -> int:
        self.state = (self.state * 1103515245 + 12345) & 0xFFFFFFFF
        return (self.state >> 16) & 0x7FFF

    def scaled(self, n: int) -> int:
        """A draw 0..n-1 (0 for n = 0): floor(10 r n / 327671)."""
        assert 0 <= n <= 11298
        return (10 * self.raw() * n) // 327671

    def choice(self) -> int:
        """Mixed mode's choice number 1..10."""
        return self.scaled(10) + 1


def first_raw(epoch: int) -> int:
    return Generator(epoch).raw()


def time_with_seed(seed: int, after: str = DEFAULT_NOW) -> str:
    """The first `now` at or after `after` whose clock seeding gives `seed`."""
    start = epoch_of(after)
    epoch = start - (start & 0xFFFF) + seed
    if epoch < start:
        epoch += 0x10000
    return now_of(epoch)


@functools.lru_cache(maxsize=None)
def _first_raws() -> List[Tuple[int, int]]:
    """The first two raw draws of every seed, made once for every search."""
    table = []
    for seed in range(0x10000):
        gen = Generator(seed)
        table.append((gen.raw(), gen.raw()))
    return table


def _find_seed_time(wanted: Callable[[int, int], bool], after: str) -> str:
    """find_time() for a condition on the first two raw draws."""
    start = epoch_of(after)
    table = _first_raws()
    for epoch in range(start, start + 0x10000):
        if wanted(*table[epoch & 0xFFFF]):
            return now_of(epoch)
    raise ValueError("no time in one seed period satisfies the condition")


def _scale(raw: int, n: int) -> int:
    return (10 * raw * n) // 327671


def time_with_first_raw(raw: int, after: str = DEFAULT_NOW) -> str:
    """The first `now` at or after `after` whose first raw draw is `raw`."""
    return _find_seed_time(lambda first, _: first == raw, after)


def find_time(wanted: Callable[[int], bool], after: str = DEFAULT_NOW) -> str:
    """The first `now` at or after `after` whose calendar time satisfies
    `wanted`; seeds repeat every 65536 seconds, so one period is searched."""
    start = epoch_of(after)
    for epoch in range(start, start + 0x10000):
        if wanted(epoch):
            return now_of(epoch)
    raise ValueError("no time in one seed period satisfies the condition")


# ---------------------------------------------------------------------------
# Text files: CR LF on disk, read with CRs dropped and Ctrl-Z ending the text.


def crlf(lines: Sequence[str | bytes]) -> bytes:
    """Lines (without line ends) as a text file on disk."""
    return b"".join((sjis(line) if isinstance(line, str) else line) + b"\r\n" for line in lines)


def text_pieces(data: bytes, limit: int = 64) -> List[bytes]:
    """What successive line reads with `limit` return until the end: each
    piece holds at most limit - 1 bytes and ends after a line feed, at that
    size, or at the end of the text."""
    text = data.split(b"\x1a", 1)[0].replace(b"\r", b"")
    pieces = []
    position = 0
    while position < len(text):
        end = text.find(b"\n", position, position + limit - 1)
        end = position + limit - 1 if end < 0 else end + 1
        pieces.append(text[position:end])
        position = end
    return pieces


def on_disk(text: bytes) -> bytes:
    return text.replace(b"\n", b"\r\n")


def trunc_div(a: int, b: int) -> int:
    quotient = abs(a) // abs(b)
    return quotient if (a >= 0) == (b > 0) else -quotient


# ---------------------------------------------------------------------------
# Color sets


def value_field(value: int) -> str:
    return (" " + str(value))[-2:]


def palette_line(values: Sequence[int]) -> str:
    return ",".join(value_field(v) for v in values)


def attribute_line(values: Sequence[int]) -> str:
    return "".join(value_field(v) + "," for v in values)


def divine_data_name(now: str) -> str:
    """The data name line of a generated set, without its line end."""
    t = time.strptime(now, "%Y-%m-%d %H:%M:%S")
    return (f"G_Color {t.tm_mon:02d}/{t.tm_mday:02d} "
            f"{t.tm_hour:02d}:{t.tm_min:02d}:{t.tm_sec:02d} ")


def divine_lines(now: str, epoch: Optional[int] = None) -> List[bytes]:
    """The 18 lines (no line ends) that divine-will mode writes at `now`;
    `epoch` is the calendar time it seeds from (default: that of `now`)."""
    gen = Generator(epoch_of(now) if epoch is None else epoch)
    lines = [palette_line([gen.scaled(16) for _ in range(3)]).encode() for _ in range(15)]
    lines.append(attribute_line([gen.scaled(8) for _ in range(16)]).encode())
    lines.append(divine_data_name(now).encode())
    lines.append(DIVINE_SJIS)
    return lines


def divine_file(now: str) -> bytes:
    return crlf(divine_lines(now))


def divine_report(now: str) -> bytes:
    return report(DIVINE_SJIS, divine_data_name(now).encode() + b"\n")


# ---------------------------------------------------------------------------
# Collection files

HEADER = "<<Color Data for KRHUE>>"


def sample_palette(seed: int, count: int = 15) -> List[str]:
    """Distinct, valid palette lines for fixtures."""
    return [palette_line([(seed * 7 + i * 5 + k * 3) % 16 for k in range(3)])
            for i in range(count)]


def sample_attributes(seed: int) -> str:
    return attribute_line([(seed * 3 + i) % 8 for i in range(16)])


def name23(text: str) -> str:
    """A data name of the 23 characters that the record arithmetic assumes."""
    assert len(text) <= 23
    return text.ljust(23)


def record(name: str, seed: int, palette: Optional[List[str]] = None,
           attributes: Optional[str] = None) -> List[str]:
    """A current-layout record: data name, 15 palette lines, attribute line,
    separator (18 lines)."""
    palette = sample_palette(seed) if palette is None else palette
    attributes = sample_attributes(seed) if attributes is None else attributes
    return [name] + list(palette) + [attributes, ""]


def old_record(name: str, seed: int) -> List[str]:
    """A headerless-layout record: data name, 14 palette lines, attribute
    line, separator (17 lines)."""
    return [name] + sample_palette(seed, 14) + [sample_attributes(seed), ""]


def collection(records: Sequence[List[str]], header: str = HEADER) -> bytes:
    lines = [header, ""]
    for rec in records:
        lines += rec
    return crlf(lines)


def old_collection(records: Sequence[List[str]]) -> bytes:
    lines = []
    for rec in records:
        lines += rec
    return crlf(lines)


def record_of_color(color: bytes) -> bytes:
    """The record that filing appends for a color file (as on disk)."""
    lines = text_pieces(color)
    lines += [b""] * (18 - len(lines))
    return on_disk(lines[16] + b"".join(lines[:16]) + b"\n")


def pending_file(colors: Sequence[bytes]) -> bytes:
    """A pending collection file written by filing, one record per color
    file, in filing order."""
    return crlf([HEADER, ""]) + b"".join(record_of_color(c) for c in colors)


def is_current(data: bytes) -> bool:
    """Whether a collection file is in the current layout (its first line is
    exactly the header line)."""
    pieces = text_pieces(data)
    return bool(pieces) and pieces[0] == HEADER.encode() + b"\n"


def record_count(data: bytes) -> int:
    """The record count that the size on disk gives for the file's layout."""
    if is_current(data):
        return trunc_div(len(data) - 26, 227)
    return len(data) // 214


def time_for(files: Sequence[Tuple[str, bytes]], file_index: int, record_index: int,
             after: str = DEFAULT_NOW) -> str:
    """The first `now` at or after `after` at which random-select mode, over
    these files in directory order, draws this file and this record."""
    count = record_count(files[file_index][1])
    assert 0 <= count <= 11298 and len(files) <= 11298
    return _find_seed_time(lambda first, second: _scale(first, len(files)) == file_index
                           and _scale(second, count) == record_index, after)


class Incomplete(Exception):
    """The drawn record does not hold all the lines to copy."""


def read_record(data: bytes, draw: Callable[[int], int]) -> Tuple[List[bytes], bytes]:
    """What random-select copies out of a collection file with these bytes:
    (the 15 palette lines and the attribute line, with line ends, as they go
    into the color file; the data name line with its line end).  Raises
    Incomplete when a line to copy is missing or lacks its line end."""
    pieces = text_pieces(data)
    current = is_current(data)
    j = draw(record_count(data))
    if current:
        first, palettes = 18 * j + 2, 15
    else:
        first, palettes = 17 * j, 14
    wanted = pieces[first:first + palettes + 2]
    if len(wanted) < palettes + 2 or any(not p.endswith(b"\n") for p in wanted):
        raise Incomplete()
    data_name, body = wanted[0], wanted[1:]
    if not current:
        body = body[:14] + [b"12,12,12\n"] + body[14:]
    return body, data_name


def random_select(files: Sequence[Tuple[str, bytes]], epoch: int):
    """Random-select mode over the .COL files in directory order.  Returns
    (source name, color file bytes, report) or raises Incomplete with the
    drawn name in its args."""
    gen = Generator(epoch)
    name, data = files[gen.scaled(len(files))]
    try:
        body, data_name = read_record(data, gen.scaled)
    except Incomplete:
        raise Incomplete(name)
    color = on_disk(b"".join(body) + data_name + name.encode() + b"\n")
    return name, color, report(name.encode(), data_name)


def dos_order(names: Sequence[str]) -> List[str]:
    """Directory order of the POSIX backend: by upper-cased name."""
    return sorted(names, key=lambda n: n.upper())


# ---------------------------------------------------------------------------
# Fixtures shared by the tables

# Kairo's data file, with the key line among others: the color directory is
# COLOR below the current directory.
KR_DATA = b"KR_MENU=   KR_MENU.DAT\r\nKR_HUE=    COLOR\r\nKR_EDIT=   VZ.COM\r\n"

# A color file that random-select mode wrote earlier: whatever replaces it
# must replace it whole, and whatever fails must leave it as it is.
OLD_COLOR = crlf(sample_palette(9) + [sample_attributes(9), "Autumn evening", "AUTUMN.COL"])

# A collection file of one record: random-select always copies that record.
SPRING = collection([record(name23("Spring morning"), 1)])
