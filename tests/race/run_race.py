#!/usr/bin/env python3
"""kr_tints run by the superuser beside a hostile user of the same color
directory.

The test makes a second user (useradd) and removes her again (userdel).

Neighbours: root runs in a color directory that she owns. Her link
KR_COLOR.DAT to a file of root's must not be written (error 6, the file
unchanged); her link SECRET.COL to a root-only file must not be read (error
5); root's own links and her link to her own file are followed. In a chain
of links every link is judged: root's own link to her link to a file of
root's is neither written nor read. A second hard link of a file of root's
in her directory is neither read (a collection file), appended to (a
pending file) nor replaced (KR_COLOR.DAT, here a set-user-ID program); a
second name of root's file at the hold's name does not make that file hers.
A file that root's filing makes in her directory is hers, and her own next
filing goes on with it. While she holds a lock on the directory, which she
may only read, a filing by root still goes ahead at once. (Her hard links to
root's files are made by the test as root: the kernel's
fs.protected_hardlinks, where it is on, would stop her making them, and the
program must not rely on it.)

Races: in a sticky world-writable color directory (her own one for the
hard link) she swaps two names over and over with
renameat2(RENAME_EXCHANGE), while root runs the program again and again:
  /GS        KR_COLOR.DAT, her regular file, against her link to a file of
             root's outside the directory: that file must never change;
  /GS chain  the same behind root's own link KR_COLOR.DAT -> CURRENT.DAT;
  /RS        SECRET.COL, her collection file, against her link to a
             root-only 0600 file: none of its text may ever reach
             KR_COLOR.DAT;
  /RS hard   the same against a second hard link of that file;
and with her link planted at the hold's name before every round, three
root filings run at once:
  /FS hold   every round files three records and every run succeeds.
Each race runs with the kernel's fs.protected_symlinks at 0 and at 1 where
the test may set it (the value is put back afterwards), within about 150
seconds or 7,500 runs in all (750 runs a race). A "win" is a run after which the file outside
changed, or KR_COLOR.DAT holds the outside text; for /FS hold, a round in
which a run failed or a record was lost.

Usage: run_race.py --exe build/kr_tints --swapper build/tests/race/kr_race_swapper
                   [--seconds 150] [--runs 7500]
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


HOLD = "~~~~~~~~.$$$"
RECORD = 227  # bytes of a filed record; a collection file's header is 28


def filed_records(color: str) -> int:
    """The records filed in the pending and collection files GD*."""
    total = 0
    for name in os.listdir(color):
        if name.startswith("GD") and name[-4:] in (".DAT", ".COL"):
            total += (os.path.getsize(os.path.join(color, name)) - 28) // RECORD
    return total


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

    # Root's own link to her link to a file of root's: neither written nor
    # read (every link of a chain is judged).
    base, color = fresh()
    victim = os.path.join(base, "VICTIM.TXT")
    write(victim, OUTSIDE)
    os.symlink("CURRENT.DAT", os.path.join(color, "KR_COLOR.DAT"))
    os.symlink(victim, os.path.join(color, "CURRENT.DAT"))
    user.owns(os.path.join(color, "CURRENT.DAT"))
    expect("root's link to her link to root's file as KR_COLOR.DAT, /GS",
           run(exe, base, "/GS", "COLOR"), 1, message(6))
    if read(victim) != OUTSIDE:
        problems.append("root's link to her link to root's file: root's file was written")
    base, color = fresh()
    hidden = os.path.join(base, "ROOTONLY")
    os.mkdir(hidden, 0o700)
    write(os.path.join(hidden, "SECRET.TXT"), ROOT_SECRET, 0o600)
    os.symlink("CURRENT.LNK", os.path.join(color, "FAV.COL"))
    os.symlink(os.path.join(hidden, "SECRET.TXT"), os.path.join(color, "CURRENT.LNK"))
    user.owns(os.path.join(color, "CURRENT.LNK"))
    expect("root's link to her link to root's secret as FAV.COL, /RS",
           run(exe, base, "/RS", "COLOR"), 1, message(5, "FAV.COL"))
    if os.path.exists(os.path.join(color, "KR_COLOR.DAT")):
        problems.append("root's link to her link to root's secret: a KR_COLOR.DAT was written")

    # Second hard links of root's files in her directory.
    base, color = fresh()
    hidden = os.path.join(base, "ROOTONLY")
    os.mkdir(hidden, 0o700)
    secret = os.path.join(hidden, "SECRET.TXT")
    write(secret, ROOT_SECRET, 0o600)
    os.link(secret, os.path.join(color, "S.COL"))
    expect("a hard link of root's secret as S.COL, /RS", run(exe, base, "/RS", "COLOR"), 1,
           message(5, "S.COL"))
    if os.path.exists(os.path.join(color, "KR_COLOR.DAT")):
        problems.append("a hard link of root's secret: a KR_COLOR.DAT was written")
    base, color = fresh()
    program = os.path.join(base, "PROGRAM")
    write(program, b"#!/bin/sh\n", 0o4755)
    os.link(program, os.path.join(color, "KR_COLOR.DAT"))
    expect("a hard link of root's set-user-ID program as KR_COLOR.DAT, /GS",
           run(exe, base, "/GS", "COLOR"), 1, message(6))
    made = [name for name in os.listdir(color)
            if os.lstat(os.path.join(color, name)).st_mode & 0o7000 and
            not os.path.samefile(os.path.join(color, name), program)]
    if read(program) != b"#!/bin/sh\n" or made:
        problems.append(f"a hard link of root's program: changed, or set-ID files {made}")
    base, color = fresh()
    write(os.path.join(color, "KR_COLOR.DAT"), DIVINE)
    user.owns(os.path.join(color, "KR_COLOR.DAT"))
    today = time.gmtime()
    rooted = os.path.join(base, "ROOT.DAT")
    write(rooted, SUMMER[:28 + RECORD])
    os.link(rooted, os.path.join(color, f"GD{today.tm_mon:02d}{today.tm_mday:02d}_0.DAT"))
    done = run(exe, base, "/FS", "COLOR")
    expect("a hard link of root's file as the pending file, /FS", done, 1, None)
    if read(rooted) != SUMMER[:28 + RECORD]:
        problems.append("a hard link of root's file as the pending file: a record was appended")
    base, color = fresh()
    write(os.path.join(color, "KR_COLOR.DAT"), DIVINE)
    user.owns(os.path.join(color, "KR_COLOR.DAT"))
    hidden = os.path.join(base, "ROOTONLY")
    os.mkdir(hidden, 0o700)
    secret = os.path.join(hidden, "SECRET.TXT")
    write(secret, ROOT_SECRET, 0o600)
    os.link(secret, os.path.join(color, HOLD))
    expect("a hard link of root's secret at the hold's name, /FS", run(exe, base, "/FS", "COLOR"),
           0, None)
    held = os.stat(secret)
    if (held.st_uid, held.st_gid, held.st_mode & 0o7777) != (0, 0, 0o600) or \
            read(secret) != ROOT_SECRET:
        problems.append("a hard link of root's secret at the hold's name: the secret changed")

    # Root's filing in her directory makes files of hers; her own filing
    # then goes on with them.
    base, color = fresh()
    write(os.path.join(color, "KR_COLOR.DAT"), DIVINE)
    user.owns(os.path.join(color, "KR_COLOR.DAT"))
    expect("root's filing in her directory", run(exe, base, "/FS", "COLOR"), 0, None)
    for name in os.listdir(color):
        info = os.lstat(os.path.join(color, name))
        if (info.st_uid, info.st_gid) != (user.uid, user.gid):
            problems.append(f"root's filing in her directory: {name} is not hers")
    os.chmod(base, 0o755)
    done = subprocess.run([exe, "/FS", "COLOR"], cwd=base, preexec_fn=user.become,
                          env={"PATH": "/usr/bin:/bin", "LC_ALL": "C", "TZ": "UTC"},
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=60)
    expect("her filing after root's", (done.returncode, done.stdout), 0, None)
    if filed_records(color) != 2:
        problems.append(f"her filing after root's: {filed_records(color)} records filed, not 2")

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

def race(exe: str, swapper: str, user: User, work: str, kind: str, seconds: float, runs: int
         ) -> Tuple[int, float, int]:
    """One race of `kind` (/GS, /GS chain, /RS, /RS hard); its runs,
    seconds and wins."""
    base = tempfile.mkdtemp(dir=work)
    os.chmod(base, 0o755)
    color = os.path.join(base, "COLOR")
    os.mkdir(color)
    os.chmod(color, 0o1777)
    mode = kind.split()[0]
    hard = kind == "/RS hard"
    if mode == "/GS":
        outside = os.path.join(base, "OUTSIDE.TXT")
        write(outside, OUTSIDE)
        mine, swapped = "KR_COLOR.DAT", "SWAP.LNK"
        if kind == "/GS chain":
            # Root's own link, to the name she swaps.
            mine = "CURRENT.DAT"
            os.symlink(mine, os.path.join(color, "KR_COLOR.DAT"))
        write(os.path.join(color, mine), DIVINE, 0o666)
    else:
        outside = os.path.join(base, "SECRET.TXT")
        write(outside, ROOT_SECRET, 0o600)
        mine, swapped = "SECRET.COL", "SWAP.LNK"
        write(os.path.join(color, mine), SUMMER, 0o644)
    names = [os.path.join(color, name) for name in (mine, swapped)]

    def plant() -> None:
        if hard:
            os.link(outside, names[1])
        else:
            os.symlink(outside, names[1])
            user.owns(names[1])

    def planted(name: str) -> bool:
        return os.lstat(name).st_nlink > 1 if hard else os.path.islink(name)

    plant()
    user.owns(names[0])
    if hard:
        # Her own directory: she may move root's second name in it.
        os.chmod(color, 0o755)
        user.owns(color)
    before = read(outside)
    # Her processes that swap the names.
    swapping = [user.start([swapper, *names]) for _ in range(SWAPPERS)]
    count = wins = 0
    started = time.monotonic()
    try:
        while count < runs and time.monotonic() - started < seconds:
            if not any(planted(name) for name in names):
                # A run replaced the name while it was her link: she plants
                # it again.
                os.remove(names[1])
                plant()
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


def hold_race(exe: str, user: User, work: str, seconds: float, runs: int
              ) -> Tuple[int, float, int]:
    """Rounds of three root filings at once, each round after she planted
    her link at the hold's name; its runs, seconds and wins (rounds in which
    a run failed or a record was lost)."""
    base = tempfile.mkdtemp(dir=work)
    os.chmod(base, 0o755)
    color = os.path.join(base, "COLOR")
    os.mkdir(color)
    user.owns(color)
    victim = os.path.join(base, "VICTIM.TXT")
    write(victim, OUTSIDE)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LC_ALL": "C", "TZ": "UTC"}
    count = wins = 0
    started = time.monotonic()
    while count < runs and time.monotonic() - started < seconds:
        for name in os.listdir(color):
            os.remove(os.path.join(color, name))
        write(os.path.join(color, "KR_COLOR.DAT"), DIVINE)
        hold = os.path.join(color, HOLD)
        os.symlink(victim, hold)
        user.owns(hold)
        filings = [subprocess.Popen([exe, "/FS", "COLOR"], cwd=base, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL) for _ in range(3)]
        failed = sum(filing.wait(timeout=60) != 0 for filing in filings)
        count += len(filings)
        wins += failed > 0 or filed_records(color) != 3 or read(victim) != OUTSIDE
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
    parser.add_argument("--seconds", type=float, default=150)
    parser.add_argument("--runs", type=int, default=7500)
    options = parser.parse_args()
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
    exe = os.path.join(work, "kr_tints")
    shutil.copy(options.exe, exe)
    os.chmod(exe, 0o755)
    found, settings = sysctl_settings()
    failures = 0
    try:
        for problem in neighbour_cases(exe, user, work):
            print(f"FAIL {problem}")
            failures += 1
        if failures == 0:
            print("ok   neighbours: her links to root's files refused at every link of a chain, "
                  "root's links and hers to her own followed, second hard links of root's files "
                  "refused, root's new files in her directory hers, her lock held up no filing")
        kinds = ("/GS", "/GS chain", "/RS", "/RS hard", "/FS hold")
        races = [(kind, setting) for setting in settings for kind in kinds]
        for kind, setting in races:
            set_sysctl(setting)
            share = (options.seconds / len(races), options.runs // len(races))
            if kind == "/FS hold":
                runs, seconds, wins = hold_race(exe, user, work, *share)
            else:
                runs, seconds, wins = race(exe, swapper, user, work, kind, *share)
            what = f"race {kind}, fs.protected_symlinks={setting if setting else found}"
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
