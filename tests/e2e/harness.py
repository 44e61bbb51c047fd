"""End-to-end harness for kr_tints: scenario rows, fixtures, comparison, and
the small models (random generator, console texts, file layouts) that the
scenario tables use to write down what a run must produce.

A scenario runs the real executable once, in a fresh directory of its own that
is the run's current directory, with the clock frozen at `now`.  Its standard
output, exit status and the files left behind are compared byte for byte.

Targets (posix_target.py, dos_target.py) only run programs: `run_all(cases)`
takes a list of (scenario, absolute scenario directory) and returns one
(stdout bytes, exit status) pair per case, in order.  Everything else, from
writing the fixtures to judging the results, happens here, the same way for
every target.
"""

import calendar
import dataclasses
import functools
import os
import re
import shutil
import stat
import sys
import tempfile
import time
from typing import Callable, Dict, List, Optional, Sequence, Tuple

DEFAULT_NOW = "2024-03-14 12:00:00"


# ---------------------------------------------------------------------------
# Scenario rows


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
    modes: Dict[str, int] = dataclasses.field(default_factory=dict)
    unprivileged: bool = False
    links: Dict[str, str] = dataclasses.field(default_factory=dict)
    fifos: List[str] = dataclasses.field(default_factory=list)
    link_owners: Dict[str, int] = dataclasses.field(default_factory=dict)
    hold_directory: Optional[str] = None
    expect_modes: Dict[str, int] = dataclasses.field(default_factory=dict)
    expect_links: Dict[str, str] = dataclasses.field(default_factory=dict)
    needs_root: Optional[str] = None


def epoch_of(now: str) -> int:
    """Calendar time of a scenario's `now` (the run uses TZ=UTC)."""
    return calendar.timegm(time.strptime(now, "%Y-%m-%d %H:%M:%S"))


def now_of(epoch: int) -> str:
    return time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(epoch))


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


# ---------------------------------------------------------------------------
# Shift-JIS console text
#
# The program's console text is Shift-JIS.  Characters that have look-alikes
# are pinned to fixed bytes here instead of trusting a codec's mapping.

PINNED = {
    "\u301c": b"\x81\x60",  # wave dash
    "\uff5e": b"\x81\x60",  # fullwidth tilde, the same character on screen
    "\uff12": b"\x82\x51",  # fullwidth digit two
    "\u3000": b"\x81\x40",  # ideographic space
    "\u300c": b"\x81\x75",  # left corner bracket
    "\u300d": b"\x81\x76",  # right corner bracket
    "\\": b"\x5c",
}


def sjis(text: str) -> bytes:
    if text.isascii():
        return text.encode("ascii")  # every ASCII character is its own byte
    out = bytearray()
    for ch in text:
        if ch in PINNED:
            out += PINNED[ch]
            continue
        code = ord(ch)
        encoded = ch.encode("cp932")
        if code < 0x80:
            assert encoded == bytes([code]), ch
        elif 0xFF61 <= code <= 0xFF9F:  # half-width katakana stay one byte
            assert len(encoded) == 1 and 0xA1 <= encoded[0] <= 0xDF, ch
        else:
            assert len(encoded) == 2 and encoded[0] >= 0x81, ch
        out += encoded
    return bytes(out)


NOTICE = "  Free to use, copy and change. No warranty.\n"

FULL_BANNER = sjis(
    "\x1b[2J"
    "            KR_TINTS.EXE Ver4.0    Random Color Selector for Kairo \n"
    + NOTICE
    + "-" * 78 + "\n")

TITLE = sjis(
    "  KR_TINTS.EXE Ver4.0  Random Color Selector for Kairo\n"
    + NOTICE
    + "-" * 57 + "\n\n")

HOW_TO = sjis(
    "<<KR_TINTS.EXEの使い方>>\n"
    "(1) Kairoの自動カラーはOFFに設定。\n\n"
    "(2) KR.BATを起動させるバッチファイルまたはKR.BATの\"echo off\"の次の行に、下記\n"
    "   の書式を挿入。\n"
    "                 KR_TINTS [/Com] {Path}\n\n"
    "(3) コマンドラインオプション\n"
    "  [/Com]: /RN,/RS = ランダム セレクト モード\n"
    "          /GN,/GS = 神の思し召しモード\n"
    "          /XNn,/XSn = 上記２つのモードをランダムに選択。\n"
    "                      n = 1〜9 の値で、神の思し召しの確率。デフォルト= 3\n"
    "          /FN,/FS = 神の思し召しカラーデータを.COLファイルに収納。\n"
    "      * 各オプションの N,S の違い = KR_TINTS が返すコメントに N はヘッダ付き、\n"
    "                                    S はヘッダなし\n\n"
    "  {Path}: KR_COLOR.DATのパス名。KR_TINTSをKR_DATA.DATと同じディレクトリに置く\n"
    "         場合は省略可。\n"
    "                 記入例 : KR_TINTS /RN B:\\KR\\COLOR\n\n")

