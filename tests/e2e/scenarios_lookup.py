"""Finding the color directory through the KR_HUE line of KR_DATA.DAT.

Each row runs /GS without a path argument beside the given KR_DATA.DAT, in a
directory holding the decoy directories OTHER and COL as well as COLOR (and
any the row adds).  The generated color file shows which directory the line
named: it must appear there and nowhere else.
"""

from console_texts import error
from program_model import DEFAULT_NOW, KR_DATA, divine_file, divine_report
from scenario_runner import Scenario

DIRS = {"COLOR": None, "OTHER": None, "COL": None}
KEY = b"KR_HUE=    "  # the key and five bytes that are skipped

WRITTEN = divine_file(DEFAULT_NOW)
REPORT = divine_report(DEFAULT_NOW)
LONG = b"A" * 127  # one whole piece of a long line


def found(name, data, directory="COLOR", dirs=None, posix_only=None):
    files = dict(DIRS, **(dirs or {}))
    files["KR_DATA.DAT"] = data
    return Scenario(name=name, args=["/GS"], files=files, expect_stdout=REPORT,
                    expect_files={directory + "/KR_COLOR.DAT": WRITTEN}, posix_only=posix_only)


def refused(name, data, code=9, stdout=None, files=None, posix_only=None):
    fixture = dict(DIRS, **(files or {}))
    fixture["KR_DATA.DAT"] = data
    return Scenario(name=name, args=["/GS"], files=fixture,
                    expect_stdout=error(code) if stdout is None else stdout,
                    expect_status=1, posix_only=posix_only)


# A valid generated color file in the current directory: a run that took the
# current directory instead of the root would file it.
HERE_COLOR = {"KR_COLOR.DAT": WRITTEN}

SCENARIOS = [
    found("KR_HUE: CR LF key line among others", KR_DATA),
    found("KR_HUE: bare LF line ends", b"KR_MENU=   A\nKR_HUE=    COLOR\nKR_EDIT=   B\n"),
    found("KR_HUE: last line without a line end loses nothing",
          b"KR_MENU=   A\r\nKR_HUE=    COLOR"),
    found("KR_HUE: the first line of the file", b"KR_HUE=    COLOR\r\n"),
    found("KR_HUE: a lower-case key does not match",
          b"kr_hue=    OTHER\r\nKR_HUE=    COLOR\r\n"),
    found("KR_HUE: a key after blanks does not match",
          b"  KR_HUE=  OTHER\r\nKR_HUE=    COLOR\r\n"),
    found("KR_HUE: the first of two key lines", b"KR_HUE=    COLOR\r\nKR_HUE=    OTHER\r\n"),
    found("KR_HUE: a key starting the second piece of a long line",
          LONG + b"KR_HUE=    COLOR\r\nKR_HUE=    OTHER\r\n"),
    found("KR_HUE: a key cut by the piece boundary does not count",
          b"A" * 126 + b"KR_HUE=    OTHER\r\nKR_HUE=    COLOR\r\n"),
    found("KR_HUE: bytes 7 to 11 may be anything", b"KR_HUE\x1a=\t#:COLOR\r\n"),
    found("KR_HUE: bytes 7 to 11 never reach the path", b"KR_HUEOTHERCOLOR\r\n"),
    found("KR_HUE: Ctrl-Z is an ordinary byte of the data file",
          b"KR_MENU=   A\x1a\r\n\x1aKR_HUE=    OTHER\r\nKR_HUE=    COLOR\r\n"),
    found("KR_HUE: a directory below a directory", b"KR_HUE=    KR\\COLOR\r\n", "KR/COLOR",
          {"KR/COLOR": None}),
    found("KR_HUE: a directory text of 114 characters",
          KEY + b".\\" * 54 + b"COLOR1\r\n", "COLOR1", {"COLOR1": None},
          posix_only="DOS paths are limited to fewer characters"),
    found("KR_HUE: a directory text ending in a backslash", KEY + b"COLOR\\\r\n",
          posix_only="DOS need not accept a doubled backslash"),
    found("KR_HUE: names are found regardless of case", b"KR_HUE=    color\r\n",
          posix_only="lower-case spelling of a host directory"),
    refused("KR_HUE: a directory text of 114 characters is taken",
            KEY + b"A" * 114 + b"\r\n", 6),
    refused("KR_HUE: a blank at the end is kept", KEY + b"COLOR \r\n", 6,
            posix_only="DOS drops trailing blanks of a name"),
    # An empty directory text would name the root directory of the drive:
    # error 9, and neither the root nor the current directory is written.
    Scenario(name="KR_HUE: an empty directory text is no directory", args=["/FS"],
             files=dict(HERE_COLOR, **{"KR_DATA.DAT": b"KR_HUE=    \r\n", "COLOR": None}),
             expect_stdout=error(9), expect_status=1),
    refused("KR_HUE: the padding alone at the end of the file", KEY),
    refused("KR_HUE: /GS with an empty directory text writes nothing", KEY + b"\r\n"),

    # No usable key line: error 9.
    refused("KR_HUE: no key line", b"KR_MENU=   A\r\nKR_EDIT=   B\r\n"),
    refused("KR_HUE: an empty data file", b""),
    refused("KR_HUE: only a key in other letter case", b"Kr_Hue=    COLOR\r\n"),
    refused("KR_HUE: the key alone", b"KR_HUE\r\n"),
    refused("KR_HUE: the key alone at the end of the file", b"KR_HUE"),
    refused("KR_HUE: ten bytes before the line end", b"KR_HUE1234\r\n"),
    refused("KR_HUE: ten bytes before a bare line feed", b"KR_HUE1234\n"),
    refused("KR_HUE: ten bytes at the end of the file", b"KR_MENU=   A\r\nKR_HUE1234"),
    refused("KR_HUE: a short first key line wins over a later one",
            b"KR_HUE\r\nKR_HUE=    COLOR\r\n"),
    refused("KR_HUE: a directory text of 115 characters", KEY + b"A" * 115 + b"\n"),
    refused("KR_HUE: a key line longer than a piece", KEY + b"A" * 115 + b"\r\n"),
    refused("KR_HUE: 116 characters at the end of the file", KEY + b"A" * 116),
    Scenario(name="KR_HUE: no data file", args=["/GS"], files=dict(DIRS),
             expect_stdout=error(2), expect_status=1),
    Scenario(name="KR_HUE: the header variant prints nothing before error 9", args=["/GN"],
             files=dict(DIRS, **{"KR_DATA.DAT": b"KR_MENU=   A\r\n"}),
             expect_stdout=error(9), expect_status=1),
]
