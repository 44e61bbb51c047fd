"""Makes KR_TINTS.DOC from its UTF-8 source: Shift-JIS (JIS X 0208 and
half-width katakana only, so that every Japanese DOS shows it), CR LF line
ends, at most 80 columns a line, a Ctrl-Z at the end.

A column is one byte of Shift-JIS: a half-width character takes one, a
double-byte character two.  Any line that would not fit, any character that
Shift-JIS lacks and any control character stops the build with its line.

Usage: make_doc.py SOURCE.txt KR_TINTS.DOC
"""

import sys

MAX_COLUMNS = 80
CTRL_Z = b"\x1a"
# Lead bytes of the JIS X 0208 rows (1-8 symbols and kana, 16-84 kanji);
# 0x87 (NEC row 13) and 0xED-0xFC (vendor kanji) are not on every machine.
JIS_LEADS = set(range(0x81, 0x85)) | set(range(0x88, 0xA0)) | set(range(0xE0, 0xEB))
# WAVE DASH has no cp932 mapping in Python; the program's own texts compile
# it to 0x81 0x60, the code FULLWIDTH TILDE has here.
SAME_CODE = {"\u301c": "\uff5e"}


def line_bytes(number, line):
    for ch in line:
        if ch < " " or ch == "\x7f":
            raise ValueError(f"line {number}: control character {ch!r}")
    text = "".join(SAME_CODE.get(ch, ch) for ch in line)
    try:
        data = text.encode("cp932")
    except UnicodeEncodeError as error:
        raise ValueError(f"line {number}: {line[error.start]!r} has no Shift-JIS code") from None
    at = 0
    while at < len(data):
        byte = data[at]
        if 0x81 <= byte <= 0x9F or 0xE0 <= byte <= 0xFC:
            if byte not in JIS_LEADS:
                raise ValueError(f"line {number}: {line!r} uses a code outside JIS X 0208")
            at += 2
        else:
            at += 1
    if len(data) > MAX_COLUMNS:
        raise ValueError(f"line {number}: {len(data)} columns, more than {MAX_COLUMNS}")
    return data


def convert(text):
    if text.endswith("\n"):
        text = text[:-1]
    lines = text.split("\n")
    return b"".join(line_bytes(n, line.rstrip(" ")) + b"\r\n"
                    for n, line in enumerate(lines, 1)) + CTRL_Z


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        text = f.read()
    try:
        data = convert(text)
    except ValueError as error:
        sys.stderr.write(f"{argv[1]}: {error}\n")
        return 1
    with open(argv[2], "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
