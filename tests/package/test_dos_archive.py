"""The DOS release: KR_TINTS.LZH holds KR_TINTS.EXE and KR_TINTS.DOC under
8.3 names in capitals; lhasa, a second and independent LHA tool, extracts
them; the EXE is the build's, byte for byte; the DOC is Shift-JIS with CR LF
line ends, at most 80 columns a line and a Ctrl-Z at its end, and says what
a DOS user needs; KR_TINTS.ZIP holds the same two files; and DOSBox runs the
extracted EXE; jlha extracts the same files under their DOS names.

Usage: test_dos_archive.py MANIFEST
"""

import os
import re
import shutil
import struct
import sys
import tempfile
import zipfile

from package_support import (Failed, check_run, load_manifest, main_of, messages, normalized,
                             require_tools)

MEMBERS = ["KR_TINTS.EXE", "KR_TINTS.DOC"]
NAME_83 = re.compile(r"[A-Z0-9_$~!#%&'()@^{}-]{1,8}(\.[A-Z0-9_$~!#%&'()@^{}-]{1,3})?")
MAX_COLUMNS = 80
# What the document must say, beyond every option and message.
DOC_TOPICS = ["80386", "MS-DOS 3.0", "MS-DOS 3.3", "KR.BAT", "echo off", "KR_TINTS [/Com] {Path}",
              "KR_DATA.DAT", "KR_HUE", "ERRORLEVEL", "~~~~~~nn.$$$", "Abort, Retry, Fail?",
              "Ctrl-C", "126 文字", "114", "KR_TINTS needs an 80386 or later."]
OPTIONS = ["/RN", "/RS", "/GN", "/GS", "/XN", "/XS", "/XNn", "/XSn", "/FN", "/FS", "/H", "/?"]


def lzh_members(path: str):
    """(name, method, header level) of each member, read from the headers
    themselves (levels 0 and 1), checksums checked."""
    with open(path, "rb") as f:
        data = f.read()
    members, at = [], 0
    while at < len(data) and data[at] != 0:
        size, checksum = data[at], data[at + 1]
        header = data[at + 2:at + 2 + size]
        if sum(header) & 0xFF != checksum:
            raise Failed(f"LZH header at {at}: bad checksum")
        method = header[0:5].decode("ascii")
        packed = struct.unpack_from("<I", header, 5)[0]
        level = header[18]
        if level not in (0, 1):
            raise Failed(f"LZH header at {at}: level {level}")
        name = header[20:20 + header[19]].decode("ascii")
        members.append((name, method, level))
        at += 2 + size + packed  # level 1: the packed size counts the extended headers
    if at != len(data) - 1:
        raise Failed(f"KR_TINTS.LZH does not end with its end mark at {at} of {len(data)}")
    return members


