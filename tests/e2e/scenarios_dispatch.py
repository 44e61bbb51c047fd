"""Command line: which action each argument list selects, and what it prints.

Rows that reach a mode use the smallest color directory that makes the mode's
result certain: one collection file holding one record.
"""

from console_texts import FORMAT, FULL_BANNER, HOW_TO, TITLE, error
from program_model import (DEFAULT_NOW, KR_DATA, OLD_COLOR, SPRING, divine_file, divine_report,
                           epoch_of, random_select)
from scenario_runner import Scenario

# A working directory: Kairo's data file and the color directory it names.
SETUP = {"KR_DATA.DAT": KR_DATA, "COLOR/SPRING.COL": SPRING, "COLOR/KR_COLOR.DAT": OLD_COLOR}
# The same color directory, with no data file beside it.
NO_DATA = {"COLOR/SPRING.COL": SPRING, "COLOR/KR_COLOR.DAT": OLD_COLOR}

_, SELECTED, SELECT_REPORT = random_select([("SPRING.COL", SPRING)], epoch_of(DEFAULT_NOW))
SELECT_RESULT = {"COLOR/KR_COLOR.DAT": SELECTED}
DIVINE_RESULT = {"COLOR/KR_COLOR.DAT": divine_file(DEFAULT_NOW)}

HELP = FULL_BANNER + HOW_TO
E1, E2, E8 = error(1), error(2), error(8)
VERSION = b"kr_tints 4.0.0\n"
GNU_WORDS = "the GNU convention of a Linux command"


def row(name, args, files, stdout, status=0, expect=None, posix_only=None, dos_only=None):
    return Scenario(name=name, args=args, files=files, expect_stdout=stdout,
                    expect_status=status, expect_files=expect or {}, posix_only=posix_only,
                    dos_only=dos_only)


