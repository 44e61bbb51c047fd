"""Mixed mode (/XN, /XS, /XNn, /XSn): one draw over 10 plus one chooses
divine-will mode when it is at most the ratio, random-select mode otherwise.

Each row's time is chosen by the first raw value its seed gives, at the
edges of the choice.  The chosen mode seeds again in the same second, so its
first draw repeats that raw value; the models below simply start over from
the same seed, which is what the chosen mode must do.
"""

from console_texts import CHOSE_G, CHOSE_R, TITLE, error
from program_model import (Generator, KR_DATA, OLD_COLOR, SPRING, collection, divine_file,
                           divine_report, dos_order, epoch_of, first_raw, name23, random_select,
                           record, time_with_first_raw)
from scenario_runner import Scenario

COLOR = "COLOR/KR_COLOR.DAT"
# Ten one-record files: with ratio 3 random-select draws from the fourth on.
TEN = [(f"FILE{i}.COL", collection([record(name23(f"File {i} record"), 200 + i)]))
       for i in range(10)]
assert [n for n, _ in TEN] == dos_order([n for n, _ in TEN])


# The smallest raw value that chooses random select, for each ratio.
THRESHOLD = {1: 3277, 2: 6554, 3: 9831, 4: 13107, 5: 16384, 6: 19661, 7: 22937, 8: 26214,
             9: 29491}


def mixed(name, args, raw, ratio, cols=(("SPRING.COL", SPRING),), posix_only=None):
    """A run whose first raw value is `raw`; `ratio` is the ratio the word
    sets, used only to say which mode the row expects."""
    now = time_with_first_raw(raw)
    assert first_raw(epoch_of(now)) == raw
    header = TITLE if args[0][2].upper() == "N" else b""
    files = {"COLOR/" + n: data for n, data in cols}
    files[COLOR] = OLD_COLOR
    if len(args) == 1:
        files["KR_DATA.DAT"] = KR_DATA
    divine = Generator(epoch_of(now)).choice() <= ratio
    assert divine == (raw < THRESHOLD[ratio]), name
    if divine:
        stdout, color = header + CHOSE_G + divine_report(now), divine_file(now)
    else:
        _, color, shown = random_select(list(cols), epoch_of(now))
        stdout = header + CHOSE_R + shown
    return Scenario(name=name, args=args, now=now, files=files, expect_stdout=stdout,
                    expect_files={COLOR: color}, posix_only=posix_only)


def failing(name, args, raw, files, message, chosen):
    now = time_with_first_raw(raw)
    header = TITLE if args[0][2].upper() == "N" else b""
    return Scenario(name=name, args=args, now=now, files=files,
                    expect_stdout=header + chosen + message, expect_status=1)


SCENARIOS = [
    mixed("mixed: /XN, raw 9830 chooses divine will", ["/XN", "COLOR"], 9830, 3),
    mixed("mixed: /XS, raw 9831 chooses random select", ["/XS", "COLOR"], 9831, 3),
    mixed("mixed: /xs, raw 9830", ["/xs", "COLOR"], 9830, 3),
    mixed("mixed: -XN, raw 9831", ["-XN", "COLOR"], 9831, 3),
    mixed("mixed: /XN1, raw 3276 chooses divine will", ["/XN1", "COLOR"], 3276, 1),
    mixed("mixed: /XN1, raw 3277 chooses random select", ["/XN1", "COLOR"], 3277, 1),
    mixed("mixed: /XS5, raw 16383", ["/XS5", "COLOR"], 16383, 5),
    mixed("mixed: /XS5, raw 16384", ["/XS5", "COLOR"], 16384, 5),
    mixed("mixed: /xn7, raw 22936", ["/xn7", "COLOR"], 22936, 7),
    mixed("mixed: /xs7, raw 22937", ["/xs7", "COLOR"], 22937, 7),
    mixed("mixed: /XS9, raw 29490 chooses divine will", ["/XS9", "COLOR"], 29490, 9),
    mixed("mixed: /XS9, raw 29491 chooses random select", ["/XS9", "COLOR"], 29491, 9),
    mixed("mixed: /XN9, raw 32767 chooses random select", ["/XN9", "COLOR"], 32767, 9),
    mixed("mixed: /XS1, raw 0 chooses divine will", ["/XS1", "COLOR"], 0, 1),
    mixed("mixed: /XN through the data file", ["/XN"], 9831, 3),
    mixed("mixed: /XS3 through the data file", ["/XS3"], 9830, 3),
    mixed("mixed: ratio 3 never draws the first three of ten files", ["/XS", "COLOR"], 9831, 3,
          TEN, posix_only="the drawn file depends on directory order"),
    mixed("mixed: ratio 9 with ten files draws the last", ["/XS9", "COLOR"], 29491, 9, TEN,
          posix_only="the drawn file depends on directory order"),

    failing("mixed: random select chosen, no .COL file", ["/XN", "COLOR"], 9831,
            {"COLOR": None}, error(3), CHOSE_R),
    failing("mixed: random select chosen, quiet variant", ["/XS", "COLOR"], 9831,
            {"COLOR": None}, error(3), CHOSE_R),
    failing("mixed: divine will chosen, no color directory", ["/XS", "NOCOLOR"], 9830,
            {}, error(6), CHOSE_G),
    failing("mixed: divine will chosen, header variant", ["/XN4", "NOCOLOR"], 13106,
            {}, error(6), CHOSE_G),
]