def check_doc(doc: bytes, manifest: dict) -> None:
    if not doc.endswith(b"\r\n\x1a") or doc.count(b"\x1a") != 1:
        raise Failed("KR_TINTS.DOC does not end in CR LF and one Ctrl-Z")
    body = doc[:-1]
    lines = body.split(b"\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        if b"\r" in line or b"\n" in line:
            raise Failed(f"KR_TINTS.DOC line {number} has a CR or LF that is not CR LF")
        if len(line) > MAX_COLUMNS:  # one column per Shift-JIS byte
            raise Failed(f"KR_TINTS.DOC line {number} is {len(line)} columns")
    try:
        text = body.decode("cp932")
    except UnicodeDecodeError as error:
        raise Failed(f"KR_TINTS.DOC is not CP932 at byte {error.start}")
    major, minor = manifest["version"].split(".")[:2]
    flat = normalized(text)
    for word in [f"Ver{major}.{minor}"] + DOC_TOPICS + OPTIONS + messages(manifest):
        if normalized(word) not in flat:
            raise Failed(f"KR_TINTS.DOC does not mention {word!r}")


def run_in_dosbox(directory: str, manifest: dict) -> None:
    """Runs the extracted KR_TINTS.EXE: /H beside the POSIX build's /H, and
    /GS on a copy of the examples found through their KR_DATA.DAT."""
    sys.path.insert(0, os.path.join(manifest["source_dir"], "tests", "lib"))
    import dosbox_session
    examples = os.path.join(directory, "EX")
    shutil.copytree(os.path.join(manifest["source_dir"], "examples"), examples)
    lines = ["C:", "CD \\EX", "C:\\KR_TINTS.EXE /H >C:\\H.OUT"]
    lines += dosbox_session.record_status("H", "C:\\H.ST")
    lines += ["C:\\KR_TINTS.EXE /GS >C:\\G.OUT"]
    lines += dosbox_session.record_status("G", "C:\\G.ST")
    dosbox_session.write_batch(os.path.join(directory, "RUN.BAT"), lines)
    dosbox_session.run_batch({"C": directory}, "C:\\RUN.BAT", timeout=120)

    def read(name):
        for found in os.listdir(directory):
            if found.upper() == name:
                with open(os.path.join(directory, found), "rb") as f:
                    return f.read()
        raise Failed(f"DOSBox left no {name}")

    posix = check_run([manifest["programs"]["kr_tints"], "/H"]).stdout
    if dosbox_session.status_of(read("H.ST")) != 0 or read("H.OUT") != posix.replace(b"\n", b"\r\n"):
        raise Failed(f"KR_TINTS.EXE /H in DOSBox: {read('H.OUT')[:200]!r}")
    color = os.path.join(examples, "COLOR", "KR_COLOR.DAT")
    with open(color, "rb") as f:
        written = f.read()
    if dosbox_session.status_of(read("G.ST")) != 0 or len(written) != 239 or \
            not written.endswith("神の思し召し\r\n".encode("cp932")):
        raise Failed(f"KR_TINTS.EXE /GS in DOSBox: {read('G.OUT')!r}, KR_COLOR.DAT {written[-30:]!r}")
    if "KR_COLOR.DAT を書き換えました。".encode("cp932") not in read("G.OUT"):
        raise Failed(f"KR_TINTS.EXE /GS in DOSBox reported {read('G.OUT')!r}")


def test(argv):
    manifest = load_manifest(argv[0])
    # jlha and zip make the archive; without them the build leaves it out.
    require_tools({"jlha": "jlha-utils", "zip": "zip", "lhasa": "lhasa", "dosbox": "dosbox"})
    archive_dir = manifest["dos_archive_dir"]
    lzh = os.path.join(archive_dir, "KR_TINTS.LZH")
    members = lzh_members(lzh)
    if sorted(name for name, _, _ in members) != sorted(MEMBERS):
        raise Failed(f"KR_TINTS.LZH holds {members}")
    for name, method, level in members:
        if not NAME_83.fullmatch(name) or method not in ("-lh5-", "-lh0-") or level != 1:
            raise Failed(f"KR_TINTS.LZH member {name}: {method}, level {level}")

    with open(manifest["dos_exe"], "rb") as f:
        built_exe = f.read()
    with tempfile.TemporaryDirectory(prefix="kr_dosarc_") as temp:
        extracted = os.path.join(temp, "lzh")
        os.mkdir(extracted)
        check_run(["lhasa", "t", lzh])
        check_run(["lhasa", f"xqw={extracted}", lzh])
        names = os.listdir(extracted)
        # lhasa writes the capital DOS names in small letters, as DOS users expect on Unix.
        if sorted(n.upper() for n in names) != sorted(MEMBERS) or \
                not all(NAME_83.fullmatch(n.upper()) for n in names):
            raise Failed(f"lhasa extracted {names}")
        files = {}
        for name in names:
            with open(os.path.join(extracted, name), "rb") as f:
                files[name.upper()] = f.read()
        if files["KR_TINTS.EXE"] != built_exe:
            raise Failed("the archived KR_TINTS.EXE is not the build's")
        check_doc(files["KR_TINTS.DOC"], manifest)

        # jlha, as a Linux user unpacks it: the DOS names as they are.
        by_jlha = os.path.join(temp, "jlha")
        os.mkdir(by_jlha)
        check_run(["jlha", f"xqw={by_jlha}", lzh])
        if sorted(os.listdir(by_jlha)) != sorted(MEMBERS):
            raise Failed(f"jlha extracted {os.listdir(by_jlha)}")
        for name in MEMBERS:
            with open(os.path.join(by_jlha, name), "rb") as f:
                if f.read() != files[name]:
                    raise Failed(f"jlha and lhasa extract different {name}")

        with zipfile.ZipFile(os.path.join(archive_dir, "KR_TINTS.ZIP")) as archive:
            infos = archive.infolist()
            if sorted(i.filename for i in infos) != sorted(MEMBERS):
                raise Failed(f"KR_TINTS.ZIP holds {[i.filename for i in infos]}")
            for info in infos:
                if info.create_system != 0 or archive.read(info) != files[info.filename]:
                    raise Failed(f"KR_TINTS.ZIP {info.filename} is not the DOS file of the LZH")

        run_in_dosbox(extracted, manifest)


if __name__ == "__main__":
    main_of(test)
