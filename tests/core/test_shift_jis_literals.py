"""The build tool that writes the console texts' literals in Shift-JIS:
each case of the table is one source line, rewritten as the compiler is to
read it; what cannot be written so stops the build with a message.

Usage: test_shift_jis_literals.py TOOL
"""

import os
import subprocess
import sys
import tempfile

# A source line -> the line the tool writes.
REWRITES = [
    ('"あ"', r'"\202\240"'),
    # Half-width katakana stay single bytes; 〜 and the full-width space are
    # the look-alikes that matter.
    ('"ｶﾗｰ"', r'"\266\327\260"'),
    ('"〜　２"', r'"\201\140\201\100\202\121"'),
    # Escapes stay as written; a digit after an octal escape stays a digit.
    (r'"\x1bあ1"', r'"\x1b\202\2401"'),
    (r'"\"あ\\"', r'"\"\202\240\\"'),
    ("'\"' \"神\"", "'\"' " + r'"\220\137"'),
    # Comments, ASCII literals, digit separators and raw literals as they are.
    ('// あ "い"', '// あ "い"'),
    ('/* "あ" */ "b"', '/* "あ" */ "b"'),
    ('#include "common/console_texts.h"', '#include "common/console_texts.h"'),
    ('x = 1\'000 + sizeof "の";', r'x = 1'"'"r'000 + sizeof "\202\314";'),
    ('R"x(a"b)x" "ま"', r'R"x(a"b)x" "\202\334"'),
]
# Sources the tool refuses (status 1).
REFUSED = [
    '"😀"',          # no Shift-JIS form
    'R"(あ)"',       # a raw literal has no escapes
    '"open',         # a literal that does not end on its line
]


def rewrite(tool: str, text: str):
    with tempfile.TemporaryDirectory() as temp:
        source, out = os.path.join(temp, "in.cpp"), os.path.join(temp, "out.cpp")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text + "\n")
        done = subprocess.run([tool, source, out], stderr=subprocess.PIPE)
        if done.returncode != 0:
            return done.returncode, done.stderr.decode(errors="replace")
        with open(out, encoding="utf-8") as f:
            lines = f.read().splitlines()
        return 0, lines[1] if len(lines) == 2 else lines


def main() -> int:
    tool = sys.argv[1]
    failed = 0
    for text, wanted in REWRITES:
        status, got = rewrite(tool, text)
        if status != 0 or got != wanted:
            print(f"FAIL {text!r}: status {status}, {got!r}; expected {wanted!r}")
            failed += 1
    for text in REFUSED:
        status, said = rewrite(tool, text)
        if status != 1 or not said:
            print(f"FAIL {text!r}: status {status}, {said!r}; expected a refusal")
            failed += 1
    total = len(REWRITES) + len(REFUSED)
    print(f"shift_jis_literals: {total - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
