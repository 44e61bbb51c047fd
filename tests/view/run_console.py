#!/usr/bin/env python3
"""kr_tints and kr_view on a real pseudo-terminal, in each locale a user may
have: LANG unset, C.UTF-8, and ja_JP in EUC-JP and in Shift-JIS (made with
localedef for the run). On the terminal the texts are in the locale's
codeset (UTF-8 for a plain ASCII one), a data name's escapes are shown as
"?" and its bytes that are no Shift-JIS character as U+FFFD (where the
codeset has none, "?"); the program's own escape (the banner's clear
screen) stays. Through a pipe the bytes are Shift-JIS as they were."""

import argparse
import dataclasses
import os
import shutil
import subprocess
import sys
import tempfile
import tty
from typing import Dict, List, Optional, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from missing_tools import tools_required  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")

# A data name of the fixed 23 bytes that sets the window title, clears the
# screen and turns the text red, and one with bytes that are no character.
HOSTILE = b"\x1b]0;PWNED\x07\x1b[2J\x1b[31mEVIL"
HOSTILE_SHOWN = "?]0;PWNED??[2J?[31mEVIL"
INVALID = b"bad \xff\x82 name" + b" " * 12
DATA_NAME_LABEL = "ﾃﾞｰﾀ名 = "
NO_DATA_FILE = "KR_DATA.DAT が見つかりません。\n"


@dataclasses.dataclass
class Locale:
    name: str
    env: Dict[str, str]
    codec: str
    replacement: str  # what a byte that is no character becomes


