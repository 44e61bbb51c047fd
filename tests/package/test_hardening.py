"""The installed programs are hardened as Debian builds its own: Debian's
hardening-check says yes to a position-independent executable, the stack
protector, fortified C library calls, read-only relocations and immediate
binding for each program `cmake --install` puts in bin/. Its other lines are
shown: the README says why they are not yes.

Usage: test_hardening.py MANIFEST
"""

import os
import tempfile

from package_support import Failed, install, load_manifest, main_of, require_tools, run

REQUIRED = ["Position Independent Executable", "Stack protected", "Fortify Source functions",
            "Read-only relocations", "Immediate binding"]


def findings(binary: str) -> dict:
    """Each line of hardening-check's report -> its answer."""
    done = run(["hardening-check", binary])
    report = done.stdout.decode("utf-8", errors="replace")
    print(report, end="")
    answers = {}
    for line in report.splitlines()[1:]:
        name, _, answer = line.strip().partition(": ")
        answers[name] = answer
    return answers


def test(argv):
    manifest = load_manifest(argv[0])
    require_tools({"hardening-check": "devscripts", "objdump": "binutils"})
    with tempfile.TemporaryDirectory(prefix="kr_hardening_") as temp:
        install(manifest, temp)
        problems = []
        for program in manifest["programs"]:
            answers = findings(os.path.join(temp, manifest["bindir"], program))
            for name in REQUIRED:
                if not answers.get(name, "").startswith("yes"):
                    problems.append(f"{program}: {name}: {answers.get(name)!r}")
        if problems:
            raise Failed("\n".join(problems))


if __name__ == "__main__":
    main_of(test)