FORMAT = sjis(
    "  <<書\u3000式>>\n"
    "    KR_TINTS [/Com] {Path}\n\n"
    "  <<ｵﾌﾟｼｮﾝ>>\n"
    "    [/Com]: /RN,/RS = ｶﾗｰﾗﾝﾀﾞﾑｾﾚｸﾄﾓｰﾄﾞ\n\n"
    "            /GN,/GS = 神の思し召しﾓｰﾄﾞ\n\n"
    "            /XNn,/XSn = /R と /G の両ﾓｰﾄﾞをﾗﾝﾀﾞﾑに選択\n"
    "                        n は /G の確率で 1〜9 の値  ﾃﾞﾌｫﾙﾄ=3\n\n"
    "            /FN,/FS = 神の思し召しｶﾗｰを.COLﾌｧｲﾙに収納\n\n"
    "            /H ,/?  = 簡単な説明\n\n"
    "    {Path}: KR_COLOR.DAT が存在するﾊﾟｽ\n\n"
    "           記入例 : KR_TINTS /RN B:\\KR\\COLOR\n\n")

DIVINE = "神の思し召し"
DIVINE_SJIS = sjis(DIVINE)

CHOSE_R = sjis("  /R ﾓｰﾄﾞが選ばれました。\n\n")
CHOSE_G = sjis("  /G ﾓｰﾄﾞが選ばれました。\n\n")

_ERRORS = {
    1: "パラメータに誤りがあります。\n",
    2: "KR_DATA.DAT が見つかりません。\n",
    3: ".COL ファイルがありません。\n",
    4: "%s をこれ以上作成できません。\n",
    5: "%s をオープンできませんでした。\n",
    6: "KR_COLOR.DAT をオープンできませんでした。\n",
    7: "このカラーは「神の思し召し」ではありません。\n",
    8: "「神の思し召し」モードの割合が正しくありません。\n",
    9: "KR_DATA.DAT に正しい KR_HUE の行がありません。\n",
    10: "%s のカラーデータが不完全です。\n",
    11: "%s に書き込めませんでした。\n",
    12: "%s を %s にリネームできませんでした。\n",
    13: "カラーディレクトリを読めませんでした。\n",
    14: "カラーディレクトリは他の KR_TINTS が使用中です。\n",
}


def error(code: int, *names: str) -> bytes:
    text = _ERRORS[code]
    assert text.count("%s") == len(names), code
    for name in names:
        text = text.replace("%s", name, 1)
    return sjis(text)


def report(source: bytes, data_name: bytes) -> bytes:
    """Result report of random-select and divine-will mode; the data name
    carries its own line end."""
    return (sjis("  KR_COLOR.DAT を書き換えました。\n\n    ﾌｧｲﾙ名 = ") + source
            + b"\n" + sjis("    ﾃﾞｰﾀ名 = ") + data_name + b"\n")


def filing_report(data_name: str, source: str, count: int) -> bytes:
    return sjis("  神の思し召しカラーをファイルしました。\n\n"
                f"    ﾃﾞｰﾀ名 = {data_name}\n"
                f"    ﾌｧｲﾙ名 = {source}\n\n"
                f"    {source} の ｶﾗｰﾃﾞｰﾀ数 = {count}\n")


def rename_report(source: str, new_name: str) -> bytes:
    return sjis("\n  神の思し召しファイルをリネームしました。\n\n"
                f"    {source} → {new_name}\n")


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
# Self-check of the models above, against values fixed independently of them.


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


# ---------------------------------------------------------------------------
# Fixtures and comparison


def scenario_dirname(index: int) -> str:
    return f"T{index:04d}"


