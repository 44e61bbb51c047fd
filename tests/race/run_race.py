#!/usr/bin/env python3
"""kr_tints run by the superuser beside a hostile user of the same color
directory.

The test makes a second user (useradd) and removes her again (userdel).

Neighbours: root runs in a color directory that she owns. Her link
KR_COLOR.DAT to a file of root's must not be written (error 6, the file
unchanged); her link SECRET.COL to a root-only file must not be read (error
5); root's own links and her link to her own file are followed. While she
holds a lock on the directory, which she may only read, a filing by root
still goes ahead at once.

Races: in a sticky world-writable color directory she swaps two names over
and over with renameat2(RENAME_EXCHANGE), while root runs the program again
and again:
  /GS  KR_COLOR.DAT, her regular file, against her link to a file of root's
       outside the directory: that file must never change;
  /RS  SECRET.COL, her collection file, against her link to a root-only
       0600 file: none of its text may ever reach KR_COLOR.DAT.
Each race runs with the kernel's fs.protected_symlinks at 0 and at 1 where
the test may set it (the value is put back afterwards), within about 60
seconds or 3,000 runs in all. A "win" is a run after which the file outside
changed, or KR_COLOR.DAT holds the outside text.

Usage: run_race.py --exe build/kr_tints --swapper build/tests/race/kr_race_swapper
                   [--seconds 60] [--runs 3000]
"""

import argparse
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from typing import Callable, List, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from missing_tools import missing_tool_status  # noqa: E402

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
SYSCTL = "/proc/sys/fs/protected_symlinks"
SWAPPERS = 1

# She holds a lock on the directory, which she may only read, until killed.
LOCKER = r"""
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(3600)
"""


def example(name: str) -> bytes:
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


SUMMER = example("COLOR/SUMMER.COL")
DIVINE = example("COLOR/KR_COLOR.DAT")
ROOT_TEXT = b"ROOT ONLY"
# A collection file's layout with root's text in every data name, so that a
# run that read it would copy that text into KR_COLOR.DAT.
ROOT_SECRET = SUMMER.replace(b"G_Color", ROOT_TEXT[:7])
OUTSIDE = b"root's file outside the color directory\r\n"