SCENARIOS = [
    # No words: the format screen; nothing is read or written.
    row("no words in an empty directory", [], {}, FULL_BANNER + FORMAT),
    row("no words beside a data file", [], SETUP, FULL_BANNER + FORMAT),

    # Help words need no data file and take no path.
    row("/h", ["/h"], {}, HELP),
    row("-H", ["-H"], {}, HELP),
    row("/?", ["/?"], {}, HELP),
    row("-?", ["-?"], SETUP, HELP),
    row("/H with a path", ["/H", "COLOR"], NO_DATA, E1, 1),
    row("/? with a path", ["/?", "COLOR"], NO_DATA, E1, 1),

    # The POSIX command also takes the two words every Linux command takes,
    # exactly as spelled and alone; DOS, and every other spelling, stay error 1.
    row("--help on POSIX", ["--help"], SETUP, HELP, posix_only=GNU_WORDS),
    row("--version on POSIX", ["--version"], SETUP, VERSION, posix_only=GNU_WORDS),
    row("--help on DOS", ["--help"], SETUP, E1, 1, dos_only=GNU_WORDS),
    row("--version on DOS", ["--version"], SETUP, E1, 1, dos_only=GNU_WORDS),
    row("--HELP", ["--HELP"], SETUP, E1, 1),
    row("--Version", ["--Version"], SETUP, E1, 1),
    row("-help", ["-help"], SETUP, E1, 1),
    row("--help with a path", ["--help", "COLOR"], NO_DATA, E1, 1),
    row("--version with a path", ["--version", "COLOR"], NO_DATA, E1, 1),

    # Two characters that are not help, and words of the wrong length.
    row("/A", ["/A"], SETUP, E1, 1),
    row("-x", ["-x"], SETUP, E1, 1),
    row("/R alone", ["/R"], SETUP, E1, 1),
    row("a lone switch character /", ["/"], SETUP, E1, 1),
    row("a lone switch character -", ["-"], SETUP, E1, 1),
    row("five characters /XN10 without a data file", ["/XN10"], {}, E1, 1),
    row("five characters /XN10", ["/XN10"], SETUP, E1, 1),
    row("five characters /RN12 with a path", ["/RN12", "COLOR"], NO_DATA, E1, 1),
    row("two characters with a path: /G", ["/G", "COLOR"], NO_DATA, E1, 1),

    # No switch character: refused before the data file is looked for.
    row("RN without switch", ["RN"], {}, E1, 1),
    row("RNX without switch", ["RNX"], {}, E1, 1),
    row("XN5 without switch", ["XN5"], {}, E1, 1),
    row("RN without switch with a path", ["RN", "COLOR"], NO_DATA, E1, 1),
    row("the empty word", [""], {}, E1, 1, posix_only="DOS cannot pass an empty word"),
    row("the empty word with a path", ["", "COLOR"], NO_DATA, E1, 1,
        posix_only="DOS cannot pass an empty word"),
    # An empty path word (an unset variable in a script) is no directory:
    # never the root directory.
    row("/GS with an empty path word", ["/GS", ""], NO_DATA, E1, 1,
        posix_only="DOS cannot pass an empty word"),
    row("/RS with an empty path word", ["/RS", ""], NO_DATA, E1, 1,
        posix_only="DOS cannot pass an empty word"),

    # Option words are matched regardless of letter case, either switch.
    row("/RN", ["/RN"], SETUP, TITLE + SELECT_REPORT, 0, SELECT_RESULT),
    row("/rn", ["/rn"], SETUP, TITLE + SELECT_REPORT, 0, SELECT_RESULT),
    row("/Rn", ["/Rn"], SETUP, TITLE + SELECT_REPORT, 0, SELECT_RESULT),
    row("-RN", ["-RN"], SETUP, TITLE + SELECT_REPORT, 0, SELECT_RESULT),
    row("-rs", ["-rs"], SETUP, SELECT_REPORT, 0, SELECT_RESULT),
    row("/RS with a path and no data file", ["/RS", "COLOR"], NO_DATA, SELECT_REPORT, 0,
        SELECT_RESULT),
    row("/gn", ["/gn"], SETUP, TITLE + divine_report(DEFAULT_NOW), 0, DIVINE_RESULT),
    row("-GS with a path", ["-GS", "COLOR"], NO_DATA, divine_report(DEFAULT_NOW), 0,
        DIVINE_RESULT),

    # Three or four characters: the data file is read before the word is matched.
    row("/ZZ without a data file", ["/ZZ"], NO_DATA, E2, 1),
    row("/ZZ with a data file", ["/ZZ"], SETUP, E1, 1),
    row("/ZZ with a path", ["/ZZ", "COLOR"], NO_DATA, E1, 1),
    row("/HH without a data file", ["/HH"], {}, E2, 1),
    row("/RN without a data file", ["/RN"], NO_DATA, E2, 1),
    row("/XR5 without a data file", ["/XR5"], NO_DATA, E2, 1),
    row("/XR5", ["/XR5"], SETUP, E1, 1),
    row("/RN5", ["/RN5"], SETUP, E1, 1),
    row("/RNS", ["/RNS"], SETUP, E1, 1),
    row("-GS1 with a path", ["-GS1", "COLOR"], NO_DATA, E1, 1),

    # A ratio that is not 1 to 9: error 8, and no title header.
    row("/XN0", ["/XN0"], SETUP, E8, 1),
    row("/XNa", ["/XNa"], SETUP, E8, 1),
    row("/XNN", ["/XNN"], SETUP, E8, 1),
    row("/xs0", ["/xs0"], SETUP, E8, 1),
    row("-XS-", ["-XS-"], SETUP, E8, 1),
    row("/XN0 with a path", ["/XN0", "COLOR"], NO_DATA, E8, 1),
    row("/XNa with a path", ["/XNa", "COLOR"], NO_DATA, E8, 1),
    row("/XN0 without a data file", ["/XN0"], NO_DATA, E2, 1),
    row("/XNN without a data file", ["/XNN"], NO_DATA, E2, 1),

    # Three words, even when the first two would do.
    row("three words", ["/RN", "COLOR", "COLOR"], SETUP, E1, 1),
    row("three words of help", ["/H", "A", "B"], {}, E1, 1),

    # The path argument: at most 114 characters; refused before anything is read.
    row("a path of 115 characters", ["/RS", ".\\" * 55 + "COLOR"], SETUP, E1, 1),
    row("a path of 114 characters is taken", ["/RN", "A" * 114], SETUP,
        TITLE + error(3), 1),
    row("a path of 114 characters reaching the directory", ["/RS", ".\\" * 54 + "COLOR1"],
        {"COLOR1/SPRING.COL": SPRING}, SELECT_REPORT, 0,
        {"COLOR1/KR_COLOR.DAT": SELECTED},
        posix_only="DOS paths are limited to fewer characters"),
    row("a path with a drive letter", ["/RS", "B:\\KR\\COLOR"], {"B:/KR/COLOR/SPRING.COL": SPRING},
        SELECT_REPORT, 0, {"B:/KR/COLOR/KR_COLOR.DAT": SELECTED},
        posix_only="the drive letter is an ordinary directory name on POSIX"),
    row("a path that ends in a backslash", ["/RS", "COLOR\\"], NO_DATA, SELECT_REPORT, 0,
        SELECT_RESULT, posix_only="DOS need not accept a doubled backslash"),
]
