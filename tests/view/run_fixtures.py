#!/usr/bin/env python3
"""kr_view over a table of fixture trees: each row runs the program once in
a fresh copy of tests/view/fixtures and compares its standard output (the
JSON document, or the listing as a pipe receives it) byte for byte with the
expected file, its standard error and its exit status; every JSON document
is also checked against the schema's names and shapes."""

import argparse
import dataclasses
import difflib
import json
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
from typing import Dict, List, Optional, Tuple

import view_json

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
EXPECTED = os.path.join(HERE, "expected")

# Dropping these from the bounding set takes away the superuser's right to
# read files and directories whatever their permission bits.
DROP_OVERRIDE = ["setpriv", "--bounding-set=-dac_override,-dac_read_search"]
NOBODY = 65534


def message(code: int) -> bytes:
    """kr_tints' message for an error code, as its console texts hold it
    (Shift-JIS: standard error here is no terminal)."""
    texts = {2: "KR_DATA.DAT が見つかりません。\n",
             9: "KR_DATA.DAT に正しい KR_HUE の行がありません。\n"}
    return texts[code].encode("cp932")


USAGE = b"usage: kr_view [--html FILE] [--json] [--readable R[:K]] [PATH ...]\n"


def only_col(data_name: bytes) -> bytes:
    """no_color_file/ONLY.COL (one record) with another data name of the
    same length."""
    with open(os.path.join(FIXTURES, "no_color_file", "ONLY.COL"), "rb") as f:
        lines = f.read().split(b"\r\n")
    assert len(lines[2]) == len(data_name), "the record keeps its size"
    lines[2] = data_name
    return b"\r\n".join(lines)


def project_version() -> str:
    with open(os.path.join(HERE, "..", "..", "CMakeLists.txt")) as f:
        return re.search(r"project\(kr_tints VERSION ([0-9.]+)", f.read()).group(1)


NOT_WRITTEN_OVER = b": is one of the files shown; the page is not written\n"


@dataclasses.dataclass
class Row:
    name: str
    args: List[str]
    # The file in expected/ that standard output must equal; None: empty.
    stdout: Optional[str] = None
    stderr: bytes = b""
    status: int = 0
    cwd: str = "."
    # Permission bits set after the copy, and links made in it: path ->
    # (target, owner or None for the user running the test).
    modes: Dict[str, int] = dataclasses.field(default_factory=dict)
    links: Dict[str, Tuple[str, Optional[int]]] = dataclasses.field(default_factory=dict)
    unprivileged: bool = False  # permission bits bind the run, even as root
    # Files written and fixture directories copied after the copy.
    files: Dict[str, bytes] = dataclasses.field(default_factory=dict)
    copies: Dict[str, str] = dataclasses.field(default_factory=dict)
    # Files whose bytes the run must leave as they were; the page the run
    # writes (the only new file it may leave); the largest file it may write.
    unchanged: List[str] = dataclasses.field(default_factory=list)
    page: Optional[str] = None
    file_size_limit: Optional[int] = None


