#!/usr/bin/env python3
"""The HTML gallery in a real browser: kr_view --html over fixture trees,
loaded by headless Chromium.  From the DOM it builds: one card per color
set in the order of the listing, each card's file, number, data name,
swatches and attribute cells with their #RRGGBB titles and colors, the
contrast marks of the samples and the problem of a damaged set, all against
the fixtures' expected JSON; no script and nothing from the network.  Then
a screenshot, whose pixels must show the first card's palette."""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from typing import List

import browser

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
EXPECTED = os.path.join(HERE, "expected")
# The trees on the page, and their expected JSON documents.
SOURCES = [("layouts", "layouts.json"), ("damaged", "damaged.json"),
           ("shift_jis", "shift_jis.json"), ("lost_records", "lost_records.json")]


def expected_counts():
    """Per collection file in listing order, the counts its heading shows:
    (records in the file, records counted by its size), or None when the
    two agree and the heading says nothing of them."""
    counts = []
    for _, expected in SOURCES:
        with open(os.path.join(EXPECTED, expected), encoding="utf-8") as f:
            document = json.load(f)
        for collection in document["collections"]:
            pair = (collection["records_in_file"], collection["records_drawn"])
            counts.append(None if pair[0] == pair[1] else pair)
    return counts


def hex_of(values) -> str:
    if any(v is None for v in values):
        return None
    return "#%02X%02X%02X" % tuple(17 * v for v in values)


def color_hex(palette, number):
    if number is None:
        return None
    return "#000000" if number == 0 else hex_of(palette[number - 1])


def luminance(code: str) -> float:
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(int(code[i:i + 2], 16)) for i in (1, 3, 5))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def expected_cards():
    """(file name, number or None for a color file, set) in listing order."""
    cards = []
    for _, expected in SOURCES:
        with open(os.path.join(EXPECTED, expected), encoding="utf-8") as f:
            document = json.load(f)
        if document["color_file"] is not None:
            cards.append((os.path.basename(document["color_file"]["path"]), None,
                          document["color_file"]))
        for collection in document["collections"]:
            for record in collection["records"]:
                cards.append((collection["file"], record["number"], record))
    return cards


def style_color(element, name: str) -> str:
    match = re.search(rf"(?:^|;)\s*{name}\s*:\s*(#[0-9A-Fa-f]{{6}})", element.attributes.get("style", ""))
    return match.group(1).upper() if match else None


def check_card(card, file_name, number, values) -> List[str]:
    where = f"{file_name} {number}"
    failures = []
    if card.attributes.get("data-file") != file_name:
        failures.append(f"{where}: data-file {card.attributes.get('data-file')!r}")
    if number is not None and card.attributes.get("data-number") != str(number):
        failures.append(f"{where}: data-number {card.attributes.get('data-number')!r}")
    if number is None and "current" not in card.classes:
        failures.append(f"{where}: the color file's card is not marked current")
    heading = card.find_all("h3")
    name = heading[0].text() if heading else None
    # A page shows no control character: U+FFFD stands for it.
    expected_name = re.sub("[\x00-\x08\x0a-\x1f\x7f]", "\ufffd", values["data_name"] or "")
    if name != expected_name:
        failures.append(f"{where}: data name {name!r}, expected {expected_name!r}")
    where_text = card.find_all("p", "where")[0].text() if card.find_all("p", "where") else ""
    if file_name not in where_text or (number is not None and str(number) not in where_text):
        failures.append(f"{where}: file and number not shown: {where_text!r}")
    swatches = card.find_all("span", "swatch")
    expected = [hex_of(line) for line in values["palette"]]
    shown = [None if "unread" in s.classes else s.attributes.get("title") for s in swatches]
    backgrounds = [style_color(s, "background") for s in swatches]
    if shown != expected or backgrounds != expected:
        failures.append(f"{where}: swatches {shown} / {backgrounds}, expected {expected}")
    cells = card.find_all("span", "cell")
    expected_cells = [color_hex(values["palette"], v) for v in values["attributes"]]
    shown_cells = [None if "unread" in c.classes else c.attributes.get("title") for c in cells]
    if shown_cells != expected_cells or [style_color(c, "background") for c in cells] != expected_cells:
        failures.append(f"{where}: attribute cells {shown_cells}, expected {expected_cells}")
    if [c.text() for c in cells] != ["?" if v is None else str(v) for v in values["attributes"]]:
        failures.append(f"{where}: attribute values {[c.text() for c in cells]}")
    pairs = card.find_all("span", "pair")
    if len(pairs) != 8:
        failures.append(f"{where}: {len(pairs)} samples")
    for i, pair in enumerate(pairs[:8]):
        fg = color_hex(values["palette"], values["attributes"][2 * i])
        bg = color_hex(values["palette"], values["attributes"][2 * i + 1])
        sample = pair.find_all("span", "sample")[0]
        low = False
        if fg and bg:
            a, b = luminance(fg), luminance(bg)
            low = (max(a, b) + 0.05) / (min(a, b) + 0.05) < 3
            if style_color(sample, "color") != fg or style_color(sample, "background") != bg:
                failures.append(f"{where}: sample {i + 1} colors {sample.attributes.get('style')}")
        marked = "low" in sample.classes and [m.text() for m in pair.find_all("span", "mark")] == ["!"]
        if marked != low:
            failures.append(f"{where}: sample {i + 1} marked {marked}, contrast below 3:1 {low}")
    problem = card.find_all("p", "problem")
    shown_problem = problem[0].text() if problem else None
    if shown_problem != values["problem"] or ("damaged" in card.classes) != bool(values["problem"]):
        failures.append(f"{where}: problem {shown_problem!r}, expected {values['problem']!r}")
    return failures


