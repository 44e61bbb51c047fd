#!/usr/bin/env python3
"""kr_view on a real terminal (tmux): the color escapes for a terminal with
24-bit color, for one with 256 colors, and none with NO_COLOR; on every
row the contrast marks of the samples, and the Shift-JIS names shown as
UTF-8 with their control characters made harmless."""

import argparse
import dataclasses
import os
import re
import shutil
import sys
import tempfile
import unicodedata
from typing import Dict, List

import terminal

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "fixtures", "shift_jis")
LEVELS = [0, 95, 135, 175, 215, 255]


def palette_of(path: str) -> List[List[int]]:
    """The 15 palette lines of a well-formed color file, and its attributes."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\r\n")
    palette = [[int(v) for v in line.split(b",")] for line in lines[:15]]
    attributes = [int(v) for v in lines[15].split(b",")[:16]]
    return palette, attributes


def rgb(values):
    return tuple(17 * v for v in values)


def nearest_256(color) -> int:
    def of(index):
        if index >= 232:
            return (8 + 10 * (index - 232),) * 3
        index -= 16
        return (LEVELS[index // 36], LEVELS[index // 6 % 6], LEVELS[index % 6])
    return min(range(16, 256), key=lambda i: (sum((a - b) ** 2 for a, b in zip(color, of(i))), i))


def luminance(color) -> float:
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in color)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def low_marks(palette, attributes) -> List[bool]:
    def color(number):
        return (0, 0, 0) if number == 0 else rgb(palette[number - 1])
    marks = []
    for i in range(8):
        a, b = luminance(color(attributes[2 * i])), luminance(color(attributes[2 * i + 1]))
        marks.append((max(a, b) + 0.05) / (min(a, b) + 0.05) < 3)
    return marks


@dataclasses.dataclass
class Row:
    name: str
    env: Dict[str, str]
    escapes: str  # "rgb", "256" or "none"
    width: int = 220  # the terminal's columns
    fits: int = 0  # the columns every line must fit: the terminal's where 0


ROWS = [
    Row("truecolor", {"COLORTERM": "truecolor"}, "rgb"),
    Row("24bit", {"COLORTERM": "24bit"}, "rgb"),
    Row("256 colors", {}, "256"),
    Row("256 colors, another COLORTERM", {"COLORTERM": "yes"}, "256"),
    Row("NO_COLOR", {"COLORTERM": "truecolor", "NO_COLOR": "1"}, "none"),
    # Narrower than the listing's lines: each set on lines that fit.
    Row("80 columns", {"COLORTERM": "truecolor"}, "rgb", 80),
    Row("80 columns, 256 colors", {}, "256", 80),
    Row("80 columns, NO_COLOR", {"NO_COLOR": "1"}, "none", 80),
    Row("COLUMNS narrower than the window", {"COLUMNS": "80"}, "256", fits=80),
]


def columns(line: str) -> int:
    """The columns a screen line takes: two for a wide character."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def set_lines(lines: List[str], first: str) -> str:
    """The line that starts with `first` and the indented lines that go on
    with it, as one."""
    for i, line in enumerate(lines):
        if line.startswith(first):
            rest = []
            for more in lines[i + 1:]:
                if not more.startswith(" "):
                    break
                rest.append(more)
            return " ".join([line] + rest)
    return ""



def check(row: Row, status: int, text: str, colored: str, palette, attributes) -> List[str]:
    failures = []
    if status != 0:
        failures.append(f"exit status {status}")
    lines = text.splitlines()
    color_line = set_lines(lines, "KR_COLOR.DAT")
    fits = row.fits or row.width
    wide = [line for line in lines if columns(line) > fits]
    if wide:
        failures.append(f"{len(wide)} lines wider than {fits} columns: {wide[0]!r}")
    # Names as UTF-8, with the escape in a data name shown as "?".
    for shown in ("夏の海 ｶﾗｰ", "from 神の思し召し", "表示 ソフト", "esc ?[2J", "<b>&\"'\\ ~"):
        if shown not in text:
            failures.append(f"{shown!r} is not on the screen")
    if not text.startswith("KR_COLOR.DAT"):
        failures.append("the screen was cleared or moved: " + text[:80])
    colors = terminal.colors_in(colored)
    backgrounds = [rgb(line) for line in palette]
    if row.escapes == "rgb":
        missing = [c for c in backgrounds if ("bg", "rgb", c) not in colors]
        wrong = {c for c in colors if c[1] != "rgb"}
    elif row.escapes == "256":
        missing = [c for c in backgrounds if ("bg", "256", (nearest_256(c),)) not in colors]
        wrong = {c for c in colors if c[1] != "256"}
    else:
        missing = [c for c in backgrounds if "#%02X%02X%02X" % c not in color_line]
        wrong = {"an escape"} if "\x1b[" in colored else set()
    if missing:
        failures.append(f"palette colors not shown as {row.escapes}: {missing}")
    if wrong:
        failures.append(f"escapes of another kind: {sorted(wrong)[:5]}")
    if row.escapes == "none":
        marks = [m == "!" for m in re.findall(r"\d/\d(.)", color_line)]
    else:
        marks = [m == "!" for m in re.findall(r" Aa (.|$)", color_line)]
    if marks != low_marks(palette, attributes):
        failures.append(f"contrast marks {marks}, expected {low_marks(palette, attributes)}")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True)
    args = parser.parse_args()
    if shutil.which("tmux") is None:
        print("tmux is missing (scripts/install-deps.sh installs it)")
        return 1
    palette, attributes = palette_of(os.path.join(FIXTURE, "KR_COLOR.DAT"))
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="kr_view_term_") as work:
        shutil.copytree(FIXTURE, os.path.join(work, "shift_jis"))
        for row in ROWS:
            env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TERM": "tmux-256color"}
            for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
                if name in os.environ:
                    env[name] = os.environ[name]
            env.update(row.env)
            status, text, colored = terminal.run_in_tmux(
                [os.path.abspath(args.exe), "shift_jis"], work, env, width=row.width)
            failures = check(row, status, text, colored, palette, attributes)
            if failures:
                failed += 1
                print(f"FAIL {row.name}")
                for failure in failures:
                    print("  " + failure)
                print("  screen:\n    " + "\n    ".join(text.splitlines()[:8]))
            else:
                passed += 1
                print(f"ok   {row.name}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
