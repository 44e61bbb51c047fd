"""Runs kr_tints on this host, one process per case, with the clock frozen.

The clock is frozen with faketime's absolute form without '@': with '@' the
clock only starts at the given time and then runs on, so two readings inside
one run could fall in different seconds.  Before the first case the target
checks that the frozen clock really stands still.
"""

import contextlib
from concurrent.futures import ThreadPoolExecutor
import fcntl
import os
import signal
import subprocess
import sys
from typing import List, Optional, Tuple

from program_model import epoch_of

# Dropping these from the bounding set takes away the superuser's right to
# open files whatever their permission bits.
DROP_OVERRIDE = ["setpriv", "--bounding-set=-dac_override,-dac_read_search"]

# Seconds a run may take.
TIMEOUT = 60


def frozen(now: str) -> List[str]:
    return ["faketime", "-f", now]


# A run that waits for a held directory counts its waits of 10 ms; its clock
# starts at `now` and runs this many times fast, so that faketime shortens
# each wait alike and the 1,000 of them take a tenth of a second.
FAST_CLOCK = 100


def fast(now: str) -> List[str]:
    return ["faketime", "-f", f"@{now} x{FAST_CLOCK}"]


# The file by which a filing holds its color directory.
HOLD_FILE = "~~~~~~~~.$$$"


@contextlib.contextmanager
def held(directory: str):
    """Holds `directory` as a run of the program that stalls while filing
    there would (its hold file, made and locked), until the block ends;
    then lets go as that run would, removing the file."""
    path = os.path.join(directory, HOLD_FILE)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o200)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        yield
    finally:
        os.remove(path)
        os.close(fd)


def environment() -> dict:
    env = {"TZ": "UTC", "LC_ALL": "C", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    # A sanitizer build's settings reach the program under test.
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    return env


def run_bounded(command: List[str], directory: str) -> Tuple[bytes, int, bytes]:
    """Runs one case; a run that does not end within TIMEOUT seconds is
    killed with everything it started and fails its row (status -1) while
    the other rows still run."""
    process = subprocess.Popen(command, cwd=directory, env=environment(),
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        stdout, stderr = process.communicate(timeout=TIMEOUT)
        return stdout, process.returncode, stderr
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        stdout, _ = process.communicate()
        # faketime, killed, leaves its shared clock behind: named by its pid.
        for name in (f"faketime_shm_{process.pid}", f"sem.faketime_sem_{process.pid}"):
            with contextlib.suppress(FileNotFoundError):
                os.unlink(os.path.join("/dev/shm", name))
        return stdout, -1, f"killed after {TIMEOUT} s without ending".encode()


def parallel_runs() -> int:
    """How many runs go at once: KR_E2E_JOBS, else one."""
    return max(1, int(os.environ.get("KR_E2E_JOBS", "1")))


class PosixTarget:
    def __init__(self, exe: str):
        self.exe = os.path.abspath(exe)
        if not os.access(self.exe, os.X_OK):
            raise SystemExit(f"not an executable: {self.exe}")
        self.stderr: List[bytes] = []
        self._clock_checked = False

    def check_clock(self) -> None:
        """A process that reads the clock, waits a little and reads it again
        must see exactly the frozen instant both times (a clock that runs
        shows fractions of a second, and moves on)."""
        now = "2024-03-14 12:00:00"
        probe = ("import time; a = time.time(); time.sleep(0.1); b = time.time(); "
                 "print(repr(a), repr(b), time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(b)))")
        out = subprocess.run(frozen(now) + [sys.executable, "-c", probe], env=environment(),
                             stdout=subprocess.PIPE, check=True).stdout.decode().split()
        epoch = float(epoch_of(now))
        if float(out[0]) != epoch or float(out[1]) != epoch or " ".join(out[2:]) != now:
            raise SystemExit(f"the clock is not frozen at {now}: {out}")
        self._clock_checked = True

    def run_one(self, case) -> Tuple[bytes, int, bytes]:
        scenario, directory = case
        clock = fast if scenario.hold_directory is not None else frozen
        command = clock(scenario.now) + [self.exe] + list(scenario.args)
        if scenario.unprivileged and os.geteuid() == 0:
            command = DROP_OVERRIDE + command
        hold = contextlib.nullcontext()
        if scenario.hold_directory is not None:
            hold = held(os.path.join(directory, *scenario.hold_directory.split("/")))
        with hold:
            return run_bounded(command, directory)

    def run_all(self, cases) -> List[Tuple[bytes, int]]:
        if not self._clock_checked:
            self.check_clock()
        # Each case has a directory of its own: they run side by side, in
        # as many at once as the test declares it uses.
        with ThreadPoolExecutor(max_workers=parallel_runs()) as pool:
            outcomes = list(pool.map(self.run_one, cases))
        self.stderr = [stderr for _, _, stderr in outcomes]
        return [(stdout, status) for stdout, status, _ in outcomes]


def make_target(exe: str, options: Optional[dict] = None) -> PosixTarget:
    return PosixTarget(exe)