def check_page(source: str, document) -> List[str]:
    failures = []
    if re.search(r"<script|javascript:|\bsrc\s*=|\bhref\s*=|https?://|url\(|@import", source, re.I):
        failures.append("the page holds a script or something to fetch")
    if len(document.find_all("style")) != 1:
        failures.append("the CSS is not one inline style element")
    cards = document.find_all("article", "card")
    expected = expected_cards()
    if len(cards) != len(expected):
        failures.append(f"{len(cards)} cards, expected {len(expected)}")
    for card, (file_name, number, values) in zip(cards, expected):
        failures += check_card(card, file_name, number, values)
    headings = [section.find_all("span", "about")[0].text()
                for section in document.find_all("section", "collection")]
    counts = expected_counts()
    if len(headings) != len(counts):
        failures.append(f"{len(headings)} collection headings, expected {len(counts)}")
    for heading, pair in zip(headings, counts):
        said = re.search(r"(\d+) records in the file, (\d+) counted by its size", heading)
        shown = (int(said.group(1)), int(said.group(2))) if said else None
        if shown != pair:
            failures.append(f"heading {heading!r}: counts {shown}, expected {pair}")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--screenshot", required=True, help="where the screenshot goes")
    args = parser.parse_args()
    if browser.chromium() is None:
        print("Chromium is missing (scripts/install-deps.sh installs it)")
        return 1
    failures = []
    with tempfile.TemporaryDirectory(prefix="kr_view_page_") as work:
        for tree, _ in SOURCES:
            shutil.copytree(os.path.join(FIXTURES, tree), os.path.join(work, tree))
        page = os.path.join(work, "gallery.html")
        done = subprocess.run([os.path.abspath(args.exe), "--html", page] +
                              [tree for tree, _ in SOURCES], cwd=work, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)
        # It says where the page went and how many sets it holds, one a card.
        said = (f"kr_view: {page}: the page is written, with {len(expected_cards())} "
                "color sets\n").encode()
        if done.returncode != 0 or done.stdout or done.stderr != said:
            failures.append(f"kr_view --html: status {done.returncode}, "
                            f"output {done.stdout[:200]!r} {done.stderr[:200]!r}")
        with open(page, encoding="utf-8") as f:
            source = f.read()
        document = browser.parse(browser.dump_dom(page))
        failures += check_page(source, document)
        # The top of the page holds the first card, the color file of layouts.
        browser.screenshot(page, args.screenshot, 800, 500)
    _, _, rows = browser.read_png(args.screenshot)
    seen = browser.colors_of(rows)
    first = expected_cards()[0][2]
    missing = [hex_of(line) for line in first["palette"]
               if tuple(17 * v for v in line) not in seen]
    if missing:
        failures.append(f"the screenshot does not show the colors {missing}")
    for failure in failures:
        print("FAIL " + failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
