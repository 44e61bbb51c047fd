"""Runs kr_tints on this host, one process per case, with the clock frozen.

The clock is frozen with faketime's absolute form without '@': with '@' the
clock only starts at the given time and then runs on, so two readings inside
one run could fall in different seconds.  Before the first case the target
checks that the frozen clock really stands still.
"""

import os
import subprocess
import sys
from typing import List, Optional, Tuple

import harness

# Dropping these from the bounding set takes away the superuser's right to
# open files whatever their permission bits.
DROP_OVERRIDE = ["setpriv", "--bounding-set=-dac_override,-dac_read_search"]


def frozen(now: str) -> List[str]:
    return ["faketime", "-f", now]


def environment() -> dict:
    env = {"TZ": "UTC", "LC_ALL": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    # A sanitizer build's settings reach the program under test.
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


class PosixTarget:
    def __init__(self, exe: str):
        self.exe = os.path.abspath(exe)
        if not os.access(self.exe, os.X_OK):
            raise SystemExit(f"not an executable: {self.exe}")
        self.stderr: List[bytes] = []
        self._clock_checked = False

    def check_clock(self) -> None:
        """A process that reads the clock, waits a second and reads it again
        must see the frozen instant both times."""
        now = "2024-03-14 12:00:00"
        probe = ("import time; a = time.time(); time.sleep(1.1); b = time.time(); "
                 "print(repr(a), repr(b), time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(b)))")
        out = subprocess.run(frozen(now) + [sys.executable, "-c", probe], env=environment(),
                             stdout=subprocess.PIPE, check=True).stdout.decode().split()
        epoch = float(harness.epoch_of(now))
        if float(out[0]) != epoch or float(out[1]) != epoch or " ".join(out[2:]) != now:
            raise SystemExit(f"the clock is not frozen at {now}: {out}")
        self._clock_checked = True

    def run_all(self, cases) -> List[Tuple[bytes, int]]:
        if not self._clock_checked:
            self.check_clock()
        results = []
        self.stderr = []
        for scenario, directory in cases:
            command = frozen(scenario.now) + [self.exe] + list(scenario.args)
            if scenario.unprivileged and os.geteuid() == 0:
                command = DROP_OVERRIDE + command
            done = subprocess.run(command, cwd=directory, env=environment(),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=60)
            results.append((done.stdout, done.returncode))
            self.stderr.append(done.stderr)
        return results


def make_target(exe: str, options: Optional[dict] = None) -> PosixTarget:
    return PosixTarget(exe)
