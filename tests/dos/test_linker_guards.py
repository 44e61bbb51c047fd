#!/usr/bin/env python3
"""The DOS linker script's guards: a namespace-scope object with a
constructor (the DOS start-up runs none) and a program that outgrows its one
64 KiB segment must both fail to link, and a program with neither links.

  python3 tests/dos/test_linker_guards.py --cxx g++ --ld ld \\
      --script platform/dos/dos.ld --start build/platform/dos/start.o
"""

import argparse
import os
import subprocess
import sys
import tempfile
import unittest

OPTIONS = None
FLAGS = ["-m16", "-march=i386", "-ffreestanding", "-fno-exceptions", "-fno-rtti", "-nostdlib",
         "-fno-pic", "-fno-pie", "-Os", "-fno-asynchronous-unwind-tables",
         "-fno-threadsafe-statics", "-c"]
ENTRY = 'extern "C" char dos_command_tail[128];\nchar dos_command_tail[128];\n' \
        'extern "C" [[noreturn]] void dos_main() { for (;;) {} }\n'

ROWS = [
    ("plain data", "int counter = 3;\nchar table[40000];\n", None),
    ("constructor", "struct S { int v; S() : v(3) {} };\nS s;\n",
     "a namespace-scope object has a constructor"),
    ("too large", "char table[60000];\n", "code, data and stack exceed one 64 KiB segment"),
]


class LinkerGuards(unittest.TestCase):
    def link(self, source: str) -> subprocess.CompletedProcess:
        with tempfile.TemporaryDirectory() as work:
            cpp = os.path.join(work, "program.cpp")
            with open(cpp, "w") as f:
                f.write(ENTRY + source)
            obj = os.path.join(work, "program.o")
            subprocess.run([OPTIONS.cxx, *FLAGS, cpp, "-o", obj], check=True)
            return subprocess.run([OPTIONS.ld, "-m", "elf_i386", "--no-warn-rwx-segments", "-T",
                                   OPTIONS.script, "-o", os.path.join(work, "program.elf"),
                                   OPTIONS.start, obj],
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)

    def test_guards(self):
        for name, source, refusal in ROWS:
            with self.subTest(name):
                done = self.link(source)
                if refusal is None:
                    self.assertEqual(done.returncode, 0, done.stdout)
                else:
                    self.assertNotEqual(done.returncode, 0)
                    self.assertIn(refusal, done.stdout)


def main() -> int:
    global OPTIONS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--cxx", "--ld", "--script", "--start"):
        parser.add_argument(option, required=True)
    OPTIONS, rest = parser.parse_known_args()
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
