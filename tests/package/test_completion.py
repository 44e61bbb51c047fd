"""Bash completion as a user's bash meets it: `cmake --install` into a
temporary prefix, then an interactive bash with bash-completion loaded finds
each program's completion there on its own (as on the first Tab), and each
line of the table, completed at its end, offers exactly the words listed;
one Tab pressed at a bash prompt in tmux completes a collection file.

Usage: test_completion.py MANIFEST
"""

import os
import tempfile
import time

from package_support import (Failed, check_run, install, load_manifest, main_of, require_files,
                             require_tools, run)

BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

# A Kairo directory: a color directory with a collection file, a pending
# file, the color file and a file of no concern, and a page beside it.
FILES = ["COLOR/SUMMER.COL", "COLOR/GD0314_0.DAT", "COLOR/KR_COLOR.DAT", "COLOR/NOTES.TXT",
         "gallery.htm", "KR_DATA.DAT"]

MODES = ["/RN", "/RS", "/GN", "/GS", "/XN", "/XS", "/FN", "/FS", "/H", "/?"]
COMMANDS = ["check", "mend", "apply", "park", "unpark", "prune", "grow", "--help", "--version"]

# The line typed, completed at its end -> the words offered.
CASES = [
    ("kr_tints ", MODES),
    ("kr_tints -r", ["-rn", "-rs"]),
    ("kr_tints /XN", ["/XN"] + [f"/XN{n}" for n in range(1, 10)]),
    ("kr_tints --", ["--help", "--version"]),
    # The color directory after an option word that takes one; none after /H.
    ("kr_tints /RN ", ["COLOR"]),
    ("kr_tints -xs7 C", ["COLOR"]),
    ("kr_tints /H ", []),
    ("kr_tints /RN COLOR ", []),
    ("kr_view --", ["--html", "--json", "--readable", "--encoding", "--help", "--version", "--"]),
    ("kr_view --encoding ", ["locale", "utf-8", "euc-jp", "shift-jis"]),
    ("kr_view --readable ", []),
    ("kr_view --html ", ["COLOR", "gallery.htm"]),
    ("kr_view COLOR/", ["COLOR/GD0314_0.DAT", "COLOR/KR_COLOR.DAT", "COLOR/SUMMER.COL"]),
    ("kr_view -- COLOR/S", ["COLOR/SUMMER.COL"]),
    ("kr_col ", COMMANDS),
    ("kr_col p", ["park", "prune"]),
    ("kr_col check --", ["--json", "--contrast"]),
    ("kr_col check --contrast ", []),
    ("kr_col prune --", ["--contrast", "--dry-run"]),
    ("kr_col grow --", ["--count", "--contrast", "--from"]),
    ("kr_col grow --count ", []),
    ("kr_col unpark --", ["--into"]),
    ("kr_col mend --", ["--dry-run", "--cut-names"]),
    # Collection and pending files, not the color file nor other files.
    ("kr_col mend COLOR/", ["COLOR/GD0314_0.DAT", "COLOR/SUMMER.COL"]),
    ("kr_col check ", ["COLOR"]),
    ("kr_col apply COLOR/", ["COLOR/GD0314_0.DAT", "COLOR/SUMMER.COL"]),
    ("kr_col apply COLOR/SUMMER.COL ", []),
    ("kr_col apply --name ", []),
    ("kr_col apply --name G_Color ", ["COLOR"]),
    ("kr_col unpark COLOR/G", ["COLOR/GD0314_0.DAT"]),
    ("kr_col nothing ", []),
]

# Completes one line the way readline hands it over: the words, the cursor
# at the end; the function is the one `complete -p` names once
# bash-completion has loaded the program's file from where it looks.
DRIVER = r"""
source "$1"
shift
complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  local command=${COMP_WORDS[0]}
  complete -p "$command" >/dev/null 2>&1 || __load_completion "$command"
  local spec
  spec=$(complete -p "$command" 2>/dev/null) || { echo "no completion for $command"; return; }
  echo "spec $spec"
  local function=${spec#*-F }
  function=${function%% *}
  "$function" "$command" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  local word
  for word in "${COMPREPLY[@]}"; do
    echo "word $word"
  done
}
for line in "$@"; do
  echo "line $line"
  complete_line "$line"
done
"""


