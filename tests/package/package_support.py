"""What the package tests share: the build's manifest, the tools they need,
an install into a temporary prefix, and the tables of what gets installed."""

import json
import os
import re
import shutil
import subprocess
import sys
from typing import Dict, List, Tuple

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from missing_tools import missing_tool_status  # noqa: E402


class Failed(Exception):
    pass


def load_manifest(path: str) -> dict:
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def require_tools(tools: Dict[str, str]) -> None:
    """Each program name -> the Debian package that has it. A missing one
    ends the test (missing_tools: a failure under KR_TESTS=ON and in CI,
    else a skip)."""
    missing = [f"{name} (Debian package {package})" for name, package in tools.items()
               if shutil.which(name) is None]
    if missing:
        print("not installed: " + ", ".join(missing))
        sys.exit(missing_tool_status())


def require_files(files: Dict[str, str]) -> None:
    """Each file -> the Debian package that has it; missing ones end the
    test as require_tools does."""
    missing = [f"{path} (Debian package {package})" for path, package in files.items()
               if not os.path.exists(path)]
    if missing:
        print("not installed: " + ", ".join(missing))
        sys.exit(missing_tool_status())


def run(args: List[str], **kwargs) -> subprocess.CompletedProcess:
    kwargs.setdefault("stdout", subprocess.PIPE)
    kwargs.setdefault("stderr", subprocess.PIPE)
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    kwargs.setdefault("timeout", 300)
    return subprocess.run(args, **kwargs)


def check_run(args: List[str], **kwargs) -> subprocess.CompletedProcess:
    done = run(args, **kwargs)
    if done.returncode != 0:
        raise Failed(f"{' '.join(args)} ended with status {done.returncode}:\n"
                     f"{done.stdout.decode(errors='replace')}{done.stderr.decode(errors='replace')}")
    return done


def install(manifest: dict, prefix: str) -> None:
    check_run(["cmake", "--install", manifest["build_dir"], "--prefix", prefix])


def man_page_paths(manifest: dict) -> List[Tuple[str, str]]:
    """(language, path under the prefix) of every manual page."""
    pages = []
    for language in ("en", "ja"):
        section = "man1" if language == "en" else f"{language}/man1"
        for program in manifest["programs"]:
            pages.append((language, f"{manifest['mandir']}/{section}/{program}.1.gz"))
    return pages


def example_files(manifest: dict) -> Dict[str, str]:
    """Path under the prefix -> the file of examples/ it is a copy of."""
    examples = os.path.join(manifest["source_dir"], "examples")
    files = {}
    for directory, _, names in os.walk(examples):
        for name in names:
            source = os.path.join(directory, name)
            relative = os.path.relpath(source, examples)
            files[f"{manifest['docdir']}/examples/{relative}"] = source
    return files


def installed_files(manifest: dict, package: bool = False) -> Dict[str, int]:
    """Every file `cmake --install` puts under the prefix -> its mode; with
    `package`, every file of the Debian package below its /usr."""
    files = {f"{manifest['bindir']}/{program}": 0o755 for program in manifest["programs"]}
    for program in manifest["programs"]:
        files[f"{manifest['completiondir']}/{program}"] = 0o644
    for _, page in man_page_paths(manifest):
        files[page] = 0o644
    for name in ("copyright", "changelog.gz"):
        files[f"{manifest['docdir']}/{name}"] = 0o644
    for path in example_files(manifest):
        files[path] = 0o644
    if package:
        files[f"share/lintian/overrides/{manifest['package']}"] = 0o644
    return files


def tree(root: str) -> Dict[str, int]:
    """Every file below `root` (relative path -> permission bits)."""
    found = {}
    for directory, _, names in os.walk(root):
        for name in names:
            path = os.path.join(directory, name)
            found[os.path.relpath(path, root)] = os.lstat(path).st_mode & 0o7777
    return found


def messages(manifest: dict) -> List[str]:
    """kr_tints's error messages as the manual pages and the DOS document
    show them: %s as the names they stand for, without the line end."""
    with open(os.path.join(manifest["source_dir"], "common", "console_texts.cpp"), encoding="utf-8") as f:
        source = f.read()
    table = re.search(r"kErrors\[\] = \{(.*?)\n\};", source, re.S)
    if table is None:
        raise Failed("common/console_texts.cpp has no table kErrors")
    found = [text.replace("\\n", "") for text in re.findall(r'"((?:[^"\\]|\\.)*)"', table.group(1))]
    shown = []
    for text in found:
        if not text:
            continue
        if text.startswith("%s をこれ以上"):
            text = text.replace("%s", "GDmmdd_n.COL")
        elif text.count("%s") == 2:
            text = text.replace("%s", "OLD", 1).replace("%s", "NEW", 1)
        else:
            text = text.replace("%s", "NAME")
        shown.append(text)
    if not shown:
        raise Failed("no message read from common/console_texts.cpp")
    return shown


def normalized(text: str) -> str:
    """Runs of white space as one space: the formatters join lines."""
    return re.sub(r"\s+", " ", text)


def main_of(test) -> None:
    """Runs `test(argv)`; a Failed ends the process with status 1."""
    try:
        test(sys.argv[1:])
    except Failed as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
    print("passed")
