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
import unicodedata
from typing import Dict, List, Optional, Tuple

import view_json

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from missing_tools import tools_required  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures")
EXPECTED = os.path.join(HERE, "expected")

# Dropping these from the bounding set takes away the superuser's right to
# read files and directories whatever their permission bits.
NO_SETPRIV = "setpriv is needed to run without the superuser's file rights"
DROP_OVERRIDE = ["setpriv", "--bounding-set=-dac_override,-dac_read_search"]
NOBODY = 65534
SANITIZED = False  # the program is built with AddressSanitizer


def message(code: int, encoding: str = "utf-8") -> bytes:
    """kr_tints' message for an error code in the text's encoding (the
    locale's, UTF-8 here, whether standard error is a terminal or not)."""
    texts = {2: "KR_DATA.DAT が見つかりません。\n",
             9: "KR_DATA.DAT に正しい KR_HUE の行がありません。\n"}
    return texts[code].encode(encoding)


USAGE = (b"usage: kr_view [--html FILE] [--json] [--readable R[:K]] [--encoding ENCODING]\n"
         b"               [--] [PATH ...]\n")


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
NO_FILE = b": is not a regular file, nor a link kr_view may follow to one; the page is not written\n"
KR_TINTS_NAME = b": is named as a file that kr_tints reads or writes; the page is not written\n"
MiB = 1024 * 1024
GiB = 1024 * MiB


