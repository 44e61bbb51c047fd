#!/usr/bin/env python3
"""Makes the README's pictures of readable sets from real runs on a copy of
examples/: the gallery of the color directory before and after
`kr_col prune --contrast 1.5:6` (kr_view_before_prune.png,
kr_view_after_prune.png), and the gallery of a collection that
`kr_col grow` made (kr_view_grown.png), each in headless Chromium. Each
picture's page counts pairs at 1.5:1 (kr_view --readable 1.5:1, which
every set meets); every record of the pruned collections reaches 1.5:1 on
6 pairs.

    python3 tests/view/make_readable_pictures.py --view build/kr_view --col build/kr_col --out docs
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

import browser

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
PRUNE = "1.5:6"
GROW = ["--count", "8", "--contrast", "1.5", "--from", "2027-01-01 00:00:00"]
ENV = {"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "TZ": "UTC"}


def gallery(view: str, cwd: str, paths, page: str, picture: str, width: int, height: int) -> None:
    # Every set has a pair at 1.5:1, so all are shown, their pairs counted
    # at the ratio of the prune.
    subprocess.run([view, "--html", page, "--readable", "1.5:1"] + paths, cwd=cwd, env=ENV,
                   check=True, timeout=120)
    browser.screenshot(page, picture, width, height)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--view", required=True)
    parser.add_argument("--col", required=True)
    parser.add_argument("--out", required=True, help="directory the pictures go to")
    args = parser.parse_args()
    view, col = os.path.abspath(args.view), os.path.abspath(args.col)
    os.makedirs(args.out, exist_ok=True)
    pictures = []
    with tempfile.TemporaryDirectory(prefix="kr_readable_pictures_") as work:
        example = os.path.join(work, "example")
        shutil.copytree(EXAMPLES, example)
        before = os.path.join(args.out, "kr_view_before_prune.png")
        gallery(view, example, ["COLOR"], os.path.join(work, "before.html"), before, 1440, 1200)
        pictures.append(before)

        # The headerless OLDSTYLE.COL is left as it is, and said so (status 1).
        done = subprocess.run([col, "prune", "--contrast", PRUNE, "COLOR"], cwd=example, env=ENV,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        if done.returncode not in (0, 1) or not done.stdout:
            print(f"prune: status {done.returncode}: {done.stderr!r}")
            return 1
        listing = json.loads(subprocess.run([view, "--json", "COLOR"], cwd=example, env=ENV,
                                            stdout=subprocess.PIPE, check=True).stdout)
        for collection in listing["collections"]:
            if collection["layout"] != "current":
                continue
            for record in collection["records"]:
                readable = sum(1 for p in record["pairs"] if p["contrast"] >= 1.5)
                if readable < 6:
                    print(f"after prune {collection['file']} {record['number']}: "
                          f"{readable} pairs at 1.5:1")
                    return 1
        after = os.path.join(args.out, "kr_view_after_prune.png")
        gallery(view, example, ["COLOR"], os.path.join(work, "after.html"), after, 1440, 900)
        pictures.append(after)

        grown_dir = os.path.join(work, "grown")
        os.makedirs(os.path.join(grown_dir, "COLOR"))
        subprocess.run([col, "grow", "COLOR/GROWN.COL"] + GROW, cwd=grown_dir, env=ENV, check=True,
                       stdout=subprocess.DEVNULL, timeout=120)
        grown = os.path.join(args.out, "kr_view_grown.png")
        gallery(view, grown_dir, ["COLOR/GROWN.COL"], os.path.join(work, "grown.html"), grown,
                1440, 760)
        pictures.append(grown)
    for picture in pictures:
        width, height, _ = browser.read_png(picture)
        print(f"{picture}: {width} x {height}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
