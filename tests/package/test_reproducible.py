"""Two builds of the same sources, in two directories of different names and
depths, make the same bytes: the Debian package, KR_TINTS.LZH, KR_TINTS.ZIP
and KR_TINTS.EXE. Neither copy is a git work tree and SOURCE_DATE_EPOCH is
unset, so both date their files by the changelog's entry; every member of
every archive carries that date.

Usage: test_reproducible.py MANIFEST
"""

import datetime
import email.utils
import io
import os
import re
import shutil
import struct
import tarfile
import tempfile
import zipfile

from package_support import Failed, check_run, load_manifest, main_of, require_tools, run

TARGETS = ["kr_deb", "kr_dos_archive"]


def source_files(source_dir: str):
    """The project's files, relative: what git tracks or would track, else
    every file outside the build directories."""
    listed = run(["git", "-C", source_dir, "ls-files", "-z", "--cached", "--others",
                  "--exclude-standard"]) if shutil.which("git") else None
    if listed is not None and listed.returncode == 0 and listed.stdout:
        names = [n for n in listed.stdout.decode().split("\0") if n]
        return [n for n in names if os.path.isfile(os.path.join(source_dir, n))]
    found = []
    for directory, subdirs, names in os.walk(source_dir):
        subdirs[:] = [d for d in subdirs if not d.startswith(("build", ".git"))]
        found += [os.path.relpath(os.path.join(directory, n), source_dir) for n in names]
    return found


def copy(source_dir: str, files, top: str) -> None:
    for name in files:
        target = os.path.join(top, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(source_dir, name), target)


def build(top: str, env: dict, jobs: int) -> str:
    out = os.path.join(top, "out")
    check_run(["cmake", "-S", top, "-B", out, "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
               "-DKR_TESTS=OFF"], env=env)
    check_run(["cmake", "--build", out, "-j", str(jobs), "--target"] + TARGETS, env=env)
    return out


def changelog_epoch(source_dir: str) -> int:
    with open(os.path.join(source_dir, "packaging", "changelog.in"), encoding="utf-8") as f:
        trailer = re.search(r"^ -- .*>  (.*)$", f.read(), re.M)
    if trailer is None:
        raise Failed("packaging/changelog.in has no trailer line")
    return int(email.utils.parsedate_to_datetime(trailer.group(1)).timestamp())


def dos_time(epoch: int):
    """The (date, time) words of DOS for that moment in UTC."""
    t = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    return ((t.year - 1980) << 9 | t.month << 5 | t.day,
            t.hour << 11 | t.minute << 5 | t.second // 2)


def lzh_times(data: bytes):
    """(name, (date, time)) of each member of a level 0 or 1 archive."""
    found, at = [], 0
    while at < len(data) and data[at] != 0:
        size, header = data[at], data[at + 2:at + 2 + data[at]]
        packed, time_word, date_word = struct.unpack_from("<IxxxxHH", header, 5)
        found.append((header[20:20 + header[19]].decode("ascii"), (date_word, time_word)))
        at += 2 + size + packed
    return found


def ar_members(data: bytes):
    """(name, mtime, content) of each member of an ar archive."""
    if not data.startswith(b"!<arch>\n"):
        raise Failed("the Debian package is not an ar archive")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        members.append((header[:16].decode().strip().rstrip("/"), int(header[16:28]),
                        data[at + 60:at + 60 + size]))
        at += 60 + size + (size & 1)
    return members


def check_dates(out: str, epoch: int) -> None:
    with open(os.path.join(out, "dos-release", "KR_TINTS.LZH"), "rb") as f:
        for name, stamp in lzh_times(f.read()):
            if stamp != dos_time(epoch):
                raise Failed(f"KR_TINTS.LZH {name} is dated {stamp}, not {dos_time(epoch)}")
    wanted = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).timetuple()[:6]
    wanted = wanted[:5] + (wanted[5] // 2 * 2,)
    with zipfile.ZipFile(os.path.join(out, "dos-release", "KR_TINTS.ZIP")) as archive:
        for info in archive.infolist():
            if info.date_time != wanted:
                raise Failed(f"KR_TINTS.ZIP {info.filename} is dated {info.date_time}")
    debs = [n for n in os.listdir(out) if n.endswith(".deb")]
    with open(os.path.join(out, debs[0]), "rb") as f:
        members = ar_members(f.read())
    for name, mtime, content in members:
        if mtime != epoch:
            raise Failed(f"{debs[0]} member {name} is dated {mtime}, not {epoch}")
        if name.endswith(".tar.gz") or name.endswith(".tar.xz"):
            with tarfile.open(fileobj=io.BytesIO(content)) as archive:
                late = [m.name for m in archive.getmembers() if m.mtime != epoch]
            if late:
                raise Failed(f"{debs[0]} {name}: {late[:5]} not dated {epoch}")


def test(argv):
    manifest = load_manifest(argv[0])
    require_tools({"jlha": "jlha-utils", "zip": "zip", "dpkg-shlibdeps": "dpkg-dev",
                   "python3": "python3"})
    source_dir = manifest["source_dir"]
    files = source_files(source_dir)
    env = {k: v for k, v in os.environ.items()
           if k not in ("SOURCE_DATE_EPOCH", "MAKEFLAGS", "CMAKE_BUILD_PARALLEL_LEVEL")}
    # As many compilers at once as the test declares it uses.
    jobs = int(os.environ.get("KR_REPRO_JOBS", max(1, (os.cpu_count() or 2) // 2)))
    with tempfile.TemporaryDirectory(prefix="kr_repro_") as temp:
        # The second copy is made from the first: one snapshot of the sources.
        one, other = os.path.join(temp, "one"), os.path.join(temp, "second", "copy", "of", "it")
        copy(source_dir, files, one)
        copy(one, files, other)
        first, second = build(one, env, jobs), build(other, env, jobs)
        outputs = [manifest["deb_file"], manifest["dos_exe"],
                   os.path.join(manifest["dos_archive_dir"], "KR_TINTS.LZH"),
                   os.path.join(manifest["dos_archive_dir"], "KR_TINTS.ZIP")]
        for output in outputs:
            relative = os.path.relpath(output, manifest["build_dir"])
            with open(os.path.join(first, relative), "rb") as a, \
                    open(os.path.join(second, relative), "rb") as b:
                if a.read() != b.read():
                    raise Failed(f"{relative} differs between the two builds")
        check_dates(first, changelog_epoch(source_dir))


if __name__ == "__main__":
    main_of(test)
