#!/usr/bin/env python3
"""Pictures of KR_TINTS.EXE on an NEC PC-98 screen, taken from DOSBox-X's
frames: the usage screen (/H) and a random-select report (/RS) on a copy of
the example color directory, with the DOS clock frozen so that the draw is
the same every time.

  KR_DOSX_MODULES=build/dosbox-x/guarded/node_modules \\
  python3 tests/dos/dosx_pictures.py --exe build/platform/dos/KR_TINTS.EXE \\
      --tools build/tests/dos --out docs
"""

import argparse
import base64
import os
import shutil
import struct
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))

import dosbox_session  # noqa: E402
import dosx_session  # noqa: E402

NOW = "2026-03-14 14:05:07"
PICTURES = {"KR-PICTURE-HELP": "kr_tints_pc98_help.png",
            "KR-PICTURE-RS": "kr_tints_pc98_rs.png"}


def png(width: int, height: int, rgb: bytes) -> bytes:
    """An 8-bit RGB PNG, each row unfiltered."""
    row = width * 3
    if len(rgb) != row * height:
        raise ValueError(f"a {width}x{height} frame of {len(rgb)} bytes")
    raw = b"".join(b"\0" + rgb[y * row:(y + 1) * row] for y in range(height))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# The PC-98 console's sequence that hides the cursor: a blinking cursor
# would make two runs give two different pictures.
HIDE_CURSOR = b"\x1b[>5h"


def batch():
    # Each picture is taken once the screen has stood still a second
    # (SVCTEST HOLD waits for the real clock), by a mark echoed to NUL.
    return [
        "TYPE D:\\NOCURSOR.TXT",
        "D:\\FAKECLK.COM",
        f"D:\\SETCLK.EXE {NOW} >NUL",
        "C:",
        "CD \\KR",
        "KR_TINTS /H",
        "D:\\SVCTEST.EXE HOLD >NUL",
        "ECHO KR-PICTURE-HELP>NUL",
        "CLS",
        "ECHO ON",
        "KR_TINTS /RS",
        "@ECHO OFF",
        "D:\\SVCTEST.EXE HOLD >NUL",
        "ECHO KR-PICTURE-RS>NUL",
    ]


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="KR_TINTS.EXE")
    parser.add_argument("--tools", required=True, help="where FAKECLK.COM, SETCLK.EXE and "
                        "SVCTEST.EXE are")
    parser.add_argument("--out", required=True, help="the folder for the PNG files")
    options = parser.parse_args()
    reason = dosx_session.missing()
    if reason:
        print(reason)
        return 1
    with tempfile.TemporaryDirectory(prefix="kr_dosx_pictures_") as work:
        color, drive = os.path.join(work, "c"), os.path.join(work, "d")
        shutil.copytree(os.path.join(ROOT, "examples"), os.path.join(color, "KR"))
        shutil.copy(options.exe, os.path.join(color, "KR", "KR_TINTS.EXE"))
        os.makedirs(drive)
        for tool in ("FAKECLK.COM", "SETCLK.EXE", "SVCTEST.EXE"):
            shutil.copy(os.path.join(options.tools, tool), drive)
        with open(os.path.join(drive, "NOCURSOR.TXT"), "wb") as f:
            f.write(HIDE_CURSOR)
        dosbox_session.write_batch(os.path.join(drive, "RUN.BAT"), batch())
        session = dosx_session.run_batch({"C": color, "D": drive}, "D:\\RUN.BAT", timeout=60,
                                         machine="pc98", frames=list(PICTURES))
    os.makedirs(options.out, exist_ok=True)
    for mark, name in PICTURES.items():
        frame = session["frames"].get(mark)
        if frame is None:
            print(f"no frame for {mark}: the session showed no screen")
            return 1
        with open(os.path.join(options.out, name), "wb") as f:
            f.write(png(frame["width"], frame["height"], base64.b64decode(frame["rgb"])))
        print(f"{os.path.join(options.out, name)}: {frame['width']}x{frame['height']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