ROWS = [
    # Both layouts, case-blind names in directory order, pending files
    # after the .COL files, names that are not 8.3 passed over.
    Row("layouts", ["--json", "layouts"], "layouts.json"),
    Row("layouts listing", ["layouts"], "layouts.txt"),
    Row("no color file", ["--json", "no_color_file"], "no_color_file.json"),
    # One kind of damage per record; a long line moves the rest of its file.
    Row("damaged records", ["--json", "damaged"], "damaged.json"),
    Row("damaged listing", ["damaged"], "damaged.txt"),
    Row("records past the end", ["--json", "short_files"], "short_files.json"),
    # Whole records past the count a draw takes from the size: bare line
    # feeds, short data names.
    Row("records never drawn", ["--json", "lost_records"], "lost_records.json"),
    Row("records never drawn listing", ["lost_records"], "lost_records.txt"),
    Row("damaged color file", ["--json", "color_files"], "color_files.json"),
    Row("empty color file", ["--json", "color_files/EMPTY.DAT"], "empty_color_file.json"),
    Row("color file of another name", ["--json", "color_files/BACKUP.DAT"], "backup_color_file.json"),
    Row("shift-jis names", ["--json", "shift_jis"], "shift_jis.json"),
    Row("shift-jis listing", ["shift_jis"], "shift_jis.txt"),
    Row("files given", ["--json", "layouts/old.col", "layouts/gd0103_1.dat",
                        "no_color_file/GD1231_0.DAT", "layouts/CURRENT.COL"], "files_given.json"),
    # Without PATH, the color directory of KR_DATA.DAT, with kr_tints' errors.
    Row("KR_DATA.DAT", ["--json"], "kr_data.json", cwd="kr_data"),
    Row("KR_DATA.DAT listing", [], "kr_data.txt", cwd="kr_data"),
    Row("no KR_DATA.DAT", ["--json"], None, message(2), 1, cwd="no_data_file"),
    Row("no KR_HUE line", [], None, message(9), 1, cwd="no_key"),
    Row("KR_HUE names no directory", ["--json"], "nothing.json",
        b"kr_view: NOWHERE/: No such file or directory\n", 1, cwd="lost_directory"),
    # What cannot be read is named after the rest is listed.
    Row("unreadable paths", ["--json", "NOWHERE", "no_color_file", "layouts/NOTES.TXT/X.COL"],
        "no_color_file.json",
        b"kr_view: NOWHERE: No such file or directory\n"
        b"kr_view: layouts/NOTES.TXT/X.COL: Not a directory\n", 1),
    Row("unreadable paths listing", ["no_color_file", "nowhere"], "two_sources.txt",
        b"kr_view: nowhere: No such file or directory\n", 1),
    Row("two color files", ["--json", "shift_jis", "layouts"], "shift_jis_and_layouts.json",
        b"kr_view: layouts/KR_COLOR.DAT: left out of the JSON document, which holds one color file\n"),
    Row("unreadable directory", ["--json", "layouts", "no_color_file"], "no_color_file.json",
        b"kr_view: layouts: the directory cannot be read\n", 1,
        modes={"layouts": 0o000}, unprivileged=True),
    Row("unlistable directory", ["--json", "layouts"], "layouts_color_file.json",
        b"kr_view: layouts: the directory cannot be read\n", 1,
        modes={"layouts": 0o111}, unprivileged=True),
    Row("unreadable collection file", ["--json", "layouts"], "layouts_without_current.json",
        b"kr_view: layouts/CURRENT.COL: cannot be opened\n", 1,
        modes={"layouts/CURRENT.COL": 0o000}, unprivileged=True),
    # The protected-link rule: a link owned by someone else is not followed.
    Row("links", ["--json", "layouts"], "layouts_with_link.json",
        b"kr_view: layouts/THEIRS.COL: cannot be opened\n", 1,
        links={"layouts/MINE.COL": ("CURRENT.COL", None),
               "layouts/THEIRS.COL": ("CURRENT.COL", NOBODY)}),
    Row("unknown option", ["--bogus", "layouts"], None,
        b"kr_view: --bogus: not an option here\n" + USAGE, 1),
    Row("--html without its file", ["layouts", "--html"], None,
        b"kr_view: --html: FILE is missing\n" + USAGE, 1),
    Row("--help", ["--help", "layouts"], "help.txt"),
    Row("--help after --", ["--", "--help"], None,
        b"kr_view: --help: No such file or directory\n", 1),
    # PATHs are host paths as they are: a backslash is part of a name.
    Row("backslash in a directory name", ["--json", "bs/we\\ird"], "no_color_file.json",
        copies={"bs/we\\ird": "no_color_file"}),
    Row("backslash in a directory of a file", ["--json", "bs/we\\ird/only.col"], "only_col.json",
        copies={"bs/we\\ird": "no_color_file"}),
    Row("backslash in a file name", ["--json", "we\\ird.COL"], "nothing.json",
        b"kr_view: we\\ird.COL: cannot be opened: its name holds a backslash\n", 1,
        files={"we\\ird.COL": only_col(b"G_Color 12/31 23:59:59 ")}),
    # Names and paths in messages show their control characters as "?".
    Row("escapes in a PATH", ["--json", "no\x1b[2J\x1b]0;X\x07where\x9b"], "nothing.json",
        b"kr_view: no?[2J?]0;X?where?: No such file or directory\n", 1),
    Row("escapes in KR_HUE", ["--json"], "nothing.json",
        b"kr_view: NO?]0;X?WHERE/: No such file or directory\n", 1, cwd="hostile",
        files={"hostile/KR_DATA.DAT": b"KR_HUE=    NO\x1b]0;X\x07WHERE\r\n"}),
    Row("NUL in a data name", ["--json", "nul"], "nul.json",
        files={"nul/NUL.COL": only_col(b"G_Color\x0012/31 23:59:59 ")}),
    # The page never replaces a file it shows; it is put in place whole.
    Row("--html over a file shown", ["--html", "layouts/CURRENT.COL", "layouts"], None,
        b"kr_view: layouts/CURRENT.COL" + NOT_WRITTEN_OVER, 1, unchanged=["layouts/CURRENT.COL"]),
    Row("--html over a file given", ["--html", "no_color_file/ONLY.COL", "no_color_file/only.col"],
        None, b"kr_view: no_color_file/ONLY.COL" + NOT_WRITTEN_OVER, 1,
        unchanged=["no_color_file/ONLY.COL"]),
    Row("--html through a link to a file shown", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html" + NOT_WRITTEN_OVER, 1,
        links={"page.html": ("layouts/OLD.COL", None)}, unchanged=["layouts/OLD.COL"]),
    Row("--html on a full disk", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html: the page could not be written: File too large\n", 1,
        files={"page.html": b"the old page\n"}, unchanged=["page.html"], file_size_limit=4096),
    Row("--html replaces the old page", ["--html", "page.html", "layouts"], None,
        files={"page.html": b"the old page\n"}, page="page.html"),
    # --readable R[:K]: only the records with K pairs at R, and the pairs
    # counted at R; the color file is shown as it is.
    Row("readable records", ["--json", "--readable", "1.5:6", "layouts"], "layouts_readable.json"),
    Row("readable records listing", ["--readable", "2:5", "layouts"], "layouts_readable.txt"),
    Row("readable, none at 21:8", ["--json", "--readable", "21", "no_color_file"],
        "no_color_file_none_readable.json"),
    Row("--readable without K in range", ["--readable", "3:9", "layouts"], None,
        b"kr_view: --readable: 3:9: not R or R:K (R 1 to 21, K 1 to 8)\n" + USAGE, 1),
    Row("--readable below 1", ["--readable", "0.5", "layouts"], None,
        b"kr_view: --readable: 0.5: not R or R:K (R 1 to 21, K 1 to 8)\n" + USAGE, 1),
    Row("--json twice", ["--json", "--json"], None,
        b"kr_view: --json: not an option here\n" + USAGE, 1),
]


