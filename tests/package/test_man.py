"""The manual page sources: mandoc's lint and groff with every warning on
find nothing, and each page covers what its readers look up (its sections,
every option, every message of kr_tints, the environment, the files).

Every page found in man/ (English) and man/ja/ (Japanese) renders without a
warning in each locale a reader may have: the English pages on an ASCII and
on a UTF-8 device, and through man in the C locale, with the program's
Japanese texts on the UTF-8 device and words in brackets on the ASCII one;
the Japanese pages through man under C.UTF-8 and ja_JP.UTF-8, and in the C
locale as a short English note that points to the readable pages.

Usage: test_man.py MANIFEST
"""

import glob
import os
import tempfile

from package_support import (Failed, load_manifest, main_of, messages, normalized,
                             require_files, require_tools, run)

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES", "EXIT STATUS",
            "EXAMPLES", "DIAGNOSTICS"]
ENVIRONMENT = ["NO_COLOR", "COLORTERM", "LC_ALL", "LC_CTYPE", "LANG"]

# What each program's pages name, in every language.
COVERED = {
    "kr_tints": ["/RN", "/RS", "/GN", "/GS", "/XN", "/XS", "/XNn", "/XSn", "/FN", "/FS", "/H",
                 "/?", "KR_DATA.DAT", "KR_COLOR.DAT", "*.COL", "GDmmdd_k.DAT", "GDmmdd_k.COL",
                 "~~~~~~nn.$$$", "KR_HUE", "8.3", "CR LF", "Ctrl-Z", "protected-symlinks",
                 "SIGXFSZ", "share/doc/kr-tints/examples"],
    "kr_view": ["--html", "--json", "--help", "--version", "TERM", "dumb", "KR_DATA.DAT", "KR_COLOR.DAT", "*.COL", "GDmmdd_k.DAT",
                "#RRGGBB", "12,12,12", "3:1", "color_file", "collections", "data_name",
                "source_name", "palette", "attributes", "problem", "layout", "headerless",
                "pending", "records", "number", "share/doc/kr-tints/examples"],
}
# How the POSIX host stands in for DOS, in each language's words.
HOST_AS_DOS = {
    "en": ["blind to letter case", "read-only", "symbolic link", "rename never replaces"],
    "ja": ["大文字と小文字を区別しません", "読み出し専用", "シンボリックリンク",
           "既存のファイルを置き換えることはありません"],
}
# The lookup messages kr_view shares with kr_tints.
VIEW_MESSAGES = ["KR_DATA.DAT が見つかりません。", "KR_DATA.DAT に正しい KR_HUE の行がありません。"]


def lint(source: str) -> None:
    linted = run(["mandoc", "-T", "lint", "-W", "warning", "-K", "utf-8", source])
    if linted.returncode != 0 or linted.stdout or linted.stderr:
        raise Failed(f"mandoc -T lint on {source}:\n"
                     f"{(linted.stdout + linted.stderr).decode(errors='replace')}")
    formatted = run(["groff", "-ww", "-z", "-k", "-mandoc", "-Tutf8", source])
    if formatted.returncode != 0 or formatted.stderr:
        raise Failed(f"groff -ww -z on {source}:\n{formatted.stderr.decode(errors='replace')}")


def rendered(source: str) -> str:
    done = run(["groff", "-k", "-mandoc", "-Tutf8", "-P-cbou", "-rLL=80n", source])
    if done.returncode != 0:
        raise Failed(f"groff cannot render {source}")
    return done.stdout.decode("utf-8")


def pages_found(source_dir: str):
    """(language, source) of every page in the tree, new ones included."""
    found = [("en", page) for page in sorted(glob.glob(os.path.join(source_dir, "man", "*.1")))]
    found += [("ja", page) for page in sorted(glob.glob(os.path.join(source_dir, "man", "ja", "*.1")))]
    if not found:
        raise Failed(f"no manual page under {source_dir}/man")
    return found


