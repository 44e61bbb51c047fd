"""The set-up scripts as a newcomer meets them, with the system's commands
stood in for by stubs in a PATH of their own: scripts/install-deps.sh as a
user without sudo says what to run as root and runs nothing; as root it
installs the missing packages of either set without recommended ones;
scripts/try-example.sh says that it is building before its silent build.

Usage: test_scripts.py MANIFEST
"""

import os
import shutil
import stat
import subprocess
import tempfile

from package_support import Failed, load_manifest, main_of

# Commands the scripts may use from the system; anything else is a stub.
SYSTEM_COMMANDS = ["sh", "grep", "cp", "rm", "mkdir", "dirname", "cat", "nproc"]


def stub(directory: str, name: str, body: str) -> None:
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)


def stub_path(temp: str, uid: int) -> str:
    """A directory of the system commands the scripts need, an `id` that
    answers `uid`, a `dpkg-query` that finds nothing installed, and an
    apt-get that writes its words to apt.log. No sudo."""
    bin_dir = os.path.join(temp, "bin")
    os.makedirs(bin_dir)
    for name in SYSTEM_COMMANDS:
        os.symlink(shutil.which(name), os.path.join(bin_dir, name))
    stub(bin_dir, "id", f'[ "$1" = -u ] && echo {uid}\n')
    stub(bin_dir, "dpkg-query", "exit 1\n")
    stub(bin_dir, "apt-get", f'echo "$@" >> {temp}/apt.log\n')
    return bin_dir


def install_deps(source_dir: str, temp: str, uid: int, package_set: str):
    bin_dir = stub_path(temp, uid)
    done = subprocess.run(["sh", os.path.join(source_dir, "scripts", "install-deps.sh"),
                           package_set], env={"PATH": bin_dir}, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
    log = os.path.join(temp, "apt.log")
    calls = open(log).read().splitlines() if os.path.exists(log) else []
    return done, calls


def check_without_sudo(source_dir: str) -> None:
    with tempfile.TemporaryDirectory(prefix="kr_scripts_") as temp:
        done, calls = install_deps(source_dir, temp, 1000, "build")
        said = done.stderr.decode(errors="replace")
        wanted = "run as root: apt-get update && apt-get install -y -q --no-install-recommends " \
                 "cmake g++ make"
        if done.returncode != 1 or wanted not in said or calls:
            raise Failed(f"install-deps.sh without sudo: status {done.returncode}, apt-get "
                         f"{calls}, said {said!r}; expected status 1 and {wanted!r}")


def check_as_root(source_dir: str) -> None:
    for package_set, package in (("build", "make"), ("test", "devscripts")):
        with tempfile.TemporaryDirectory(prefix="kr_scripts_") as temp:
            done, calls = install_deps(source_dir, temp, 0, package_set)
            installs = [call for call in calls if call.startswith("install ")]
            if done.returncode != 0 or calls[:1] != ["update -q"] or len(installs) != 1 or \
                    "--no-install-recommends" not in installs[0].split() or \
                    package not in installs[0].split():
                raise Failed(f"install-deps.sh {package_set} as root: status {done.returncode}, "
                             f"apt-get {calls}, {done.stderr!r}")


def check_try_example(source_dir: str) -> None:
    with tempfile.TemporaryDirectory(prefix="kr_scripts_") as temp:
        top = os.path.join(temp, "top")
        os.makedirs(os.path.join(top, "scripts"))
        shutil.copy(os.path.join(source_dir, "scripts", "try-example.sh"),
                    os.path.join(top, "scripts"))
        shutil.copytree(os.path.join(source_dir, "examples"), os.path.join(top, "examples"))
        stub(os.path.join(top, "scripts"), "install-deps.sh", "exit 0\n")
        bin_dir = stub_path(temp, 0)
        # The build makes a kr_tints that says it ran.
        stub(bin_dir, "cmake", '[ "$1" = --build ] && mkdir -p build && '
             "printf '#!/bin/sh\\necho kr_tints ran\\n' > build/kr_tints && "
             "chmod +x build/kr_tints\nexit 0\n")
        os.symlink(shutil.which("chmod"), os.path.join(bin_dir, "chmod"))
        done = subprocess.run(["sh", os.path.join(top, "scripts", "try-example.sh")],
                              env={"PATH": bin_dir}, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=60)
        lines = done.stdout.decode(errors="replace").splitlines()
        building = [i for i, line in enumerate(lines) if line.startswith("building ")]
        if done.returncode != 0 or not building or lines[-1:] != ["kr_tints ran"] or \
                building[0] > lines.index("kr_tints ran"):
            raise Failed(f"try-example.sh: status {done.returncode}, said {lines}, "
                         f"{done.stderr!r}; expected a line 'building ...' before the run")


def test(argv):
    manifest = load_manifest(argv[0])
    source_dir = manifest["source_dir"]
    check_without_sudo(source_dir)
    check_as_root(source_dir)
    check_try_example(source_dir)


if __name__ == "__main__":
    main_of(test)
