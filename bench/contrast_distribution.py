#!/usr/bin/env python3
"""The readability of color sets: the share of sets with at least K of
their 8 pairs at a contrast ratio R or more, for R = 1.5, 2, 3, 4.5, over
sets drawn as divine-will mode draws them at successive seconds and over
the example collections. Prints the README's table (Markdown). A script,
not a test:

    python3 bench/contrast_distribution.py [--sets 10000] [--from "2027-01-01 00:00:00"]

With --kr-view, the figures of the examples are also read from kr_view's
JSON document, which must agree with this script's own reckoning.
"""

import argparse
import json
import os
import subprocess
import sys
from typing import List, Sequence, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "lib"))
from contrast_model import pair_ratios  # noqa: E402
from program_model import Generator, epoch_of  # noqa: E402

RATIOS = (1.5, 2.0, 3.0, 4.5)
EXAMPLES = os.path.join(HERE, "..", "examples", "COLOR")
Palette = List[Tuple[int, int, int]]


def ratios(palette: Palette, attributes: Sequence[int]) -> List[float]:
    return pair_ratios(palette, attributes)


def drawn_set(epoch: int) -> Tuple[Palette, List[int]]:
    gen = Generator(epoch)
    palette = [tuple(gen.scaled(16) for _ in range(3)) for _ in range(15)]
    return palette, [gen.scaled(8) for _ in range(16)]


def example_sets() -> List[Tuple[Palette, List[int]]]:
    """The records of the example collections (both layouts; the 15th line
    of a headerless record is 12,12,12, as a draw copies it)."""
    sets = []
    for name in sorted(os.listdir(EXAMPLES)):
        if not name.upper().endswith(".COL"):
            continue
        with open(os.path.join(EXAMPLES, name), "rb") as f:
            lines = f.read().decode("cp932").replace("\r", "").split("\n")
        current = lines[0] == "<<Color Data for KRHUE>>"
        size, palette_lines, start = (18, 15, 2) if current else (17, 14, 0)
        for first in range(start, len(lines) - size + 1, size):
            block = lines[first:first + size]
            palette = [tuple(int(v) for v in line.split(",")) for line in block[1:1 + palette_lines]]
            if not current:
                palette.append((12, 12, 12))
            attributes = [int(v) for v in block[1 + palette_lines].split(",") if v.strip()]
            sets.append((palette, attributes))
    return sets


def shares(all_ratios: List[List[float]]) -> List[List[float]]:
    """shares[r][k-1]: the share of sets with at least k pairs at RATIOS[r]."""
    table = []
    for r in RATIOS:
        counts = [sum(1 for x in rs if x >= r) for rs in all_ratios]
        table.append([sum(1 for c in counts if c >= k) / len(counts) for k in range(1, 9)])
    return table


def percent(share: float) -> str:
    value = 100 * share
    return f"{value:.0f} %" if value >= 10 else f"{value:.2g} %"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sets", type=int, default=10_000)
    parser.add_argument("--from", dest="start", default="2027-01-01 00:00:00")
    parser.add_argument("--kr-view")
    options = parser.parse_args()
    start = epoch_of(options.start)
    drawn = [ratios(*drawn_set(start + i)) for i in range(options.sets)]
    examples = [ratios(*s) for s in example_sets()]
    if options.kr_view:
        document = json.loads(subprocess.run([options.kr_view, "--json", EXAMPLES], check=True,
                                             stdout=subprocess.PIPE).stdout)
        viewed = [[p["contrast"] for p in r["pairs"]]
                  for c in document["collections"] for r in c["records"]]
        assert len(viewed) == len(examples), (len(viewed), len(examples))
        for mine, theirs in zip(sorted(examples), sorted(viewed)):
            assert all(abs(a - b) < 1e-9 for a, b in zip(mine, theirs)), (mine, theirs)
    print(f"Sets with at least K of 8 pairs at a ratio of R or more: {options.sets:,} sets "
          f"drawn as divine-will mode draws them, one a second from {options.start}, and the "
          f"{len(examples)} records of examples/COLOR.\n")
    print("| K of 8 | " + " | ".join(f"R = {r:g}" for r in RATIOS) + " | examples, R = "
          + ", ".join(f"{r:g}" for r in RATIOS) + " |")
    print("|---|" + "---|" * (len(RATIOS) + 1))
    drawn_table, example_table = shares(drawn), shares(examples)
    for k in range(1, 9):
        print(f"| {k} | " + " | ".join(percent(drawn_table[r][k - 1]) for r in range(len(RATIOS)))
              + " | " + ", ".join(percent(example_table[r][k - 1]) for r in range(len(RATIOS)))
              + " |")
    seeds = [ratios(*drawn_set(seed)) for seed in range(65536)]
    print("\nOf all 65,536 seeds (every set divine-will mode can draw), sets with all 8 pairs at R:",
          ", ".join(f"R = {r:g}: {sum(1 for rs in seeds if min(rs) >= r)}" for r in RATIOS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
