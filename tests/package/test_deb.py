"""The Debian package, built by CPack from this build: its name, its control
fields, exactly the files it should hold with root:root and 0755/0644, the
programs stripped and running, the manual pages and the changelog gzip -9n,
the copyright file in the machine-readable format, and a clean lintian.

Usage: test_deb.py MANIFEST
"""

import filecmp
import gzip
import os
import re
import tempfile

from package_support import (Failed, check_run, example_files, installed_files, load_manifest,
                             main_of, man_page_paths, require_tools, run)

PREFIX = "usr"
COPYRIGHT_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def control_fields(deb: str) -> dict:
    info = check_run(["dpkg-deb", "--field", deb]).stdout.decode("utf-8")
    fields, name = {}, None
    for line in info.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def contents(deb: str) -> dict:
    """Path -> (mode text, owner) of each entry of `dpkg-deb --contents`."""
    entries = {}
    for line in check_run(["dpkg-deb", "--contents", deb]).stdout.decode("utf-8").splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        entries[path[2:].rstrip("/")] = (mode, owner)
    return entries


def shlibs_depends(temp: str, root: str, manifest: dict) -> str:
    """The dependencies dpkg-shlibdeps finds for the packaged programs."""
    source = os.path.join(temp, "shlibs")
    os.makedirs(os.path.join(source, "debian"))
    with open(os.path.join(source, "debian", "control"), "w") as f:
        f.write(f"Source: {manifest['package']}\n\nPackage: {manifest['package']}\n"
                "Architecture: any\n")
    binaries = [os.path.join(root, PREFIX, manifest["bindir"], p) for p in manifest["programs"]]
    found = check_run(["dpkg-shlibdeps", "-O"] + [f"-e{b}" for b in binaries], cwd=source)
    for line in found.stdout.decode().splitlines():
        if line.startswith("shlibs:Depends="):
            return line.partition("=")[2]
    raise Failed(f"dpkg-shlibdeps found no dependency: {found.stdout!r}")


def check_gzip_9n(path: str) -> None:
    """gzip -9n: the best-compression flag, no name, no time stamp."""
    with open(path, "rb") as f:
        header = f.read(10)
    flags, mtime, extra = header[3], header[4:8], header[8]
    if header[:3] != b"\x1f\x8b\x08" or flags & 0x08 or mtime != b"\0\0\0\0" or extra != 2:
        raise Failed(f"{path} is not compressed with gzip -9n: {header!r}")


def expected_entries(manifest: dict) -> dict:
    """Path -> mode text of every file and directory the package holds."""
    files = {f"{PREFIX}/{path}": mode
             for path, mode in installed_files(manifest, package=True).items()}
    entries = {}
    for path, mode in files.items():
        entries[path] = "-rwxr-xr-x" if mode == 0o755 else "-rw-r--r--"
        parent = os.path.dirname(path)
        while parent:
            entries[parent] = "drwxr-xr-x"
            parent = os.path.dirname(parent)
    return entries


def check_lintian(deb: str, overrides: str) -> None:
    done = run(["lintian", "--fail-on", "error,warning", deb])
    output = (done.stdout + done.stderr).decode(errors="replace")
    flagged = [line for line in output.splitlines() if re.match(r"[EW]: ", line)]
    if done.returncode != 0 or flagged:
        raise Failed(f"lintian:\n{output}")
    with open(overrides, encoding="utf-8") as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines):
        if line and not line.startswith("#") and (number == 0 or not lines[number - 1].startswith("#")):
            raise Failed(f"the lintian override {line!r} has no reason above it")


def test(argv):
    manifest = load_manifest(argv[0])
    require_tools({"dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "lintian": "lintian",
                   "readelf": "binutils"})
    arch = check_run(["dpkg", "--print-architecture"]).stdout.decode().strip()
    version = manifest["version"]
    with tempfile.TemporaryDirectory(prefix="kr_deb_") as temp:
        out = os.path.join(temp, "out")
        check_run(["cpack", "-G", "DEB", "--config", manifest["cpack_config"], "-B", out])
        name = f"{manifest['package']}_{version}_{arch}.deb"
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        if debs != [name]:
            raise Failed(f"CPack made {debs}, not {name}")
        deb = os.path.join(out, name)

        fields = control_fields(deb)
        expected_fields = {"Package": manifest["package"], "Version": version,
                           "Architecture": arch, "Section": "utils", "Priority": "optional"}
        for field, value in expected_fields.items():
            if fields.get(field) != value:
                raise Failed(f"{field}: {fields.get(field)!r}, not {value!r}")
        if not re.fullmatch(r".+ <[^@ ]+@[^> ]+>", fields.get("Maintainer", "")):
            raise Failed(f"Maintainer: {fields.get('Maintainer')!r}")
        for program in manifest["programs"]:
            if program not in fields.get("Description", ""):
                raise Failed(f"the Description does not name {program}")

        found = contents(deb)
        wanted = expected_entries(manifest)
        if set(found) != set(wanted):
            raise Failed(f"package contents differ: missing {sorted(set(wanted) - set(found))}, "
                         f"extra {sorted(set(found) - set(wanted))}")
        for path, mode in wanted.items():
            if found[path] != (mode, "root/root"):
                raise Failed(f"{path}: {found[path]}, not {mode} root/root")

        root = os.path.join(temp, "root")
        check_run(["dpkg-deb", "-x", deb, root])
        for program in manifest["programs"]:
            binary = os.path.join(root, PREFIX, manifest["bindir"], program)
            sections = check_run(["readelf", "-S", "-W", binary]).stdout.decode()
            if ".symtab" in sections or ".debug_" in sections:
                raise Failed(f"{program} is not stripped")
        if fields.get("Depends") != shlibs_depends(temp, root, manifest):
            raise Failed(f"Depends: {fields.get('Depends')!r} is not what dpkg-shlibdeps gives")
        shown = check_run([os.path.join(root, PREFIX, manifest["bindir"], "kr_tints"), "/H"])
        if b"KR_TINTS.EXE Ver" not in shown.stdout:
            raise Failed("the packaged kr_tints does not run")

        build_man = os.path.join(manifest["build_dir"], "man")
        for language, page in man_page_paths(manifest):
            path = os.path.join(root, PREFIX, page)
            check_gzip_9n(path)
            built = os.path.join(build_man, page.split("/", 2)[2])
            if not filecmp.cmp(path, built, shallow=False):
                raise Failed(f"{page} is not the page the build made")
        docdir = os.path.join(root, PREFIX, manifest["docdir"])
        changelog = os.path.join(docdir, "changelog.gz")
        check_gzip_9n(changelog)
        with gzip.open(changelog, "rt", encoding="utf-8") as f:
            first = f.readline()
        if not first.startswith(f"{manifest['package']} ({version}) "):
            raise Failed(f"the changelog starts {first!r}")
        with open(os.path.join(docdir, "copyright"), encoding="utf-8") as f:
            copyright_lines = f.read().splitlines()
        if copyright_lines[0] != COPYRIGHT_FORMAT or "Files: *" not in copyright_lines or \
                not any(line.startswith("License: ") for line in copyright_lines):
            raise Failed("copyright is not in the machine-readable format")
        for path, source in example_files(manifest).items():
            if not filecmp.cmp(os.path.join(root, PREFIX, path), source, shallow=False):
                raise Failed(f"the packaged {path} differs from {source}")

        check_lintian(deb, os.path.join(manifest["source_dir"], "packaging", "lintian-overrides"))


if __name__ == "__main__":
    main_of(test)
