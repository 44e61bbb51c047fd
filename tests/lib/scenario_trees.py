"""Scenario directories: writing a row's files, links, FIFOs and modes into
one, reading a tree back as it is (a snapshot), and showing where two byte
strings part (a hexdump diff).
"""

import dataclasses
import os
import stat
from typing import Dict, List, Optional, Sequence


def prepare(scenario, directory: str) -> None:
    """Makes `directory` and sets up in it what a scenario row gives: files,
    empty directories, links, FIFOs, link owners, then permission bits."""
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


def make_accessible(directory: str) -> None:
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
    make_accessible(directory)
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


def modes_of(directory: str, paths: Sequence[str]) -> Dict[str, Optional[int]]:
    """Permission bits of each path (links not followed), None where there
    is nothing."""
    modes: Dict[str, Optional[int]] = {}
    for path in paths:
        try:
            modes[path] = stat.S_IMODE(os.lstat(os.path.join(directory, *path.split("/"))).st_mode)
        except FileNotFoundError:
            modes[path] = None
    return modes


def parents(path: str) -> List[str]:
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
