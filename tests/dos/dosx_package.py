#!/usr/bin/env python3
"""Installs the pinned "emulators" package (npm ci, its hash checked by the
lock file) into a build folder and makes its guarded copy there
(dosbox-x/make_guarded.js). Test-only: nothing shipped depends on it.

  python3 tests/dos/dosx_package.py --into build/dosbox-x
      -> build/dosbox-x/guarded/node_modules, the folder KR_DOSX_MODULES names

Without node or npm it ends with status 77 (CTest's skip), or 1 under KR_TESTS=ON
and CI=true.
"""

import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from missing_tools import missing_tool_status  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.join(HERE, "dosbox-x")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--into", required=True, help="the build folder for the package")
    options = parser.parse_args()
    for tool in ("node", "npm"):
        if shutil.which(tool) is None:
            print(f"{tool} is not installed (Debian packages nodejs npm): "
                  "the DOSBox-X tests do not run")
            return missing_tool_status()
    into = os.path.abspath(options.into)
    os.makedirs(into, exist_ok=True)
    for name in ("package.json", "package-lock.json"):
        shutil.copy(os.path.join(PACKAGE, name), into)
    subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--ignore-scripts"], cwd=into,
                   check=True, stdin=subprocess.DEVNULL)
    subprocess.run(["node", os.path.join(PACKAGE, "make_guarded.js"),
                    os.path.join(into, "node_modules", "emulators"),
                    os.path.join(into, "guarded", "node_modules", "emulators")],
                   check=True, stdin=subprocess.DEVNULL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