def prepare(scenario: Scenario, directory: str) -> None:
    os.makedirs(directory)
    for path, content in scenario.files.items():
        full = os.path.join(directory, *path.split("/"))
        if content is None:
            os.makedirs(full, exist_ok=True)
        else:
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(content)
    for path, text in scenario.links.items():
        full = os.path.join(directory, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.symlink(text, full)
    for path in scenario.fifos:
        full = os.path.join(directory, *path.split("/"))
        os.makedirs(os.path.dirname(full), exist_ok=True)
        os.mkfifo(full, 0o644)
    for path, uid in scenario.link_owners.items():
        os.lchown(os.path.join(directory, *path.split("/")), uid, -1)
    # Deepest first, so that a directory's own bits come after its files'.
    for path in sorted(scenario.modes, key=lambda p: -p.count("/")):
        os.chmod(os.path.join(directory, *path.split("/")), scenario.modes[path])


def _make_accessible(directory: str) -> None:
    for base, dirs, files in os.walk(directory):
        for name in dirs:
            if not os.path.islink(os.path.join(base, name)):
                os.chmod(os.path.join(base, name), 0o755)
        for name in files:
            full = os.path.join(base, name)
            if not os.path.islink(full):
                os.chmod(full, stat.S_IMODE(os.lstat(full).st_mode) | 0o600)


@dataclasses.dataclass(frozen=True)
class Link:
    """A symbolic link in a snapshot: its text, never what it leads to."""
    text: str


@dataclasses.dataclass(frozen=True)
class Special:
    """A FIFO, socket or device in a snapshot."""
    kind: str


def snapshot(directory: str) -> Dict[str, object]:
    """Relative path -> bytes for every file, None for every directory,
    Link for every symbolic link and Special for any other entry."""
    _make_accessible(directory)
    tree: Dict[str, object] = {}
    for base, dirs, files in os.walk(directory):
        rel = os.path.relpath(base, directory)
        prefix = "" if rel == "." else rel.replace(os.sep, "/") + "/"
        for name in dirs + files:
            full = os.path.join(base, name)
            info = os.lstat(full)
            if stat.S_ISLNK(info.st_mode):
                tree[prefix + name] = Link(os.readlink(full))
            elif stat.S_ISDIR(info.st_mode):
                tree[prefix + name] = None
            elif stat.S_ISREG(info.st_mode):
                with open(full, "rb") as f:
                    tree[prefix + name] = f.read()
            else:
                tree[prefix + name] = Special("fifo" if stat.S_ISFIFO(info.st_mode) else "other")
    return tree


def _modes(directory: str, paths: Sequence[str]) -> Dict[str, Optional[int]]:
    """Permission bits of each path (links not followed), None where there
    is nothing."""
    modes: Dict[str, Optional[int]] = {}
    for path in paths:
        try:
            modes[path] = stat.S_IMODE(os.lstat(os.path.join(directory, *path.split("/"))).st_mode)
        except FileNotFoundError:
            modes[path] = None
    return modes


def _parents(path: str) -> List[str]:
    parts = path.split("/")
    return ["/".join(parts[:i]) for i in range(1, len(parts))]


def hexdump_diff(expected: bytes, actual: bytes, context: int = 24) -> List[str]:
    """Lines showing both byte strings around their first difference."""
    limit = min(len(expected), len(actual))
    first = next((i for i in range(limit) if expected[i] != actual[i]), limit)
    start = max(0, first - context) & ~0xF
    lines = [f"first difference at byte {first} (expected {len(expected)} bytes, "
             f"got {len(actual)})"]
    for label, data in (("expected", expected), ("actual  ", actual)):
        for offset in range(start, min(len(data), first + context + 1), 16):
            chunk = data[offset:offset + 16]
            hexes = " ".join(f"{b:02x}" for b in chunk)
            text = "".join(chr(b) if 32 <= b < 127 else "." for b in chunk)
            mark = "<" if offset <= first < offset + 16 else " "
            lines.append(f"  {label} {offset:6d}: {hexes:<47} |{text}| {mark}")
        if start >= len(data):
            lines.append(f"  {label} (ends before byte {start})")
    for label, data in (("expected", expected), ("actual  ", actual)):
        line_start = data.rfind(b"\n", 0, first) + 1
        line_end = data.find(b"\n", first)
        line = data[line_start:line_end if line_end >= 0 else len(data)]
        lines.append(f"  {label} line: {line.decode('cp932', 'replace')!r}")
    return lines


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
    modes = _modes(directory, sorted(scenario.expect_modes))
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
            for parent in _parents(path):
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
    runnable = [r for r in rows if target_name == "posix" or r.posix_only is None]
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
            _make_accessible(root)
            shutil.rmtree(root, ignore_errors=True)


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