def japanese_locale(directory: str) -> str:
    """A ja_JP.UTF-8 locale compiled into `directory`, for LOCPATH."""
    made = run(["localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(directory, "ja_JP.UTF-8")])
    if made.returncode not in (0, 1):  # 1: made, with warnings of the locale's own
        raise Failed(f"localedef ja_JP.UTF-8:\n{made.stderr.decode(errors='replace')}")
    return directory


# How each page is rendered: (languages, name, command before the page,
# locale or None). Each must print nothing on standard error.
GROFF = ["groff", "-man", "-ww", "-z"]
RENDERINGS = [
    ("en", "groff -Tascii", GROFF + ["-Tascii"], None),
    ("en", "groff -Tutf8", GROFF + ["-Tutf8"], None),
    ("en", "man in the C locale", ["man", "-l"], "C"),
    ("en", "man under C.UTF-8", ["man", "-l"], "C.UTF-8"),
    ("ja", "groff -k -Tutf8", GROFF + ["-k", "-Tutf8"], None),
    ("ja", "man under C.UTF-8", ["man", "-l"], "C.UTF-8"),
    ("ja", "man under ja_JP.UTF-8", ["man", "-l"], "ja_JP.UTF-8"),
    ("ja", "man in the C locale", ["man", "-l"], "C"),
]


def check_renderings(language: str, source: str, locales: str) -> None:
    program = os.path.basename(source)[:-2]
    with open(source, "rb") as f:
        text = f.read()
    if language == "en" and any(byte >= 0x80 for byte in text):
        raise Failed(f"{source} is not ASCII: its Japanese texts belong in \\[uXXXX] strings")
    for languages, name, command, locale in RENDERINGS:
        if language not in languages:
            continue
        env = dict(os.environ, MANWIDTH="80", MANPAGER="cat", LOCPATH=locales)
        env.pop("LANG", None)
        env.pop("LANGUAGE", None)
        if locale:
            env["LC_ALL"] = locale
        done = run(command + [source], env=env)
        if done.returncode != 0 or done.stderr:
            raise Failed(f"{name} on {source}: status {done.returncode}\n"
                         f"{done.stderr.decode(errors='replace')[:2000]}")
        if command[0] != "man":
            continue
        shown = done.stdout.decode("utf-8")
        if locale == "C":
            # An ASCII device: every text readable, the Japanese ones as words.
            if not shown.isascii():
                raise Failed(f"{name}: {source} shows bytes an ASCII terminal cannot")
            if language == "ja" and f"{program}(1)" not in normalized(shown) and \
                    "LANG=C.UTF-8 man -L ja" not in shown:
                raise Failed(f"{name}: {source} does not point to a page it can show")
        elif language == "ja" and not any("\u3040" <= c <= "\u30ff" for c in shown):
            raise Failed(f"{name}: {source} shows no Japanese")


def test(argv):
    manifest = load_manifest(argv[0])
    require_tools({"mandoc": "mandoc", "groff": "groff-base", "man": "man-db",
                   "localedef": "libc-bin"})
    require_files({"/usr/share/i18n/locales/ja_JP": "locales"})
    tints_messages = messages(manifest)
    pages = manifest["man_sources"]
    languages = {language for language, _ in pages}
    for program in manifest["programs"]:
        for language in ("en", "ja"):
            if not any(os.path.basename(s) == f"{program}.1" and l == language for l, s in pages):
                raise Failed(f"no {language} manual page for {program}")
    if languages != {"en", "ja"}:
        raise Failed(f"manual page languages: {sorted(languages)}")

    with tempfile.TemporaryDirectory(prefix="kr_locale_") as locales:
        japanese_locale(locales)
        for language, source in pages_found(manifest["source_dir"]):
            lint(source)
            check_renderings(language, source, locales)

    for language, source in pages:
        program = os.path.basename(source)[:-2]
        shown = rendered(source)
        lines = shown.splitlines()
        for section in SECTIONS:
            if section not in lines:
                raise Failed(f"{source} has no section {section}")
        flat = normalized(shown)
        # The words of the pages of other programs are their own tests' matter.
        if program not in COVERED:
            continue
        wanted = COVERED[program] + ENVIRONMENT
        if program == "kr_tints":
            wanted += tints_messages + HOST_AS_DOS[language]
        else:
            wanted += VIEW_MESSAGES
        for word in wanted:
            if normalized(word) not in flat:
                raise Failed(f"{source} does not mention {word!r}")


if __name__ == "__main__":
    main_of(test)
