"""One version number: the project's version in CMake is the version of the
banner and the title header that common/console_texts.cpp holds and that the built
kr_tints prints.

Usage: test_version.py MANIFEST
"""

import os
import re

from package_support import Failed, check_run, load_manifest, main_of

BANNER_VERSION = r"KR_TINTS\.EXE Ver(\d+)\.(\d+) "


def test(argv):
    manifest = load_manifest(argv[0])
    version = re.fullmatch(r"(\d+)\.(\d+)\.(\d+)", manifest["version"])
    if version is None:
        raise Failed(f"the project's version {manifest['version']!r} is not major.minor.patch")
    wanted = version.groups()[:2]
    with open(os.path.join(manifest["source_dir"], "common", "console_texts.cpp"), encoding="utf-8") as f:
        in_source = re.findall(BANNER_VERSION, f.read())
    shown = check_run([manifest["programs"]["kr_tints"], "/H"]).stdout.decode("cp932")
    printed = re.findall(BANNER_VERSION, shown)
    if not in_source or not printed:
        raise Failed("no banner version found in common/console_texts.cpp or in the output of /H")
    for found in in_source + printed:
        if found != wanted:
            raise Failed(f"banner Ver{'.'.join(found)}, project version {manifest['version']}")


if __name__ == "__main__":
    main_of(test)