def written(page: str, sets: int) -> bytes:
    return f"kr_view: {page}: the page is written, with {sets} color sets\n".encode()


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
    # The limit of a file's size is met as a shell's ulimit -f sets it: the
    # signal SIGXFSZ left to its default, which ends the process.
    size_signal_default: bool = False
    # Files the run must remove (debris of runs that died); FIFOs and sparse
    # files (path -> size) made after the copy.
    gone: List[str] = dataclasses.field(default_factory=list)
    fifos: List[str] = dataclasses.field(default_factory=list)
    sparse: Dict[str, int] = dataclasses.field(default_factory=dict)
    # More of the environment; what standard output must start with (when
    # `stdout` is None); the columns every line of it must fit.
    env: Dict[str, str] = dataclasses.field(default_factory=dict)
    stdout_starts: Optional[bytes] = None
    fits: Optional[int] = None
    # The address space the run may take (not under AddressSanitizer, which
    # needs far more); whether the row needs that limit to mean anything.
    memory_limit: Optional[int] = None
    needs_memory_limit: bool = False
    timeout: int = 120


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
    # Options as getopt_long reads them: a value after '=', a beginning that
    # names one option, options after PATHs, '--' before a PATH that begins
    # with '-'.
    Row("--html=FILE", ["--html=page.html", "layouts"], None, written("page.html", 9),
        page="page.html"),
    Row("--html=-", ["--html=-", "layouts"], None, stdout_starts=b"<!DOCTYPE html>\n"),
    Row("an option cut short", ["--js", "layouts"], "layouts.json"),
    Row("options cut short after PATHs", ["layouts", "--rea=1.5:6", "--j"], "layouts_readable.json"),
    Row("-- before a PATH that begins with '-'", ["--js", "--", "-dir/only.col"], "only_col.json",
        copies={"-dir": "no_color_file"}),
    Row("a beginning of two options", ["--h", "layouts"], None,
        b"kr_view: --h: ambiguous (--html, --help)\n" + USAGE, 1),
    Row("a value for an option that takes none", ["--json=yes", "layouts"], None,
        b"kr_view: --json=yes: not an option here\n" + USAGE, 1),
    Row("a short option", ["-j", "layouts"], None, b"kr_view: -j: not an option here\n" + USAGE, 1),
    Row("--readable without its value", ["layouts", "--readable"], None,
        b"kr_view: --readable: R[:K] is missing\n" + USAGE, 1),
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
        written("page.html", 9), files={"page.html": b"the old page\n"}, page="page.html"),
    # Only a regular file or nothing may stand at FILE; a link is followed
    # only when its owner is the runner or owns what it leads to.
    Row("--html through another user's link", ["--html", "gallery.html", "layouts"], None,
        b"kr_view: gallery.html" + NO_FILE, 1,
        files={"secret.txt": b"root's own text\n"}, modes={"secret.txt": 0o600},
        links={"gallery.html": ("secret.txt", NOBODY)}, unchanged=["secret.txt", "gallery.html"]),
    Row("--html through a link to a device", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html" + NO_FILE, 1, links={"page.html": ("/dev/null", None)},
        unchanged=["page.html"]),
    Row("--html onto a FIFO", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html" + NO_FILE, 1, fifos=["page.html"], timeout=20),
    Row("--html onto a directory", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html" + NO_FILE, 1, copies={"page.html": "no_color_file"}),
    Row("--html onto a read-only page", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html: is read-only; the page is not written\n", 1,
        files={"page.html": b"the old page\n"}, modes={"page.html": 0o444},
        unchanged=["page.html"]),
    Row("--html through the runner's own link", ["--html", "page.html", "layouts"], None,
        written("page.html", 9), files={"old.html": b"the old page\n"},
        links={"page.html": ("old.html", None)}, unchanged=["page.html"], page="old.html"),
    # Never a name kr_tints reads or writes, nor a PATH given in another
    # letter case.
    Row("--html in another letter case of a file given",
        ["--html", "layouts/current.col", "layouts/current.col"], None,
        b"kr_view: layouts/current.col" + NOT_WRITTEN_OVER, 1, unchanged=["layouts/CURRENT.COL"]),
    Row("--html as a PATH given that is missing", ["--html", "Missing.DAT", "missing.dat"], None,
        b"kr_view: Missing.DAT: is one of the PATHs given; the page is not written\n"
        b"kr_view: missing.dat: No such file or directory\n", 1),
    Row("--html named as a collection file", ["--html", "new.col", "layouts"], None,
        b"kr_view: new.col" + KR_TINTS_NAME, 1),
    Row("--html named as the color file", ["--html", "no_color_file/kr_color.dat", "layouts"],
        None, b"kr_view: no_color_file/kr_color.dat" + KR_TINTS_NAME, 1),
    Row("--html named as a pending file", ["--html", "gd0101_1.dat", "layouts"], None,
        b"kr_view: gd0101_1.dat" + KR_TINTS_NAME, 1),
    Row("--html named as a temporary file", ["--html", "~~~~~~07.$$$", "layouts"], None,
        b"kr_view: ~~~~~~07.$$$" + KR_TINTS_NAME, 1),
    Row("--html named as the hold file", ["--html", "~~~~~~~~.$$$", "layouts"], None,
        b"kr_view: ~~~~~~~~.$$$" + KR_TINTS_NAME, 1),
    Row("--html through a link to a collection file", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html: leads to ONLY.COL, named as a file that kr_tints reads or writes;"
        b" the page is not written\n", 1,
        links={"page.html": ("no_color_file/ONLY.COL", None)}, unchanged=["no_color_file/ONLY.COL"]),
    # Nothing is left of a page cut short: the next run removes what a run
    # that died left, and a limit of the file size fails the write.
    Row("--html removes the debris of a run that died", ["--html", "page.html", "layouts"], None,
        written("page.html", 9), files={"~~~~~~00.$$$": b"<!DOCTYPE html>\n<html"},
        gone=["~~~~~~00.$$$"], page="page.html"),
    Row("--html under ulimit -f", ["--html", "page.html", "layouts"], None,
        b"kr_view: page.html: the page could not be written: File too large\n", 1,
        file_size_limit=1024, size_signal_default=True),
    Row("--html -", ["--html", "-", "layouts"], None, stdout_starts=b"<!DOCTYPE html>\n"),
    Row("--html - and --json", ["--html", "-", "--json", "layouts"], None,
        b"kr_view: --html - and --json both write to standard output\n" + USAGE, 1),
    # The listing's text follows the locale in a pipe too, or --encoding.
    Row("shift-jis listing as shift-jis", ["--encoding", "shift-jis", "shift_jis"],
        "shift_jis_as_shift_jis.txt"),
    Row("no KR_DATA.DAT as shift-jis", ["--encoding", "SHIFT-JIS"], None, message(2, "cp932"), 1,
        cwd="no_data_file"),
    Row("unknown encoding", ["--encoding", "latin-1", "layouts"], None,
        b"kr_view: latin-1: not an encoding kr_view writes\n" + USAGE, 1),
    Row("--encoding without its name", ["layouts", "--encoding"], None,
        b"kr_view: --encoding: ENCODING is missing\n" + USAGE, 1),
    # COLUMNS narrower than the listing's lines: a layout that fits.
    Row("listing in 80 columns", ["damaged"], "damaged_80.txt", env={"COLUMNS": "80"}, fits=80),
    Row("shift-jis listing in 80 columns", ["shift_jis"], "shift_jis_80.txt",
        env={"COLUMNS": "80"}, fits=80),
    # Memory: a file of 2 GiB or more is refused from its size, unread; out
    # of memory is a message and exit 2, with no temporary file left.
    Row("a file of 2 GiB or more", ["--json", "big/HUGE.COL"], "nothing.json",
        b"kr_view: big/HUGE.COL: cannot be opened: 2 GiB or more, too large for a collection"
        b" file\n", 1, sparse={"big/HUGE.COL": 2 * GiB + 1}, memory_limit=256 * MiB),
    Row("out of memory", ["--html", "page.html", "big"], None, b"kr_view: out of memory\n", 2,
        sparse={"big/BIG.COL": 400 * MiB}, memory_limit=256 * MiB, needs_memory_limit=True),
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
    for path in row.fifos:
        os.mkfifo(os.path.join(tree, path))
    for path, size in row.sparse.items():
        os.makedirs(os.path.dirname(os.path.join(tree, path)), exist_ok=True)
        with open(os.path.join(tree, path), "wb") as f:
            f.truncate(size)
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
        return NO_SETPRIV
    if row.needs_memory_limit and SANITIZED:
        return "AddressSanitizer ends the run itself where memory runs out"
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
            elif not os.path.isfile(path):
                found[key] = b"(not a file)"
            elif os.path.getsize(path) > 16 * MiB:
                found[key] = b"(%d bytes)" % os.path.getsize(path)
            else:
                try:
                    with open(path, "rb") as f:
                        found[key] = f.read()
                except OSError:
                    found[key] = b"(unreadable)"
    return found


def limits(row: Row):
    """For the child: files no larger than row.file_size_limit, writes past
    it failing with EFBIG (or, with size_signal_default, SIGXFSZ as the
    program leaves it); the address space of row.memory_limit."""
    def limit_in_child():
        if row.file_size_limit is not None:
            handling = signal.SIG_DFL if row.size_signal_default else signal.SIG_IGN
            signal.signal(signal.SIGXFSZ, handling)
            resource.setrlimit(resource.RLIMIT_FSIZE, (row.file_size_limit, row.file_size_limit))
        if row.memory_limit is not None and not SANITIZED:
            resource.setrlimit(resource.RLIMIT_AS, (row.memory_limit, row.memory_limit))
    return limit_in_child


def run(exe: str, row: Row, work: str) -> subprocess.CompletedProcess:
    env = {"LC_ALL": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    env.update(row.env)
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    command = [exe] + row.args
    if row.unprivileged and os.geteuid() == 0:
        command = DROP_OVERRIDE + command
    try:
        return subprocess.run(command, cwd=os.path.join(work, "tree", row.cwd), env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=row.timeout,
                              preexec_fn=limits(row))
    except subprocess.TimeoutExpired as expired:
        return subprocess.CompletedProcess(command, "hung", expired.stdout or b"",
                                           expired.stderr or b"")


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
    for path in row.gone:
        if path in after:
            failures.append(f"{path} is still there")
    if row.page is not None and not after.get(row.page, b"").startswith(b"<!DOCTYPE html>"):
        failures.append(f"{row.page} is no page: {after.get(row.page, b'(missing)')[:60]!r}")
    return failures


def check(row: Row, done: subprocess.CompletedProcess) -> List[str]:
    failures = []
    expected = b""
    if row.stdout is not None:
        with open(os.path.join(EXPECTED, row.stdout), "rb") as f:
            expected = f.read()
    if row.stdout_starts is not None:
        if not done.stdout.startswith(row.stdout_starts):
            failures.append(f"standard output starts {done.stdout[:60]!r}")
    elif done.stdout != expected:
        failures.append("standard output differs:\n" + show_difference(expected, done.stdout))
    if row.fits is not None:
        wide = [line for line in done.stdout.decode("utf-8", "replace").splitlines()
                if columns(line) > row.fits]
        if wide:
            failures.append(f"{len(wide)} lines wider than {row.fits} columns: {wide[0]!r}")
    if done.stderr != row.stderr:
        failures.append(f"standard error {done.stderr!r}, expected {row.stderr!r}")
    if done.returncode != row.status:
        failures.append(f"exit status {done.returncode}, expected {row.status}")
    # Options as given in full or cut short (--js, --rea=2).
    given = [arg.split("=")[0] for arg in row.args if arg.startswith("--") and len(arg) > 2]
    if any("--json".startswith(arg) for arg in given) and done.stdout:
        try:
            filtered = any("--readable".startswith(arg) for arg in given)
            failures += view_json.schema_problems(json.loads(done.stdout.decode("utf-8")),
                                                  filtered=filtered)
        except (UnicodeDecodeError, ValueError) as error:
            failures.append(f"not a JSON document in UTF-8: {error}")
    return failures


def killed_run(exe: str) -> List[str]:
    """kill -9 while the page is being written: the next run leaves nothing
    behind but its page."""
    with open(os.path.join(FIXTURES, "no_color_file", "ONLY.COL"), "rb") as f:
        header, record = f.read().split(b"\r\n\r\n", 1)
    with tempfile.TemporaryDirectory(prefix="kr_view_kill_") as work:
        os.makedirs(os.path.join(work, "big"))
        with open(os.path.join(work, "big", "BIG.COL"), "wb") as f:
            f.write(header + b"\r\n\r\n" + record * 20000)
        before = set(os.listdir(work))
        env = {"LC_ALL": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        process = subprocess.Popen([exe, "--html", "page.html", "big"], cwd=work, env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        seen = set()
        while process.poll() is None and not seen:
            seen = set(os.listdir(work)) - before
        process.kill()
        process.wait()
        if not seen:
            return ["the run ended before it could be killed"]
        left = sorted(set(os.listdir(work)) - before)
        done = subprocess.run([exe, "--html", "page.html", "big"], cwd=work, env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        after = sorted(set(os.listdir(work)) - before)
    failures = []
    if done.returncode != 0:
        failures.append(f"the run after it: exit status {done.returncode}")
    if after != ["page.html"]:
        failures.append(f"killed with {left} in place; after the next run: {after}")
    return failures


def columns(line: str) -> int:
    """The columns a line takes on a terminal: two for a wide character."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def main() -> int:
    global SANITIZED
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--exe", required=True, help="the kr_view to test")
    args = parser.parse_args()
    exe = os.path.abspath(args.exe)
    with open(exe, "rb") as f:
        SANITIZED = b"__asan_init" in f.read()
    passed = failed = skipped = 0
    for row in ROWS:
        with tempfile.TemporaryDirectory(prefix="kr_view_") as work:
            os.chmod(work, 0o755)
            reason = prepare(row, work)
            if reason is not None:
                restore_modes(work)
                # setpriv comes with the test tools; root alone can make some rows.
                if reason == NO_SETPRIV and tools_required():
                    print(f"FAIL {row.name}: {reason}")
                    failed += 1
                else:
                    print(f"SKIP {row.name}: {reason}")
                    skipped += 1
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
    failures = killed_run(exe)
    if failures:
        failed += 1
        print("FAIL killed while writing the page")
        for failure in failures:
            print("  " + failure)
    else:
        passed += 1
        print("ok   killed while writing the page")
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
