#!/usr/bin/env python3
"""The end-to-end rows that DOSBox 0.74 cannot run because it ignores the
read-only attribute, run against KR_TINTS.EXE in DOSBox-X, which honours it.

The rows are those of the shared tables that are POSIX-only for "host
permission bits" and only make files read-only (0444): in DOS the batch
gives each such file the read-only attribute (ATTRIB +R) just before the
run. Everything else is the DOSBox-X target's (tests/lib/dosx_target.py):
the frozen clock, the sessions, and the judging by the scenario runner.

  python3 tests/dos/dosx_package.py --into build/dosbox-x
  KR_DOSX_MODULES=build/dosbox-x/guarded/node_modules \\
  python3 tests/dos/run_dosx_readonly.py --exe build/platform/dos/KR_TINTS.EXE --machine pc98
"""

import argparse
import dataclasses
import os
import sys
from typing import List

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
# The scenario tables and their loader.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import dosx_session  # noqa: E402
import dosx_target  # noqa: E402
import scenario_runner  # noqa: E402
import run_e2e  # noqa: E402

READ_ONLY = 0o444


def read_only_rows(rows) -> List[scenario_runner.Scenario]:
    """POSIX-only rows whose only host feature is a read-only file."""
    chosen = []
    for row in rows:
        if row.posix_only != "host permission bits" or not row.modes or row.unprivileged:
            continue
        if any(getattr(row, name, None) for name in
               ("links", "fifos", "link_owners", "expect_modes", "expect_links")):
            continue
        if all(mode == READ_ONLY and isinstance(row.files.get(path), bytes)
               for path, mode in row.modes.items()):
            chosen.append(row)
    return chosen


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="KR_TINTS.EXE")
    parser.add_argument("--machine", required=True, choices=sorted(dosx_session.MACHINES))
    options = parser.parse_args()
    reason = dosx_session.missing()
    if reason:
        print(reason)
        return 1
    chosen = read_only_rows(run_e2e.load_rows())
    if not chosen:
        print("no row to run")
        return 1
    # As DOS rows: the attribute stands in for the permission bits.
    rows = [dataclasses.replace(row, posix_only=None, modes={}) for row in chosen]
    target = dosx_target.DosxTarget(options.exe, options.machine,
                                    read_only={row.name: sorted(row.modes) for row in chosen})
    failed = scenario_runner.run_scenarios(target, rows, f"dosx-{options.machine}")
    print(f"DOSBox-X {options.machine} read-only rows: {len(rows) - failed} passed, "
          f"{failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