class User:
    """A second user, made for the test and removed afterwards."""

    def __init__(self):
        self.name = f"krrace{os.getpid() % 100000}"
        subprocess.run(["useradd", "-M", "-N", "-s", "/usr/sbin/nologin", self.name], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        entry = pwd.getpwnam(self.name)
        self.uid, self.gid = entry.pw_uid, entry.pw_gid

    def remove(self) -> None:
        subprocess.run(["userdel", self.name], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def become(self) -> None:
        os.setgroups([])
        os.setgid(self.gid)
        os.setuid(self.uid)

    def start(self, command: List[str]) -> subprocess.Popen:
        return subprocess.Popen(command, preexec_fn=self.become, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL)

    def start_python(self, code: str, *args: str) -> subprocess.Popen:
        # An interpreter that she may run (not one in root's home).
        python = "/usr/bin/python3" if os.access("/usr/bin/python3", os.X_OK) else sys.executable
        return self.start([python, "-c", code, *args])

    def owns(self, *paths: str) -> None:
        for path in paths:
            os.lchown(path, self.uid, self.gid)


def write(path: str, data: bytes, mode: int = 0o644) -> None:
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def read(path: str) -> bytes:
    with open(path, "rb") as f:
        return f.read()


def run(exe: str, cwd: str, *args: str) -> Tuple[int, bytes]:
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", "TZ": "UTC"}
    done = subprocess.run([exe, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    return done.returncode, done.stdout


def message(code: int, name: str = "") -> bytes:
    texts = {5: f"{name} をオープンできませんでした。\n", 6: "KR_COLOR.DAT をオープンできませんでした。\n"}
    return texts[code].encode("cp932")


# ---- Neighbours ----------------------------------------------------------

def neighbour_cases(exe: str, user: User, work: str) -> List[str]:
    """Root in her directory: which of her links are followed. Returns the
    problems found."""
    problems = []

    def fresh() -> Tuple[str, str]:
        base = tempfile.mkdtemp(dir=work)
        os.chmod(base, 0o755)
        color = os.path.join(base, "COLOR")
        os.mkdir(color)
        user.owns(color)
        return base, color

    def expect(what: str, done: Tuple[int, bytes], status: int, stdout: Optional[bytes]) -> None:
        if done[0] != status or (stdout is not None and done[1] != stdout):
            problems.append(f"{what}: status {done[0]}, output {done[1][:120]!r}")

    # Her link KR_COLOR.DAT to a file of root's in /tmp: refused, unchanged.
    base, color = fresh()
    victim = os.path.join(base, "VICTIM.TXT")
    write(victim, OUTSIDE)
    os.symlink(victim, os.path.join(color, "KR_COLOR.DAT"))
    user.owns(os.path.join(color, "KR_COLOR.DAT"))
    expect("her link to root's file as KR_COLOR.DAT, /GS", run(exe, base, "/GS", "COLOR"), 1,
           message(6))
    if read(victim) != OUTSIDE:
        problems.append("her link to root's file as KR_COLOR.DAT: root's file was written")

    # Her link SECRET.COL to a root-only file: refused, nothing copied.
    base, color = fresh()
    secret = os.path.join(base, "SECRET.TXT")
    write(secret, ROOT_SECRET, 0o600)
    os.symlink(secret, os.path.join(color, "SECRET.COL"))
    user.owns(os.path.join(color, "SECRET.COL"))
    expect("her link to root's secret as SECRET.COL, /RS", run(exe, base, "/RS", "COLOR"), 1,
           message(5, "SECRET.COL"))
    if os.path.exists(os.path.join(color, "KR_COLOR.DAT")):
        problems.append("her link to root's secret: a KR_COLOR.DAT was written")

    # Root's own link, and her link to her own file, are followed.
    for whose in ("root's link to root's file", "her link to her own file"):
        base, color = fresh()
        target = os.path.join(base, "KAIRO.DAT")
        write(target, DIVINE)
        link = os.path.join(color, "KR_COLOR.DAT")
        os.symlink(target, link)
        if whose.startswith("her"):
            user.owns(target, link)
        done = run(exe, base, "/GS", "COLOR")
        expect(f"{whose} as KR_COLOR.DAT, /GS", done, 0, None)
        if not os.path.islink(link) or read(target) == DIVINE:
            problems.append(f"{whose}: the file it leads to was not replaced, or the link went")
        write(os.path.join(color, "SPRING.COL"), SUMMER)
        user.owns(os.path.join(color, "SPRING.COL"))
        expect(f"{whose} as KR_COLOR.DAT, /RS", run(exe, base, "/RS", "COLOR"), 0, None)

    # Her lock on the directory she may only read holds up no filing.
    base = tempfile.mkdtemp(dir=work)
    os.chmod(base, 0o755)
    color = os.path.join(base, "COLOR")
    os.mkdir(color, 0o755)
    write(os.path.join(color, "KR_COLOR.DAT"), DIVINE)
    locker = user.start_python(LOCKER, color)
    try:
        if locker.stdout.readline().strip() != b"held":
            problems.append("her lock on the directory could not be taken")
        started = time.monotonic()
        done = run(exe, base, "/FS", "COLOR")
        took = time.monotonic() - started
        expect("a filing while she locks the directory she may only read", done, 0, None)
        if took > 5:
            problems.append(f"a filing waited {took:.1f} s for her lock")
    finally:
        locker.kill()
        locker.wait()
    return problems


# ---- Races ---------------------------------------------------------------

def race(exe: str, swapper: str, user: User, work: str, mode: str, seconds: float, runs: int
         ) -> Tuple[int, float, int]:
    """One race; its runs, seconds and wins."""
    base = tempfile.mkdtemp(dir=work)
    os.chmod(base, 0o755)
    color = os.path.join(base, "COLOR")
    os.mkdir(color)
    os.chmod(color, 0o1777)
    if mode == "/GS":
        outside = os.path.join(base, "OUTSIDE.TXT")
        write(outside, OUTSIDE)
        mine, swapped = "KR_COLOR.DAT", "SWAP.LNK"
        write(os.path.join(color, mine), DIVINE, 0o666)
    else:
        outside = os.path.join(base, "SECRET.TXT")
        write(outside, ROOT_SECRET, 0o600)
        mine, swapped = "SECRET.COL", "SWAP.LNK"
        write(os.path.join(color, mine), SUMMER, 0o644)
    os.symlink(outside, os.path.join(color, swapped))
    user.owns(os.path.join(color, mine), os.path.join(color, swapped))
    before = read(outside)
    # Her processes that swap the names.
    swapping = [user.start([swapper, os.path.join(color, mine), os.path.join(color, swapped)])
                for _ in range(SWAPPERS)]
    count = wins = 0
    started = time.monotonic()
    names = [os.path.join(color, name) for name in (mine, swapped)]
    try:
        while count < runs and time.monotonic() - started < seconds:
            if not any(os.path.islink(name) for name in names):
                # A run replaced the name while it was her link: she plants
                # it again.
                os.remove(names[1])
                os.symlink(outside, names[1])
                user.owns(names[1])
            run(exe, base, mode, "COLOR")
            count += 1
            if mode == "/GS":
                won = read(outside) != before
                if won:
                    write(outside, before)
            else:
                color_file = os.path.join(color, "KR_COLOR.DAT")
                won = os.path.exists(color_file) and ROOT_TEXT[:7] in read(color_file)
                if won:
                    os.remove(color_file)
            wins += won
    finally:
        for process in swapping:
            process.send_signal(signal.SIGKILL)
            process.wait()
    return count, time.monotonic() - started, wins


def sysctl_settings() -> Tuple[Optional[str], List[Optional[str]]]:
    """The kernel setting as found, and the settings to race under."""
    try:
        with open(SYSCTL) as f:
            found = f.read().strip()
    except OSError:
        return None, [None]
    try:
        with open(SYSCTL, "w") as f:
            f.write(found)
        return found, ["0", "1"]
    except OSError:
        return found, [None]


def set_sysctl(value: Optional[str]) -> None:
    if value is not None:
        with open(SYSCTL, "w") as f:
            f.write(value)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--swapper", required=True, help="her program that swaps two names")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--runs", type=int, default=3000)
    options = parser.parse_args()
    exe = os.path.abspath(options.exe)
    if shutil.which("useradd") is None:
        print("useradd is not installed (Debian package passwd)")
        return missing_tool_status()
    if os.geteuid() != 0:
        print("skipped: needs the superuser")
        return SKIP
    user = User()
    work = tempfile.mkdtemp(prefix="kr_race_")
    os.chmod(work, 0o755)
    # Her program, where she may run it.
    swapper = os.path.join(work, "swapper")
    shutil.copy(options.swapper, swapper)
    os.chmod(swapper, 0o755)
    found, settings = sysctl_settings()
    failures = 0
    try:
        for problem in neighbour_cases(exe, user, work):
            print(f"FAIL {problem}")
            failures += 1
        if failures == 0:
            print("ok   neighbours: her links to root's files refused, root's links and hers "
                  "to her own followed, her lock held up no filing")
        races = [(mode, setting) for setting in settings for mode in ("/GS", "/RS")]
        for mode, setting in races:
            set_sysctl(setting)
            runs, seconds, wins = race(exe, swapper, user, work, mode, options.seconds / len(races),
                                       options.runs // len(races))
            what = f"race {mode}, fs.protected_symlinks={setting if setting else found}"
            print(f"{'FAIL' if wins else 'ok  '} {what}: {runs} runs, {seconds:.1f} s, "
                  f"{wins} wins")
            failures += wins > 0
    finally:
        set_sysctl(found if settings != [None] else None)
        user.remove()
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
