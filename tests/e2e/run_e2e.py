#!/usr/bin/env python3
"""Runs every end-to-end scenario table (scenarios_*.py) against kr_tints.

  python3 tests/e2e/run_e2e.py --target posix --exe build/kr_tints
  python3 tests/e2e/run_e2e.py --target dos --exe build/platform/dos/KR_TINTS.EXE
  python3 tests/e2e/run_e2e.py --target dosx-pc98 --exe build/platform/dos/KR_TINTS.EXE

Prints one line per failing case (with a diff), then "N passed, N failed";
the exit status is 0 only when nothing failed.
"""

import argparse
import glob
import importlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))

import scenario_runner  # noqa: E402


def load_rows(pattern: str = ""):
    rows = []
    for path in sorted(glob.glob(os.path.join(HERE, "scenarios_*.py"))):
        module = importlib.import_module(os.path.basename(path)[:-3])
        rows += module.SCENARIOS
    if pattern:
        rows = [r for r in rows if pattern in r.name]
    return rows


def make_target(name: str, exe: str):
    name, _, machine = name.partition("-")  # dosx-pc98: DOSBox-X as a PC-98
    module = importlib.import_module(f"{name}_target")
    if machine:
        return module.make_target(exe, machine)
    if hasattr(module, "make_target"):
        return module.make_target(exe)
    return getattr(module, f"{name.capitalize()}Target")(exe)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--target", choices=["posix", "dos", "dosx-pc98", "dosx-ibm"], required=True)
    parser.add_argument("--exe", required=True, help="the program to run")
    parser.add_argument("--only", default="", help="run the scenarios whose name contains this")
    parser.add_argument("--root", help="make the scenario directories here (kept)")
    parser.add_argument("--keep", action="store_true", help="keep the scenario directories")
    parser.add_argument("--list", action="store_true", help="list the scenarios and stop")
    options = parser.parse_args()

    scenario_runner.self_check()
    rows = load_rows(options.only)
    if options.list:
        for row in rows:
            note = f"  (POSIX only: {row.posix_only})" if row.posix_only else ""
            print(f"{row.name}{note}")
        return 0
    if not rows:
        print("no scenario matches")
        return 1
    if options.root:
        os.makedirs(options.root, exist_ok=True)
    target = make_target(options.target, options.exe)
    failed = scenario_runner.run_scenarios(target, rows, options.target, root=options.root,
                                           keep=options.keep or bool(options.root))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