def make_locales(work: str) -> Tuple[List[Locale], List[str]]:
    """The locales to run in, and the reasons some could not be made."""
    locales = [Locale("LANG unset", {}, "utf-8", "\ufffd"),
               Locale("C.UTF-8", {"LANG": "C.UTF-8"}, "utf-8", "\ufffd")]
    skipped = []
    path = os.path.join(work, "locales")
    os.mkdir(path)
    for name, charmap, codec in (("ja_JP.eucJP", "EUC-JP", "euc_jp"),
                                 ("ja_JP.sjis", "SHIFT_JIS", "cp932")):
        done = subprocess.run(["localedef", "--no-warnings=ascii", "-i", "ja_JP", "-f", charmap,
                               os.path.join(path, name)],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if done.returncode not in (0, 1) or not os.path.isdir(os.path.join(path, name)):
            skipped.append(f"{name}: localedef failed: {done.stdout.decode(errors='replace')}")
            continue
        locales.append(Locale(name, {"LOCPATH": path, "LANG": name}, codec, "?"))
    return locales, skipped


def collection_with_name(data_name: bytes) -> bytes:
    """A one-record collection file whose data name is `data_name`."""
    with open(os.path.join(FIXTURES, "no_color_file", "ONLY.COL"), "rb") as f:
        lines = f.read().split(b"\r\n")
    assert len(data_name) == len(lines[2]), "a record keeps its size"
    lines[2] = data_name
    return b"\r\n".join(lines)


def run(command: List[str], cwd: str, env: Dict[str, str],
        stderr_on_terminal: bool) -> Tuple[int, bytes, bytes, bytes]:
    """Runs `command` with standard output on a pseudo-terminal (raw, so that
    line feeds arrive as written); returns its status, what the terminal got,
    standard error when it went to a pipe, and the same run's standard
    output through a pipe."""
    environment = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            environment[name] = os.environ[name]
    environment.update(env)
    master, slave = os.openpty()
    tty.setraw(slave)
    process = subprocess.Popen(command, cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                               stdout=slave,
                               stderr=slave if stderr_on_terminal else subprocess.PIPE)
    os.close(slave)
    shown = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # EIO once the last writer is gone
            break
        if not chunk:
            break
        shown += chunk
    os.close(master)
    errors = process.stderr.read() if process.stderr else b""
    status = process.wait(timeout=120)
    piped = subprocess.run(command, cwd=cwd, env=environment, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120).stdout
    return status, shown, errors, piped


def check_kr_tints(exe: str, work: str, locale: Locale) -> List[str]:
    failures = []
    for name, data_name, shown_name in (
            ("EVIL.COL", HOSTILE, HOSTILE_SHOWN),
            ("INVALID.COL", INVALID,
             f"bad {locale.replacement}{locale.replacement} name" + " " * 12)):
        directory = os.path.join(work, "colors_" + name.split(".")[0])
        os.makedirs(directory, exist_ok=True)
        with open(os.path.join(directory, name), "wb") as f:
            f.write(collection_with_name(data_name))
        status, shown, _, piped = run([exe, "/RS", directory], work, locale.env, False)
        line = ("    " + DATA_NAME_LABEL + shown_name + "\n").encode(locale.codec)
        if status != 0:
            failures.append(f"kr_tints /RS {name}: status {status}")
        if line not in shown:
            failures.append(f"kr_tints /RS {name}: {line!r} not on the terminal: {shown!r}")
        if b"\x1b" in shown or b"\x07" in shown:
            failures.append(f"kr_tints /RS {name}: an escape reached the terminal: {shown!r}")
        raw = b"    " + DATA_NAME_LABEL.encode("cp932") + data_name + b"\n"
        if raw not in piped:
            failures.append(f"kr_tints /RS {name}: through a pipe {raw!r} not in {piped!r}")
    status, shown, _, piped = run([exe], work, locale.env, False)
    banner = "\x1b[2J            KR_TINTS.EXE Ver4.0".encode(locale.codec)
    if not shown.startswith(banner):
        failures.append(f"kr_tints: the banner does not clear the screen: {shown[:60]!r}")
    if not piped.startswith(b"\x1b[2J"):
        failures.append(f"kr_tints: the banner through a pipe: {piped[:60]!r}")
    return failures


def check_kr_view(exe: str, work: str, locale: Locale) -> List[str]:
    failures = []
    tree = os.path.join(work, "view")
    if not os.path.isdir(tree):
        shutil.copytree(os.path.join(FIXTURES, "shift_jis"), os.path.join(tree, "shift_jis"))
        os.makedirs(os.path.join(tree, "nothing"))
    env = dict(locale.env, COLORTERM="truecolor")
    status, shown, _, _ = run([exe, "shift_jis"], tree, env, False)
    for text in ("夏の海 ｶﾗｰ", "from 神の思し召し"):
        if text.encode(locale.codec) not in shown:
            failures.append(f"kr_view: {text!r} not on the terminal in {locale.codec}")
    if b"\x1b[48;2;" not in shown:
        failures.append("kr_view: no 24-bit colors on the terminal")
    # TERM=dumb, like NO_COLOR, has no escapes.
    status, shown, _, _ = run([exe, "shift_jis"], tree, dict(env, TERM="dumb"), False)
    if b"\x1b" in shown or "夏の海 ｶﾗｰ".encode(locale.codec) not in shown:
        failures.append(f"kr_view with TERM=dumb: {shown[:200]!r}")
    # A name's escapes are "?" in a message, wherever it goes; the message
    # of kr_tints' texts is in the terminal's codeset.
    hostile = "no\x1b]0;PWNED\x07where"
    expected = b"kr_view: no?]0;PWNED?where: No such file or directory\n"
    for on_terminal in (True, False):
        status, shown, errors, _ = run([exe, "--json", hostile], tree, env, on_terminal)
        got = shown if on_terminal else errors
        if expected not in got:
            where = "terminal" if on_terminal else "pipe"
            failures.append(f"kr_view message on a {where}: {got!r}")
    status, shown, _, _ = run([exe], os.path.join(tree, "nothing"), env, True)
    if NO_DATA_FILE.encode(locale.codec) not in shown or status != 1:
        failures.append(f"kr_view without KR_DATA.DAT on the terminal: {status} {shown!r}")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--kr-tints", required=True)
    parser.add_argument("--kr-view", required=True)
    args = parser.parse_args()
    passed = failed = 0
    with tempfile.TemporaryDirectory(prefix="kr_console_") as work:
        locales, skipped = make_locales(work)
        for reason in skipped:
            # localedef and the ja_JP source come with the test tools.
            if tools_required():
                failed += 1
                print(f"FAIL {reason}")
            else:
                print(f"SKIP {reason}")
        for locale in locales:
            for program, check, exe in (("kr_tints", check_kr_tints, args.kr_tints),
                                        ("kr_view", check_kr_view, args.kr_view)):
                row = os.path.join(work, locale.name.replace(" ", "_"))
                os.makedirs(row, exist_ok=True)
                failures = check(os.path.abspath(exe), row, locale)
                if failures:
                    failed += 1
                    print(f"FAIL {program} in {locale.name}")
                    for failure in failures:
                        print("  " + failure)
                else:
                    passed += 1
                    print(f"ok   {program} in {locale.name}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
