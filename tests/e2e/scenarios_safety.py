"""What every mode keeps on disk: debris of killed runs cleared away, the
color file's permission bits and link kept, names taken by something other
than a file refused, links of other users not followed, a directory that
cannot be read or is held by another run reported, and nothing written in
each refused case.

All runs are on 14 March.  Rows that need host links, FIFOs, permission bits
or locks are POSIX only; rows that give a link another owner need the
superuser.
"""

from console_texts import error, filing_report
from program_model import (OLD_COLOR, SPRING, divine_file, divine_report, epoch_of, pending_file,
                           random_select, text_pieces)
from scenario_runner import Scenario

NOW = "2024-03-14 12:00:00"
COLOR = "COLOR/KR_COLOR.DAT"
GENERATED = divine_file("2024-03-13 22:10:05")
FILED = text_pieces(GENERATED)[16][:-2].decode()
NOBODY = 65534

HOST_BITS = "host permission bits"
HOST_LINKS = "host symbolic links"
HOST_FIFO = "host FIFO"
HOST_LOCK = "another process holds the directory's host lock"
LINK_OWNER = "only the superuser gives a link another owner"

# What a killed run may leave: every temporary name taken.
LEFTOVERS = {f"COLOR/~~~~~~{k:02d}.$$$": b"left by a killed run\r\n" for k in range(100)}
CLEARED = {path: None for path in LEFTOVERS}


def selection(cols, now=NOW):
    """Random-select mode's color file and report over these .COL files."""
    _, color, shown = random_select(cols, epoch_of(now))
    return color, shown


SPRING_COLOR, SPRING_SHOWN = selection([("SPRING.COL", SPRING)])


def generated(name, files, target=COLOR, **more):
    """/GS writes the set of NOW at `target` (KR_COLOR.DAT or where its link
    leads)."""
    expect = {target: divine_file(NOW)}
    expect.update(more.pop("expect_files", {}))
    return Scenario(name=name, args=["/GS", "COLOR"], now=NOW, files=files,
                    expect_stdout=divine_report(NOW), expect_files=expect, **more)


def selected(name, files, target=COLOR, spring=True, **more):
    """/RS copies the one record of SPRING.COL to `target` (without `spring`,
    the row puts SPRING.COL there itself)."""
    files = dict({"COLOR/SPRING.COL": SPRING}, **files) if spring else dict(files)
    expect = {target: SPRING_COLOR}
    expect.update(more.pop("expect_files", {}))
    return Scenario(name=name, args=["/RS", "COLOR"], now=NOW, files=files,
                    expect_stdout=SPRING_SHOWN, expect_files=expect, **more)


def filed(name, files, color=True, **more):
    """/FS starts GD0314_0.DAT with the set in the color file (which, without
    `color`, the row puts somewhere itself)."""
    files = dict({COLOR: GENERATED}, **files) if color else dict(files)
    expect = {"COLOR/GD0314_0.DAT": pending_file([GENERATED])}
    expect.update(more.pop("expect_files", {}))
    return Scenario(name=name, args=["/FS", "COLOR"], now=NOW, files=files,
                    expect_stdout=filing_report(FILED, "GD0314_0.DAT", 1), expect_files=expect,
                    **more)


def refused(name, args, files, stdout, **more):
    """A run that ends with an error and changes nothing."""
    return Scenario(name=name, args=list(args), now=NOW, files=files, expect_stdout=stdout,
                    expect_status=1, **more)


def _taken_color_file():
    """KR_COLOR.DAT taken by something that is no file: error 6 for every
    mode, and no file appears in its place."""
    kinds = [
        ("a directory", dict(files={COLOR: None}), None),
        ("a FIFO", dict(fifos=[COLOR]), HOST_FIFO),
        ("a dangling link", dict(links={COLOR: "NOWHERE.DAT"}), HOST_LINKS),
    ]
    rows = []
    for what, setup, posix_only in kinds:
        for args in (["/GS", "COLOR"], ["/RS", "COLOR"], ["/FS", "COLOR"]):
            more = dict(setup)
            files = dict(more.pop("files", {}))
            files["COLOR/SPRING.COL"] = SPRING
            rows.append(refused(f"safety: KR_COLOR.DAT is {what}, {args[0]}", args, files,
                                error(6), expect_files={"COLOR/NOWHERE.DAT": None},
                                posix_only=posix_only, **more))
    return rows


def _taken_pending_name():
    """The new pending file's name taken by something that is no file:
    error 5 with that name, and nothing written."""
    kinds = [
        ("a directory", dict(files={"COLOR/GD0314_0.DAT": None}), None),
        ("a FIFO", dict(fifos=["COLOR/GD0314_0.DAT"]), HOST_FIFO),
        ("a dangling link", dict(links={"COLOR/GD0314_0.DAT": "NOWHERE.DAT"}), HOST_LINKS),
    ]
    rows = []
    for what, setup, posix_only in kinds:
        more = dict(setup)
        files = dict(more.pop("files", {}))
        files[COLOR] = GENERATED
        rows.append(refused(f"safety: the new pending name is {what}", ["/FS", "COLOR"], files,
                            error(5, "GD0314_0.DAT"), expect_files={"COLOR/NOWHERE.DAT": None},
                            posix_only=posix_only, **more))
    return rows


