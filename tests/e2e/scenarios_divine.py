"""Divine-will mode (/GN, /GS): a generated color set named after the time.

The expected color file comes from the generator model seeded with the
run's calendar time: 45 draws over 16 for the palette lines, then 16 draws
over 8 for the attribute line, in field order.
"""

from console_texts import TITLE, error
from program_model import OLD_COLOR, divine_file, divine_report, time_with_seed
from scenario_runner import Scenario

COLOR = "COLOR/KR_COLOR.DAT"


def generated(name, now, args=("/GS", "COLOR"), files=None, header=False, posix_only=None,
              target=COLOR, extra=None):
    files = {"COLOR": None} if files is None else files
    expect = {target: divine_file(now)}
    expect.update(extra or {})
    return Scenario(name=name, args=list(args), now=now, files=files,
                    expect_stdout=(TITLE if header else b"") + divine_report(now),
                    expect_files=expect, posix_only=posix_only)


def refused(name, args, files, header=False, modes=None, unprivileged=False, posix_only=None):
    return Scenario(name=name, args=args, files=files,
                    expect_stdout=(TITLE if header else b"") + error(6), expect_status=1,
                    modes=modes or {}, unprivileged=unprivileged, posix_only=posix_only)


SCENARIOS = [
    generated("divine: 00:00:00 on 1 January", "2024-01-01 00:00:00"),
    generated("divine: 09:05:07 on 3 January", "2023-01-03 09:05:07"),
    generated("divine: 14:05:07 on 14 March", "2024-03-14 14:05:07"),
    generated("divine: 23:59:59 on 31 December", "1999-12-31 23:59:59"),
    generated("divine: a seed of 0", time_with_seed(0)),
    generated("divine: a seed of 65535", time_with_seed(65535)),
    generated("divine: the same seed 65536 seconds later", time_with_seed(0, "2024-06-01 00:00:00")),
    generated("divine: past the signed 32-bit second count", "2038-01-19 03:14:08"),
    generated("divine: /GN prints the title header", "2024-03-14 14:05:07", ["/GN", "COLOR"],
              header=True),
    generated("divine: replaces an old color file", "2024-03-14 14:05:07",
              files={COLOR: OLD_COLOR}),
    generated("divine: a stale temporary file is cleared away", "2024-03-14 14:05:07",
              files={COLOR: OLD_COLOR, "COLOR/~~~~~~00.$$$": b"left by an earlier run\r\n"},
              extra={"COLOR/~~~~~~00.$$$": None}),
    generated("divine: the color directory as the current directory", "2024-03-14 14:05:07",
              ["/GS", "."], files={}, target="KR_COLOR.DAT"),
    generated("divine: an existing color file is found regardless of case",
              "2024-03-14 14:05:07", files={"COLOR/kr_color.dat": OLD_COLOR},
              target="COLOR/kr_color.dat", extra={COLOR: None},
              posix_only="lower-case spelling of a host file"),

    refused("divine: no color directory", ["/GS", "NOCOLOR"], {}),
    refused("divine: no color directory, header variant", ["/GN", "NOCOLOR"], {"COLOR": None},
            header=True),
    refused("divine: read-only color file", ["/GS", "COLOR"], {COLOR: OLD_COLOR},
            modes={COLOR: 0o444}, posix_only="host permission bits"),
    refused("divine: read-only color file, header variant", ["/GN", "COLOR"], {COLOR: OLD_COLOR},
            header=True, modes={COLOR: 0o444}, posix_only="host permission bits"),
    refused("divine: nothing can be created in the color directory", ["/GS", "COLOR"],
            {COLOR: OLD_COLOR}, modes={"COLOR": 0o555}, unprivileged=True,
            posix_only="host permission bits"),
]
