"""Headless Chromium for the kr_view tests: the DOM of a page after loading
(--dump-dom), a screenshot, and a small PNG reader to look at its pixels."""

import os
import shutil
import struct
import subprocess
import tempfile
import zlib
from html.parser import HTMLParser
from typing import Dict, List, Optional, Tuple

VOID = {"meta", "br", "img", "input", "link", "hr", "wbr", "source", "area", "base", "col"}


def chromium() -> Optional[str]:
    for name in ("chromium", "chromium-browser"):
        if shutil.which(name):
            return shutil.which(name)
    return None


def _run(arguments: List[str]) -> subprocess.CompletedProcess:
    with tempfile.TemporaryDirectory(prefix="kr_view_chromium_") as profile:
        command = [chromium(), "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}"]
        # Chromium refuses to run as root inside its sandbox.
        if os.geteuid() == 0:
            command.append("--no-sandbox")
        env = dict(os.environ, HOME=profile)
        return subprocess.run(command + arguments, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=180,
                              check=True)


def dump_dom(page: str) -> str:
    return _run(["--dump-dom", "file://" + os.path.abspath(page)]).stdout.decode("utf-8")


def screenshot(page: str, png: str, width: int, height: int) -> None:
    _run([f"--screenshot={os.path.abspath(png)}", f"--window-size={width},{height}",
          "file://" + os.path.abspath(page)])
    if not os.path.exists(png):
        raise RuntimeError("Chromium made no screenshot")


class Element:
    def __init__(self, tag: str, attributes: Dict[str, str], parent: Optional["Element"]):
        self.tag, self.attributes, self.parent = tag, attributes, parent
        self.children: List["Element"] = []
        self.nodes: List[object] = []  # elements and text, in order

    @property
    def classes(self) -> List[str]:
        return self.attributes.get("class", "").split()

    def text(self) -> str:
        return "".join(node if isinstance(node, str) else node.text() for node in self.nodes)

    def find_all(self, tag: str = None, cls: str = None) -> List["Element"]:
        found = []
        for child in self.children:
            if (tag is None or child.tag == tag) and (cls is None or cls in child.classes):
                found.append(child)
            found += child.find_all(tag, cls)
        return found


class _Builder(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", {}, None)
        self.current = self.root

    def handle_starttag(self, tag, attrs):
        element = Element(tag, {k: v or "" for k, v in attrs}, self.current)
        self.current.children.append(element)
        self.current.nodes.append(element)
        if tag not in VOID:
            self.current = element

    def handle_endtag(self, tag):
        node = self.current
        while node is not self.root and node.tag != tag:
            node = node.parent
        if node is not self.root:
            self.current = node.parent

    def handle_data(self, data):
        self.current.nodes.append(data)


def parse(html: str) -> Element:
    builder = _Builder()
    builder.feed(html)
    builder.close()
    return builder.root


def read_png(path: str) -> Tuple[int, int, List[bytes]]:
    """Width, height and rows of RGB pixels of an 8-bit, non-interlaced PNG
    (RGB or RGBA, as Chromium writes them)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat = 8, b""
    width = height = depth = color = None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color not in (2, 6) or interlace != 0:
                raise ValueError(f"PNG form not read here: depth {depth}, color type {color}")
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    channels = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                row[x] = (row[x] + predictor) & 0xFF
        previous = row
        rgb = bytes(row) if channels == 3 else bytes(b for i, b in enumerate(row) if i % 4 != 3)
        rows.append(rgb)
    return width, height, rows


def colors_of(rows: List[bytes]) -> set:
    """Every color the picture holds."""
    found = set()
    for row in rows:
        for x in range(0, len(row), 3):
            found.add((row[x], row[x + 1], row[x + 2]))
    return found
