#!/usr/bin/env python3
"""The include graph of the product code runs one way: each folder includes
only its own headers and those of the layers below it, and no folder reaches
into a backend's private headers (platform/posix/, platform/dos/).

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


def main() -> int:
    problems = list(wrong_includes(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} wrong includes")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