SCENARIOS = [
    # Debris: a hundred killed runs leave every temporary name taken; the
    # next run clears them all and succeeds.
    generated("safety: 100 leftover temporary files, /GS",
              dict(LEFTOVERS, **{COLOR: OLD_COLOR}), expect_files=CLEARED),
    selected("safety: 100 leftover temporary files, /RS",
             dict(LEFTOVERS, **{COLOR: OLD_COLOR}), expect_files=CLEARED),
    filed("safety: 100 leftover temporary files, /FS with nothing pending", LEFTOVERS,
          expect_files=CLEARED),

    # What the user set up on the color file carries over.
    generated("safety: a 0600 color file stays 0600, /GS", {COLOR: OLD_COLOR},
              modes={COLOR: 0o600}, expect_modes={COLOR: 0o600}, posix_only=HOST_BITS),
    selected("safety: a 0600 color file stays 0600, /RS", {COLOR: OLD_COLOR},
             modes={COLOR: 0o600}, expect_modes={COLOR: 0o600}, posix_only=HOST_BITS),
    generated("safety: a 0640 color file stays 0640, /GS", {COLOR: OLD_COLOR},
              modes={COLOR: 0o640}, expect_modes={COLOR: 0o640}, posix_only=HOST_BITS),
    generated("safety: a linked color file stays a link, /GS",
              {"KAIRO/KR_COLOR.DAT": OLD_COLOR}, target="KAIRO/KR_COLOR.DAT",
              links={COLOR: "../KAIRO/KR_COLOR.DAT"}, modes={"KAIRO/KR_COLOR.DAT": 0o600},
              expect_modes={"KAIRO/KR_COLOR.DAT": 0o600}, posix_only=HOST_LINKS),
    selected("safety: a linked color file stays a link, /RS",
             {"KAIRO/KR_COLOR.DAT": OLD_COLOR}, target="KAIRO/KR_COLOR.DAT",
             links={COLOR: "../KAIRO/KR_COLOR.DAT"}, posix_only=HOST_LINKS),
    generated("safety: a color file linked within its directory, /GS",
              {"COLOR/KAIRO.DAT": OLD_COLOR}, target="COLOR/KAIRO.DAT",
              links={COLOR: "KAIRO.DAT"}, posix_only=HOST_LINKS),
    filed("safety: a linked color file is filed from where it leads",
          {"KAIRO/KR_COLOR.DAT": GENERATED}, color=False,
          links={COLOR: "../KAIRO/KR_COLOR.DAT"}, posix_only=HOST_LINKS),
    selected("safety: this user's link to a shared collection file is drawn",
             {"SHARED/SPRING.COL": SPRING, COLOR: OLD_COLOR}, spring=False,
             links={"COLOR/SPRING.COL": "../SHARED/SPRING.COL"}, posix_only=HOST_LINKS),
] + _taken_color_file() + _taken_pending_name() + [
    # Filing waits a bounded time for a directory another run holds.
    refused("safety: a stalled filing holds the color directory", ["/FS", "COLOR"],
            {COLOR: GENERATED, "COLOR/GD0314_0.DAT": pending_file([GENERATED])}, error(14),
            hold_directory="COLOR", posix_only=HOST_LOCK),

    # Links of another user in the color directory lead nowhere.
    refused("safety: another user's link as a collection file", ["/RS", "COLOR"],
            {"SECRET/ROOT.COL": SPRING, COLOR: OLD_COLOR}, error(5, "LINKED.COL"),
            links={"COLOR/LINKED.COL": "../SECRET/ROOT.COL"},
            link_owners={"COLOR/LINKED.COL": NOBODY}, modes={"SECRET/ROOT.COL": 0o600},
            posix_only=HOST_LINKS, needs_root=LINK_OWNER),
    refused("safety: another user's link as the pending file", ["/FS", "COLOR"],
            {"OUTSIDE.TXT": b"not a collection file\r\n", COLOR: GENERATED},
            error(5, "GD0314_0.DAT"), links={"COLOR/GD0314_0.DAT": "../OUTSIDE.TXT"},
            link_owners={"COLOR/GD0314_0.DAT": NOBODY}, posix_only=HOST_LINKS,
            needs_root=LINK_OWNER),
    refused("safety: another user's link as the color file", ["/GS", "COLOR"],
            {"OUTSIDE.TXT": b"not a color file\r\n"}, error(6),
            links={COLOR: "../OUTSIDE.TXT"}, link_owners={COLOR: NOBODY},
            posix_only=HOST_LINKS, needs_root=LINK_OWNER),

    # A color directory that cannot be listed is not an empty one.
    refused("safety: an unreadable color directory, /RS", ["/RS", "COLOR"],
            {"COLOR/SPRING.COL": SPRING, COLOR: OLD_COLOR}, error(13), modes={"COLOR": 0},
            unprivileged=True, posix_only=HOST_BITS),
    refused("safety: an unreadable color directory, /FS", ["/FS", "COLOR"],
            {"COLOR/GD0314_0.DAT": pending_file([GENERATED]), COLOR: GENERATED}, error(13),
            modes={"COLOR": 0}, unprivileged=True, posix_only=HOST_BITS),
    refused("safety: an unreadable color directory, /FS with nothing pending", ["/FS", "COLOR"],
            {COLOR: GENERATED}, error(13), modes={"COLOR": 0}, unprivileged=True,
            posix_only=HOST_BITS),
    # Behind a directory that may not be searched, it is not a missing one.
    refused("safety: a color directory behind an unsearchable one, /RS", ["/RS", "KAIRO/COLOR"],
            {"KAIRO/COLOR/SPRING.COL": SPRING}, error(13), modes={"KAIRO": 0o600},
            unprivileged=True, posix_only=HOST_BITS),
    refused("safety: a color directory behind an unsearchable one, /FS", ["/FS", "KAIRO/COLOR"],
            {"KAIRO/COLOR/KR_COLOR.DAT": GENERATED}, error(13), modes={"KAIRO": 0o600},
            unprivileged=True, posix_only=HOST_BITS),
]