def prepare(row: Row, work: str) -> Optional[str]:
    """Copies the fixtures and applies the row's modes and links; the
    reason the row cannot run here, or None."""
    tree = os.path.join(work, "tree")
    shutil.copytree(FIXTURES, tree, symlinks=True)
    for path, fixture in row.copies.items():
        shutil.copytree(os.path.join(FIXTURES, fixture), os.path.join(tree, path))
    for path, data in row.files.items():
        os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
        with open(os.path.join(tree, path), "wb") as f:
            f.write(data)
    for path, (target, owner) in row.links.items():
        link = os.path.join(tree, path)
        os.symlink(target, link)
        if owner is not None:
            if os.geteuid() != 0:
                return "a link of another owner can be made by root only"
            os.lchown(link, owner, owner)
    # Deepest paths first, so that a directory is closed after its files.
    for path, mode in sorted(row.modes.items(), key=lambda item: -item[0].count("/")):
        os.chmod(os.path.join(tree, path), mode)
    if row.unprivileged and os.geteuid() == 0 and shutil.which("setpriv") is None:
        return "setpriv is needed to run without the superuser's file rights"
    return None


def tree_files(work: str) -> Dict[str, bytes]:
    """Every file of the tree (links as their targets' names) with its bytes."""
    found = {}
    tree = os.path.join(work, "tree")
    for root, dirs, files in os.walk(tree):
        for name in files:
            path = os.path.join(root, name)
            key = os.path.relpath(path, tree)
            if os.path.islink(path):
                found[key] = b"-> " + os.readlink(path).encode()
            else:
                try:
                    with open(path, "rb") as f:
                        found[key] = f.read()
                except OSError:
                    found[key] = b"(unreadable)"
    return found


