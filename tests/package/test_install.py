"""`cmake --install` into a temporary prefix: exactly the files it should
put there, with their modes; the installed programs run on a copy of the
installed examples; the installed manual pages render without a warning;
the installed examples stay as they were.

Usage: test_install.py MANIFEST
"""

import filecmp
import json
import os
import re
import shutil
import tempfile

from package_support import (Failed, check_run, example_files, install, installed_files,
                             load_manifest, main_of, man_page_paths, require_tools, run, tree)

DIVINE_WILL_LINE = "神の思し召し\r\n".encode("cp932")


def text(data: bytes) -> str:
    return data.decode("cp932")


def collection_names(work: str):
    return sorted(name for name in os.listdir(os.path.join(work, "COLOR"))
                  if name.upper().endswith(".COL"))


def pending_names(work: str):
    return [name for name in os.listdir(os.path.join(work, "COLOR"))
            if re.fullmatch(r"GD\d{4}_\d\.DAT", name)]


def color_file(work: str) -> bytes:
    with open(os.path.join(work, "COLOR", "KR_COLOR.DAT"), "rb") as f:
        return f.read()


def check_help(work, out, manifest):
    major, minor = manifest["version"].split(".")[:2]
    shown = text(out)
    if not out.startswith(b"\x1b[2J"):
        return "the screen is not cleared first"
    if f"KR_TINTS.EXE Ver{major}.{minor}    Random Color Selector" not in shown:
        return f"the banner does not say Ver{major}.{minor}"
    if "<<KR_TINTS.EXEの使い方>>" not in shown:
        return "no how-to screen"


def check_random_select(work, out, manifest):
    source = color_file(work).split(b"\r\n")[-2].decode("ascii")
    if source not in collection_names(work):
        return f"the source name line {source!r} names no collection file"
    if f"ﾌｧｲﾙ名 = {source}" not in text(out):
        return "the report does not name the collection file"


def check_divine_will(work, out, manifest):
    data = color_file(work)
    if len(data) != 239 or not data.endswith(DIVINE_WILL_LINE):
        return f"KR_COLOR.DAT is not a divine-will set: {data[-40:]!r}"
    if "KR_COLOR.DAT を書き換えました。" not in text(out):
        return "no result report"


def check_filing(work, out, manifest):
    pending = pending_names(work)
    if len(pending) != 1:
        return f"not one pending file: {pending}"
    size = os.path.getsize(os.path.join(work, "COLOR", pending[0]))
    if size != 28 + 227:
        return f"{pending[0]} is {size} bytes, not one record"
    if f"{pending[0]} の ｶﾗｰﾃﾞｰﾀ数 = 1" not in text(out):
        return "the report does not count one record"


def check_json(work, out, manifest):
    document = json.loads(out.decode("utf-8"))
    if not document["color_file"]["data_name"].startswith("G_Color "):
        return f"color_file: {document['color_file']}"
    files = {c["file"]: c for c in document["collections"]}
    expected = set(collection_names(work)) | set(pending_names(work))
    if set(files) != expected:
        return f"collections {sorted(files)}, expected {sorted(expected)}"
    for name, collection in files.items():
        if collection["pending"] != name.endswith(".DAT"):
            return f"{name}: pending is {collection['pending']}"
        for record in collection["records"]:
            if record["problem"] is not None:
                return f"{name} record {record['number']}: {record['problem']}"
    if files["OLDSTYLE.COL"]["layout"] != "headerless":
        return "OLDSTYLE.COL is not read as headerless"


def check_listing(work, out, manifest):
    shown = out.decode("utf-8", errors="replace")
    if "\x1b" in shown:
        return "escapes on a pipe"
    for name in collection_names(work):
        if name not in shown:
            return f"{name} is not listed"
    if not re.search(r"#[0-9A-Fa-f]{6}", shown):
        return "no #RRGGBB values"


def check_html(work, out, manifest):
    with open(os.path.join(work, "GALLERY.HTM"), encoding="utf-8") as f:
        page = f.read()
    if not page.lower().startswith("<!doctype html") or "<script" in page.lower():
        return "not a script-free HTML page"
    if "OLDSTYLE.COL" not in page:
        return "OLDSTYLE.COL has no card"


# One copy of the installed examples; the rows run in order on it.
RUNS = [
    ("kr_tints", ["/H"], check_help),
    ("kr_tints", ["/RS"], check_random_select),
    ("kr_tints", ["/GS"], check_divine_will),
    ("kr_tints", ["/FS", "COLOR"], check_filing),
    ("kr_view", ["--json"], check_json),
    ("kr_view", ["COLOR"], check_listing),
    ("kr_view", ["--html", "GALLERY.HTM", "COLOR"], check_html),
]


def test(argv):
    manifest = load_manifest(argv[0])
    require_tools({"man": "man-db", "groff": "groff-base"})
    with tempfile.TemporaryDirectory(prefix="kr_install_") as temp:
        prefix = os.path.join(temp, "prefix")
        install(manifest, prefix)

        found = tree(prefix)
        expected = installed_files(manifest)
        if set(found) != set(expected):
            raise Failed(f"installed files differ: missing {sorted(set(expected) - set(found))}, "
                         f"extra {sorted(set(found) - set(expected))}")
        for path, mode in expected.items():
            if found[path] != mode:
                raise Failed(f"{path} has mode {found[path]:o}, not {mode:o}")

        work = os.path.join(temp, "kairo")
        shutil.copytree(os.path.join(prefix, manifest["docdir"], "examples"), work)
        for program, args, check in RUNS:
            if program not in manifest["programs"]:
                raise Failed(f"{program} is not installed")
            done = run([os.path.join(prefix, manifest["bindir"], program)] + args, cwd=work)
            problem = (f"status {done.returncode}, {done.stderr!r}" if done.returncode != 0
                       else check(work, done.stdout, manifest))
            if problem:
                raise Failed(f"{program} {' '.join(args)}: {problem}")

        for path, source in example_files(manifest).items():
            if not filecmp.cmp(os.path.join(prefix, path), source, shallow=False):
                raise Failed(f"the installed {path} differs from {source}")

        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ="")
        for language, page in man_page_paths(manifest):
            path = os.path.join(prefix, page)
            warned = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path], env=env)
            if warned.returncode != 0 or warned.stderr:
                raise Failed(f"man warns on {page}:\n{warned.stderr.decode(errors='replace')}")
            shown = check_run(["man", "-l", path], env=env).stdout.decode("utf-8")
            program = os.path.basename(page).split(".")[0]
            synopsis = shown.partition("SYNOPSIS")[2]
            if not re.match(rf"\s+{program}\b", synopsis):
                raise Failed(f"{page} does not render its synopsis")

        # The Japanese pages as a user asks for them: no space after 、 or 。
        # where the source went on in the next line.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "MANWIDTH": "80", "MANPAGER": "cat", "MANROFFSEQ": "",
               "MANPATH": os.path.join(prefix, manifest["mandir"])}
        for program in manifest["programs"]:
            shown = check_run(["man", "-L", "ja", program], env=env).stdout.decode("utf-8")
            if "使" not in shown and "ファイル" not in shown:
                raise Failed(f"man -L ja {program} shows no Japanese page")
            spaced = [line.strip() for line in shown.splitlines() if re.search("[、。] ", line)]
            if spaced:
                raise Failed(f"man -L ja {program} shows a space after 、 or 。: {spaced[:3]}")


if __name__ == "__main__":
    main_of(test)
