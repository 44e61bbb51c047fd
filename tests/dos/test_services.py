#!/usr/bin/env python3
"""Tests each DOS service of the platform layer in one DOSBox session:
SVCTEST.EXE runs every group, and the results are judged here.  A full
floppy image shows that a short write is a failed one, in SVCTEST.EXE and
in KR_TINTS.EXE's filing mode.  FAILCALL.COM raises a critical error and a
Ctrl-C for the start-up code's handlers, and fails directory searches; a
program started with a long command tail must refuse it.

  python3 tests/dos/test_services.py --tools build/tests/dos \
      --exe build/platform/dos/KR_TINTS.EXE
"""

import argparse
import calendar
import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))

import dosbox_session  # noqa: E402
import floppy  # noqa: E402
from console_texts import error, sjis  # noqa: E402
from program_model import divine_file, on_disk, pending_file  # noqa: E402

TOOLS_DIR = ""
EXE = ""

# Fixtures of the FILES group: D.DAT is a directory, which attribute 0 must
# not list and nothing may replace; SUB is an empty directory for the
# recovery of an unfinished replacement; the GD names sort out the wildcard
# rules.
FIXTURES = {
    "A.DAT": b"abc\r\n",
    "B.DAT": b"0123456789",
    "T.TXT": b"one\r\ntwo\x1athree",
    "GD0314_3.DAT": b"xyz",
    "GD0314_.DAT": b"xy",
    "GD314_3.DAT": b"x",
    "GD0314_3.COL": b"x",
}

# What the FILES group must leave: A.DAT appended to and cut back, B.DAT
# replaced, new files installed as Q2.TXT and S2.TXT; every other file it made
# (renamed, refused, temporary, backup) removed again.
AFTER_FILES = dict(FIXTURES, **{"A.DAT": b"abc\r\ne\r\n", "B.DAT": b"s\r\n",
                                "Q2.TXT": b"q\r\n", "S2.TXT": b"t\r\n"})

# Four records (936 bytes): the fifth no longer fits the file's last cluster.
FULL_DISK_NOW = "2024-03-14 12:00:00"
FULL_DISK_COLOR = divine_file(FULL_DISK_NOW)
FULL_DISK_PENDING = pending_file(
    [divine_file(f"2024-03-14 09:0{minute}:00") for minute in range(4)])

# The search of *.DAT whose find first (1) or first find next (2) fails with
# access denied (5), which is a directory that cannot be read, or with no
# more files (18), which is no match.
SEARCH_FAULTS = {"LISTU1": (1, 5), "LISTU2": (2, 5), "LISTN": (1, 18)}

# Command tails of these lengths start KR_TINTS.EXE with /GS and a directory
# of its own, padded with blanks: the PSP holds 126 characters and a CR, so
# a longer tail (DOS 7, 4DOS) is refused, not cut.
TAIL_LENGTHS = (126, 127, 200)

CLOCKS = ["1980-01-01 00:00:00", "2000-02-29 12:34:56", "2024-02-29 23:59:58",
          "2024-03-01 00:00:00", "2038-01-19 03:14:08", "2099-12-31 23:59:59"]


def clock_line(now: str) -> bytes:
    t = time.strptime(now, "%Y-%m-%d %H:%M:%S")
    epoch = calendar.timegm(t)
    return f"{t.tm_mon} {t.tm_mday} {t.tm_hour} {t.tm_min} {t.tm_sec} {epoch}\r\n".encode()


