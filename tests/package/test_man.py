"""The manual page sources: mandoc's lint and groff with every warning on
find nothing, and each page covers what its readers look up (its sections,
every option, every message of kr_tints, the environment, the files).

Usage: test_man.py MANIFEST
"""

import os

from package_support import (Failed, load_manifest, main_of, messages, normalized,
                             require_tools, run)

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "ENVIRONMENT", "FILES", "EXIT STATUS",
            "EXAMPLES", "DIAGNOSTICS"]
ENVIRONMENT = ["NO_COLOR", "COLORTERM", "LC_ALL", "LC_CTYPE", "LANG"]

# What each program's pages name, in every language.
COVERED = {
    "kr_tints": ["/RN", "/RS", "/GN", "/GS", "/XN", "/XS", "/XNn", "/XSn", "/FN", "/FS", "/H",
                 "/?", "KR_DATA.DAT", "KR_COLOR.DAT", "*.COL", "GDmmdd_k.DAT", "GDmmdd_k.COL",
                 "~~~~~~nn.$$$", "KR_HUE", "8.3", "CR LF", "Ctrl-Z", "protected-symlinks",
                 "SIGXFSZ", "share/doc/kr-tints/examples"],
    "kr_view": ["--html", "--json", "KR_DATA.DAT", "KR_COLOR.DAT", "*.COL", "GDmmdd_k.DAT",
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


def test(argv):
    manifest = load_manifest(argv[0])
    require_tools({"mandoc": "mandoc", "groff": "groff-base"})
    tints_messages = messages(manifest)
    pages = manifest["man_sources"]
    languages = {language for language, _ in pages}
    for program in manifest["programs"]:
        for language in ("en", "ja"):
            if not any(os.path.basename(s) == f"{program}.1" and l == language for l, s in pages):
                raise Failed(f"no {language} manual page for {program}")
    if languages != {"en", "ja"}:
        raise Failed(f"manual page languages: {sorted(languages)}")

    for language, source in pages:
        lint(source)
        program = os.path.basename(source)[:-2]
        shown = rendered(source)
        lines = shown.splitlines()
        for section in SECTIONS:
            if section not in lines:
                raise Failed(f"{source} has no section {section}")
        flat = normalized(shown)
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
