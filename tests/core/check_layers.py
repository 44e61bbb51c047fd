#!/usr/bin/env python3
"""The include graph of the product code runs one way: each folder includes
only its own headers and those of the layers below it, and no folder reaches
into a backend's private headers (platform/posix/, platform/dos/). Inside a
folder too no include runs back up: taking a header and its source file as
one unit, the includes between the units of a folder form no cycle.

Usage: check_layers.py SOURCE_DIR; prints each wrong include, exit 1 if any.
"""

import os
import re
import sys

# Lower numbers lie further down. The hosted programs stand beside the entry.
RANK = {"platform": 0, "common": 1, "colordata": 2, "modes": 3, "cli": 4, "hosted": 4,
        "view": 5, "kr_col": 5}
PRIVATE = ("platform/posix/", "platform/dos/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(path: str) -> str:
    return path.split("/", 1)[0]


def wrong_includes(top: str):
    for area in RANK:
        for directory, _, names in os.walk(os.path.join(top, area)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), top)
                with open(os.path.join(top, path), encoding="utf-8") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if "/" not in target:
                        continue
                    home = os.path.dirname(path) + "/"
                    if target.startswith(PRIVATE) and not target.startswith(home):
                        yield f"{path}: {target}: a backend's private header"
                    elif folder(target) in RANK and folder(target) != folder(path) and \
                            RANK[folder(target)] >= RANK[folder(path)]:
                        yield f"{path}: {target}: includes upward or sideways"


def units_of(top: str, directory: str) -> dict:
    """The units of one folder (a name without .h or .cpp) and the units of
    the same folder that each includes."""
    units = {}
    for name in sorted(os.listdir(directory)):
        stem, extension = os.path.splitext(name)
        if extension not in (".h", ".cpp"):
            continue
        home = os.path.relpath(directory, top) + "/"
        with open(os.path.join(directory, name), encoding="utf-8") as f:
            targets = INCLUDE.findall(f.read())
        included = units.setdefault(stem, set())
        for target in targets:
            if target.startswith(home) and "/" not in target[len(home):]:
                other = os.path.splitext(target[len(home):])[0]
                if other != stem:
                    included.add(other)
    return units


def cycles_in_folders(top: str):
    for area in RANK:
        for directory, _, _ in os.walk(os.path.join(top, area)):
            units = units_of(top, directory)
            done = set()

            def visit(unit: str, path: list):
                # Depth first; a unit met again on the path closes a cycle.
                for other in sorted(units.get(unit, ())):
                    if other in path:
                        cycle = path[path.index(other):] + [other]
                        yield " -> ".join(cycle)
                    elif other not in done:
                        yield from visit(other, path + [other])
                done.add(unit)

            found = set()
            for unit in sorted(units):
                if unit not in done:
                    for cycle in visit(unit, [unit]):
                        # Each cycle once, whichever unit it was met from.
                        members = frozenset(cycle.split(" -> "))
                        if members not in found:
                            found.add(members)
                            folder_name = os.path.relpath(directory, top)
                            yield f"{folder_name}: {cycle}: an include runs back up"


def main() -> int:
    problems = list(wrong_includes(sys.argv[1])) + list(cycles_in_folders(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} wrong includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