class DosServices(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="kr_svc_")
        root = cls.temp.name
        cls.disk = os.path.join(root, "c")
        cls.tools = os.path.join(root, "d")
        cls.out = os.path.join(cls.tools, "O")
        fixtures = os.path.join(cls.disk, "SVC")
        os.makedirs(os.path.join(fixtures, "D.DAT"))
        os.makedirs(os.path.join(fixtures, "SUB"))
        os.makedirs(cls.out)
        for name, content in FIXTURES.items():
            with open(os.path.join(fixtures, name), "wb") as f:
                f.write(content)
        for name in TAIL_LENGTHS:
            os.makedirs(os.path.join(cls.disk, f"TAIL{name}"))
        for tool in ("SVCTEST.EXE", "SETCLK.EXE", "FAKECLK.COM", "SETFAIL.EXE", "FAILCALL.COM"):
            copy(os.path.join(TOOLS_DIR, tool), os.path.join(cls.tools, tool))
        copy(EXE, os.path.join(cls.tools, "KR_TINTS.EXE"))
        with open(os.path.join(cls.tools, "COLOR.DAT"), "wb") as f:
            f.write(FULL_DISK_COLOR)
        with open(os.path.join(cls.tools, "PENDING.DAT"), "wb") as f:
            f.write(FULL_DISK_PENDING)
        image = os.path.join(root, "floppy.img")
        with open(image, "wb") as f:
            f.write(floppy.empty_floppy())
        lines = [
            # A program's .bss holds nothing of the one before it.
            "D:\\SVCTEST.EXE SOIL >D:\\O\\SOIL.OUT",
            "D:\\SVCTEST.EXE ZERO >D:\\O\\ZERO.OUT",
            "D:\\SVCTEST.EXE CONSOLE >D:\\O\\CNSL.OUT",
            "D:\\SVCTEST.EXE ARGS  /a   b\tc%%d >D:\\O\\ARGS.OUT",
            # Before FAKECLK the clock ticks: the frozen-clock check must see it.
            "D:\\SVCTEST.EXE HOLD >D:\\O\\HOLD1.OUT",
            "D:\\FAKECLK.COM",
            "D:\\FAILCALL.COM",
        ]
        for number, now in enumerate(CLOCKS):
            lines += [f"D:\\SETCLK.EXE {now} >D:\\O\\SET{number}.OUT",
                      f"D:\\SVCTEST.EXE CLOCK >D:\\O\\CLOCK{number}.OUT"]
        lines += [
            "D:\\SVCTEST.EXE HOLD >D:\\O\\HOLD2.OUT",
            "C:",
            "CD \\SVC",
            "D:\\SVCTEST.EXE FILES >D:\\O\\FILES.OUT",
            "D:\\SVCTEST.EXE EXIT 1 >D:\\O\\EXIT1.OUT",
            *dosbox_session.record_status("EXIT1", "D:\\O\\EXIT1.ST"),
            "COPY EXIT.TXT D:\\O\\EXIT1.TXT >NUL",
            "DEL EXIT.TXT",
            "D:\\SVCTEST.EXE EXIT 0 >D:\\O\\EXIT0.OUT",
            *dosbox_session.record_status("EXIT0", "D:\\O\\EXIT0.ST"),
            # The first file call of the next program meets a critical error,
            # then a Ctrl-C; then searches fail.
            "D:\\SETFAIL.EXE 1 C >D:\\O\\CRITSET.OUT",
            "D:\\SVCTEST.EXE OPEN A.DAT >D:\\O\\CRIT.OUT",
            "D:\\SETFAIL.EXE LOG >D:\\O\\CRITLOG.OUT",
            "D:\\SETFAIL.EXE 1 B >D:\\O\\BRKSET.OUT",
            "D:\\SVCTEST.EXE BREAK >D:\\O\\BRK.OUT",
            *dosbox_session.record_status("BRK", "D:\\O\\BRK.ST"),
            "D:\\SETFAIL.EXE LOG >D:\\O\\BRKLOG.OUT",
            *[line for name, (call, code) in SEARCH_FAULTS.items() for line in (
                f"D:\\SETFAIL.EXE {call} E {code} >D:\\O\\{name}.SET",
                f"D:\\SVCTEST.EXE LIST *.DAT >D:\\O\\{name}.OUT")],
            *[line for length in TAIL_LENGTHS for line in (
                f"D:\\SVCTEST.EXE TAIL {length} D:\\KR_TINTS.EXE /GS C:\\TAIL{length}"
                f" >D:\\O\\TAIL{length}.OUT",
                *dosbox_session.record_status(f"T{length}", f"D:\\O\\TAIL{length}.ST"))],
            # A pending collection file on a disk that then fills up: the
            # record to file needs a cluster more, so its write comes up short
            # and filing must fail with error 11.
            "COPY D:\\COLOR.DAT E:\\KR_COLOR.DAT >NUL",
            "COPY D:\\PENDING.DAT E:\\GD0314_0.DAT >NUL",
            "D:\\SVCTEST.EXE FILL E:\\FILL.DAT >D:\\O\\FILL.OUT",
            f"D:\\SETCLK.EXE {FULL_DISK_NOW} >D:\\O\\SETFULL.OUT",
            "D:\\KR_TINTS.EXE /FS E: >D:\\O\\FULL.OUT",
            *dosbox_session.record_status("FULL", "D:\\O\\FULL.ST"),
            "D:\\SVCTEST.EXE LIST E:\\*.* >D:\\O\\FULLDIR.OUT",
        ]
        dosbox_session.write_batch(os.path.join(cls.tools, "RUN.BAT"), lines)
        started = time.monotonic()
        dosbox_session.run_batch({"C": cls.disk, "D": cls.tools}, "D:\\RUN.BAT", timeout=120,
                                 floppies={"E": image})
        print(f"DOSBox session: {time.monotonic() - started:.1f} s", file=sys.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def output(self, name: str) -> bytes:
        path = os.path.join(self.out, name)
        self.assertTrue(os.path.exists(path), f"{name} was not written")
        with open(path, "rb") as f:
            return f.read()

    def test_console_turns_each_line_feed_into_cr_lf(self):
        # 127 characters, then a line end that falls on the output chunk's edge.
        self.assertEqual(self.output("CNSL.OUT"), b"a\r\nb\r\n\r\n" + b"c" * 127 + b"\r\nd\r\n")

    def test_start_up_clears_bss_of_an_odd_size(self):
        soiled, cleared = self.output("SOIL.OUT"), self.output("ZERO.OUT").split(b"\r\n")
        self.assertEqual(soiled, cleared[0] + b"\r\n")  # loaded at the same place
        self.assertEqual(cleared[1:], [b"3 CLEARED", b""])

    def test_command_tail_is_split_at_blanks(self):
        self.assertEqual(self.output("ARGS.OUT"), b"[ARGS][/a][b][c%d]\r\n")

    def test_clock_reads_as_set_and_calendar_time_is_utc_reckoning(self):
        for number, now in enumerate(CLOCKS):
            with self.subTest(now=now):
                self.assertEqual(self.output(f"SET{number}.OUT"), b"")
                self.assertEqual(self.output(f"CLOCK{number}.OUT"), clock_line(now))

    def test_clock_stands_still_only_with_fakeclk(self):
        self.assertEqual(self.output("HOLD1.OUT"), b"MOVED\r\n")
        self.assertEqual(self.output("HOLD2.OUT"), b"SAME\r\n")

    def test_file_services(self):
        report = self.output("FILES.OUT").decode("ascii")
        failures = [line for line in report.splitlines() if not line.startswith("PASS ")]
        self.assertEqual(failures, ["DONE"], report)

    def test_file_services_leave_the_disk_as_dos_reported(self):
        fixtures = os.path.join(self.disk, "SVC")
        self.assertEqual(os.listdir(os.path.join(fixtures, "SUB")), [])
        tree = {}
        for name in os.listdir(fixtures):
            path = os.path.join(fixtures, name)
            if os.path.isfile(path) and name != "EXIT.TXT":
                with open(path, "rb") as f:
                    tree[name] = f.read()
        self.assertEqual(tree, AFTER_FILES)

    def test_exit_status_and_exit_closes_open_files(self):
        self.assertEqual(self.output("EXIT1.ST"), b"S1\r\n")
        self.assertEqual(self.output("EXIT0.ST"), b"S0\r\n")
        self.assertEqual(self.output("EXIT1.TXT"), b"z\r\n")
        with open(os.path.join(self.disk, "SVC", "EXIT.TXT"), "rb") as f:
            self.assertEqual(f.read(), b"z\r\n")

    def test_critical_error_is_answered_fail_and_the_run_goes_on(self):
        self.assertEqual(self.output("CRITSET.OUT"), b"")
        self.assertTrue(self.output("CRITLOG.OUT").startswith(b"COUNT 1 FIRED 1 ANSWER 3\r\n"))
        self.assertEqual(self.output("CRIT.OUT"), b"3\r\nCONTINUED\r\n")  # kRefused

    def test_after_ctrl_c_nothing_changes_files_but_cleanup(self):
        self.assertEqual(self.output("BRKSET.OUT"), b"")
        self.assertTrue(self.output("BRKLOG.OUT").startswith(b"COUNT "))
        self.assertIn(b" FIRED 1 ", self.output("BRKLOG.OUT"))
        self.assertEqual(self.output("BRK.OUT"),
                         b"CREATED NOT WRITTEN CUT NOT RENAMED REFUSED REMOVED\r\nCONTINUED\r\n")
        self.assertEqual(self.output("BRK.ST"), b"S0\r\n")

    def test_search_errors_tell_unreadable_from_no_match(self):
        for name in SEARCH_FAULTS:
            self.assertEqual(self.output(f"{name}.SET"), b"")
        self.assertEqual(self.output("LISTU1.OUT"), b"UNREADABLE\r\n")
        lines = self.output("LISTU2.OUT").split(b"\r\n")
        self.assertEqual(len(lines), 3, lines)  # one file, then the failure
        self.assertEqual(lines[1:], [b"UNREADABLE", b""])
        self.assertEqual(self.output("LISTN.OUT"), b"")

    def test_a_tail_longer_than_the_psp_holds_is_error_1(self):
        written = os.listdir(os.path.join(self.disk, "TAIL126"))
        self.assertEqual(written, ["KR_COLOR.DAT"])
        self.assertEqual(self.output("TAIL126.ST"), b"S0\r\n")
        self.assertTrue(self.output("TAIL126.OUT").startswith(
            on_disk(sjis("  KR_COLOR.DAT を書き換えました。\n"))))
        for length in TAIL_LENGTHS[1:]:
            with self.subTest(length=length):
                self.assertEqual(self.output(f"TAIL{length}.OUT"), on_disk(error(1)))
                self.assertEqual(self.output(f"TAIL{length}.ST"), b"S1\r\n")
                self.assertEqual(os.listdir(os.path.join(self.disk, f"TAIL{length}")), [])

    def test_short_write_on_a_full_disk_is_a_failure(self):
        self.assertEqual(self.output("FILL.OUT"), b"WRITE FAILED\r\nCLOSE FAILED\r\n")
        self.assertEqual(self.output("SETFULL.OUT"), b"")
        self.assertEqual(self.output("FULL.OUT"), on_disk(error(11, "GD0314_0.DAT")))
        self.assertEqual(self.output("FULL.ST"), b"S1\r\n")
        # Filing then cuts the file back to its old size, but DOSBox's driver
        # for disk images ignores the zero-byte write that truncates on DOS
        # (on a mounted directory it works: see the FILES group), so the
        # pending file's bytes are not judged here.
        listing = sorted(line.split(b" ")[0] for line in self.output("FULLDIR.OUT").splitlines())
        self.assertEqual(listing, [b"FILL.DAT", b"GD0314_0.DAT", b"KR_COLOR.DAT"])


def copy(source: str, target: str) -> None:
    with open(source, "rb") as f, open(target, "wb") as g:
        g.write(f.read())


def main() -> int:
    global TOOLS_DIR, EXE
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tools", required=True, help="where SVCTEST.EXE and the clock tools are")
    parser.add_argument("--exe", required=True, help="KR_TINTS.EXE")
    options, rest = parser.parse_known_args()
    TOOLS_DIR = options.tools
    EXE = options.exe
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