def completions(prefix: str, work: str, lines):
    """Line -> (the `complete -p` line, the words offered)."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "LC_ALL": "C.UTF-8",
           "XDG_DATA_DIRS": os.path.join(prefix, "share"), "TERM": "dumb"}
    # An interactive bash, as at a prompt, without the user's start-up files.
    bash = ["bash", "--norc", "--noprofile", "-i", "-c", DRIVER, "bash", BASH_COMPLETION]
    done = check_run(bash + list(lines), cwd=work, env=env)
    found, line = {}, None
    for out in done.stdout.decode("utf-8").splitlines():
        kind, _, rest = out.partition(" ")
        if kind == "line":
            line = rest
            found[line] = ["", []]
        elif kind == "spec":
            found[line][0] = rest
        elif kind == "word":
            found[line][1].append(rest)
        else:
            raise Failed(f"{line!r}: {out}")
    return found


def tab_in_tmux(prefix: str, work: str, typed: str, wanted: str) -> None:
    """Types `typed` at a bash prompt in a tmux terminal, presses Tab, and
    waits (up to 10 s) for the command line to read `wanted`."""
    socket = os.path.join(work, "..", "tmux.socket")
    rc = os.path.join(work, "..", "bashrc")
    with open(rc, "w") as f:
        f.write(f"source {BASH_COMPLETION}\nPS1='$ '\n")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work, "LC_ALL": "C.UTF-8",
           "XDG_DATA_DIRS": os.path.join(prefix, "share"), "TERM": "xterm"}
    tmux = ["tmux", "-S", socket]
    check_run(tmux + ["new-session", "-d", "-x", "120", "-y", "10", "-c", work,
                      f"bash --noprofile --rcfile {rc} -i"], env=env)
    try:
        check_run(tmux + ["send-keys", "-l", typed], env=env)
        check_run(tmux + ["send-keys", "Tab"], env=env)
        shown = ""
        for _ in range(100):
            shown = check_run(tmux + ["capture-pane", "-p"], env=env).stdout.decode()
            if f"$ {wanted}" in shown:
                return
            time.sleep(0.1)
        raise Failed(f"Tab after {typed!r} in tmux: the screen reads\n{shown}")
    finally:
        run(tmux + ["kill-server"], env=env)


def test(argv):
    manifest = load_manifest(argv[0])
    require_tools({"bash": "bash", "tmux": "tmux"})
    require_files({BASH_COMPLETION: "bash-completion"})
    with tempfile.TemporaryDirectory(prefix="kr_completion_") as temp:
        prefix = os.path.join(temp, "prefix")
        install(manifest, prefix)
        for program in manifest["programs"]:
            directory = manifest.get("completiondir", "share/bash-completion/completions")
            path = os.path.join(prefix, directory, program)
            if not os.path.isfile(path):
                raise Failed(f"no completion installed for {program} ({path})")
        work = os.path.join(temp, "kairo")
        for name in FILES:
            os.makedirs(os.path.dirname(os.path.join(work, name)), exist_ok=True)
            open(os.path.join(work, name), "wb").close()

        found = completions(prefix, work, [line for line, _ in CASES])
        failures = []
        for line, expected in CASES:
            spec, words = found.get(line, ["", []])
            program = line.split()[0]
            if not spec.endswith(f" {program}") or "-F " not in spec:
                failures.append(f"{line!r}: complete -p says {spec!r}")
            elif sorted(words) != sorted(expected):
                failures.append(f"{line!r}: offers {sorted(words)}, expected {sorted(expected)}")
        if failures:
            raise Failed("\n".join(failures))
        tab_in_tmux(prefix, work, "kr_col mend COLOR/SU", "kr_col mend COLOR/SUMMER.COL")
        print(f"completion: {len(CASES)} passed, 0 failed")


if __name__ == "__main__":
    main_of(test)
