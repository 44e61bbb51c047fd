#!/usr/bin/env python3
"""The DOS target's own rules, without DOSBox: which words a DOS command line
can carry, and how DOS text output comes back (CR LF to LF, anything else
flagged)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))

import dos_target  # noqa: E402


class CommandTail(unittest.TestCase):
    def test_words_become_one_blank_separated_tail(self):
        rows = [
            (["/RN"], " /RN"),
            (["/XN7", "B:\\KR\\COLOR"], " /XN7 B:\\KR\\COLOR"),
            (["/gs", "100%"], " /gs 100%%"),  # % doubled for the batch file
            ([], ""),
        ]
        for args, tail in rows:
            with self.subTest(args=args):
                self.assertEqual(dos_target.command_tail(args), tail)

    def test_words_dos_cannot_carry_are_refused(self):
        rows = [[""], ["/RN", "A B"], ["a>b"], ["a<b"], ["a|b"], ['"q"'], ["tab\tword"],
                ["\u00e9"], ["/RN", "X" * 122]]
        for args in rows:
            with self.subTest(args=args):
                with self.assertRaises(ValueError):
                    dos_target.command_tail(args)

    def test_longest_tail_fits(self):
        self.assertEqual(len(dos_target.command_tail(["/RN", "X" * 121])), 126)


class DosText(unittest.TestCase):
    def test_cr_lf_becomes_lf_and_anything_else_is_a_problem(self):
        rows = [
            (b"a\r\nb\r\n", b"a\nb\n", False),
            (b"", b"", False),
            (b"no line end", b"no line end", False),
            (b"a\nb\r\n", b"a\nb\n", True),       # bare LF
            (b"a\rb\r\n", b"a\rb\n", True),       # lone CR
            (b"a\r\r\n", b"a\r\n", True),         # CR before CR LF
            (b"\x1b[2J\r\n", b"\x1b[2J\n", False),
        ]
        for data, text, flagged in rows:
            with self.subTest(data=data):
                got, problem = dos_target.from_dos_text(data)
                self.assertEqual(got, text)
                self.assertEqual(problem is not None, flagged)


if __name__ == "__main__":
    unittest.main(verbosity=2)