def limit_file_size(limit: Optional[int]):
    """For the child: files no larger than `limit`, writes past it failing
    with EFBIG rather than a signal."""
    def limit_in_child():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return limit_in_child if limit is not None else None


def run(exe: str, row: Row, work: str) -> subprocess.CompletedProcess:
    env = {"LC_ALL": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    command = [exe] + row.args
    if row.unprivileged and os.geteuid() == 0:
        command = DROP_OVERRIDE + command
    return subprocess.run(command, cwd=os.path.join(work, "tree", row.cwd), env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120,
                          preexec_fn=limit_file_size(row.file_size_limit))


def restore_modes(work: str) -> None:
    for root, dirs, _ in os.walk(work):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)


def show_difference(expected: bytes, got: bytes) -> str:
    lines = difflib.unified_diff(expected.decode("utf-8", "replace").splitlines(),
                                 got.decode("utf-8", "replace").splitlines(),
                                 "expected", "kr_view", lineterm="", n=1)
    return "\n".join(list(lines)[:40])


def check_files(row: Row, before: Dict[str, bytes], after: Dict[str, bytes]) -> List[str]:
    """What the run did to the tree: the files it must leave alone, and
    nothing new but the page (no temporary file left behind)."""
    failures = []
    for path in row.unchanged:
        if after.get(path) != before.get(path):
            failures.append(f"{path} changed: {after.get(path, b'(gone)')[:60]!r}")
    new = sorted(set(after) - set(before) - {row.page})
    if new:
        failures.append(f"files left behind: {new}")
    if row.page is not None and not after.get(row.page, b"").startswith(b"<!DOCTYPE html>"):
        failures.append(f"{row.page} is no page: {after.get(row.page, b'(missing)')[:60]!r}")
    return failures


def check(row: Row, done: subprocess.CompletedProcess) -> List[str]:
    failures = []
    expected = b""
    if row.stdout is not None:
        with open(os.path.join(EXPECTED, row.stdout), "rb") as f:
            expected = f.read()
    if done.stdout != expected:
        failures.append("standard output differs:\n" + show_difference(expected, done.stdout))
    if done.stderr != row.stderr:
        failures.append(f"standard error {done.stderr!r}, expected {row.stderr!r}")
    if done.returncode != row.status:
        failures.append(f"exit status {done.returncode}, expected {row.status}")
    if "--json" in row.args and done.stdout:
        try:
            failures += view_json.schema_problems(json.loads(done.stdout.decode("utf-8")),
                                                  filtered="--readable" in row.args)
        except (UnicodeDecodeError, ValueError) as error:
            failures.append(f"not a JSON document in UTF-8: {error}")
    return failures


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True, help="the kr_view to test")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    passed = failed = skipped = 0
    for row in ROWS:
        with tempfile.TemporaryDirectory(prefix="kr_view_") as work:
            os.chmod(work, 0o755)
            reason = prepare(row, work)
            if reason is not None:
                print(f"SKIP {row.name}: {reason}")
                skipped += 1
                restore_modes(work)
                continue
            before = tree_files(work)
            done = run(exe, row, work)
            restore_modes(work)
            after = tree_files(work)
        failures = check(row, done) + check_files(row, before, after)
        if failures:
            failed += 1
            print(f"FAIL {row.name}")
            for failure in failures:
                print("  " + failure.replace("\n", "\n  "))
        else:
            passed += 1
            print(f"ok   {row.name}")
    # The version is the project's.
    done = subprocess.run([exe, "--version"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=120)
    expected = f"kr_view {project_version()}\n".encode()
    if (done.returncode, done.stdout, done.stderr) != (0, expected, b""):
        failed += 1
        print(f"FAIL --version: {done.returncode} {done.stdout!r} {done.stderr!r}")
    else:
        passed += 1
        print("ok   --version")
    print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
