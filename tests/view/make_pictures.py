#!/usr/bin/env python3
"""Makes the README's pictures of kr_view from real runs on a copy of
examples/: the gallery page in headless Chromium (kr_view_gallery.png),
and the terminal listing in tmux with 24-bit color, as the screen's text
(kr_view_terminal.txt) and as a picture of the screen
(kr_view_terminal.png, the captured escapes drawn by Chromium).

    python3 tests/view/make_pictures.py --exe build/kr_view --out docs
"""

import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

import browser
import terminal

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
GALLERY_SIZE = (1440, 1200)
TERMINAL_COLUMNS = 204


def screen_as_html(screen: str) -> str:
    """A captured screen with its escapes (24-bit colors and resets) as a
    page of colored text."""
    out, fg, bg = [], None, None
    at = 0
    for match in terminal.SGR.finditer(screen + "\x1b[0m"):
        text = screen[at:match.start()]
        if text:
            style = (f"color:rgb{fg};" if fg else "") + (f"background:rgb{bg};" if bg else "")
            out.append(f'<span style="{style}">{html.escape(text)}</span>' if style
                       else html.escape(text))
        at = match.end()
        params = [int(p) for p in re.split("[;:]", match.group(1)) if p] or [0]
        i = 0
        while i < len(params):
            p = params[i]
            if p == 0:
                fg = bg = None
            elif p == 39:
                fg = None
            elif p == 49:
                bg = None
            elif p in (38, 48) and i + 4 < len(params) and params[i + 1] == 2:
                color = tuple(params[i + 2:i + 5])
                if p == 38:
                    fg = color
                else:
                    bg = color
                i += 4
            i += 1
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
            "body{margin:0;background:#1e1e1e;color:#d4d4d4}"
            "pre{margin:0;padding:10px;font:14px/18px 'IPAGothic',monospace}"
            "</style></head><body><pre>" + "".join(out) + "</pre></body></html>\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--out", required=True, help="directory the pictures go to")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    os.makedirs(args.out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="kr_view_pictures_") as work:
        example = os.path.join(work, "example")
        shutil.copytree(EXAMPLES, example)

        # The gallery of the color directory KR_DATA.DAT names.
        page = os.path.join(work, "gallery.html")
        subprocess.run([exe, "--html", page], cwd=example, check=True, timeout=120)
        gallery = os.path.join(args.out, "kr_view_gallery.png")
        browser.screenshot(page, gallery, *GALLERY_SIZE)

        # The listing on a terminal with 24-bit color.
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "TERM": "tmux-256color",
               "COLORTERM": "truecolor"}
        status, text, colored = terminal.run_in_tmux([exe], example, env,
                                                     width=TERMINAL_COLUMNS, height=24)
        if status != 0:
            print(f"kr_view ended with status {status}")
            return 1
        lines = [line.rstrip() for line in text.splitlines()]
        while lines and not lines[-1]:
            lines.pop()
        with open(os.path.join(args.out, "kr_view_terminal.txt"), "w", encoding="utf-8") as f:
            f.write("$ kr_view\n" + "\n".join(lines) + "\n")
        screen_page = os.path.join(work, "screen.html")
        with open(screen_page, "w", encoding="utf-8") as f:
            f.write(screen_as_html("\n".join(colored.splitlines()[:len(lines)])))
        screen = os.path.join(args.out, "kr_view_terminal.png")
        browser.screenshot(screen_page, screen, 1540, 18 * len(lines) + 20)
    failures = []
    palette, backgrounds = shown_colors(os.path.join(EXAMPLES, "COLOR", "KR_COLOR.DAT"))
    # The gallery's first card shows the color file's palette; the terminal's
    # first line draws its swatches on the backgrounds of its attribute pairs.
    for picture, wanted, what in ((gallery, palette, "palette colors"),
                                  (screen, backgrounds, "swatch backgrounds")):
        width, height, rows = browser.read_png(picture)
        print(f"{picture}: {width} x {height}")
        missing = sorted(c for c in wanted if c not in browser.colors_of(rows))
        if missing:
            failures.append(f"{picture} does not show the {what} {missing} of KR_COLOR.DAT")
    for failure in failures:
        print("FAIL " + failure)
    return 1 if failures else 0


def shown_colors(color_file: str):
    """The palette colors of a color file (each value times 17), and the
    colors its attribute pairs (foreground, background) take as background:
    color 0 is black, color v palette line v."""
    with open(color_file, "rb") as f:
        lines = f.read().split(b"\r\n")
    palette = [tuple(17 * int(v) for v in lines[i].split(b",")) for i in range(15)]
    attributes = [int(v) for v in lines[15].split(b",") if v.strip()]
    backgrounds = {(0, 0, 0) if v == 0 else palette[v - 1] for v in attributes[1::2]}
    return set(palette), backgrounds


if __name__ == "__main__":
    sys.exit(main())
