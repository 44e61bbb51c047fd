"""Many kr_tints runs at once in one color directory.

Each round starts --width runs of /GS, /RS and /FS, mixed, released together
(each waits on a FIFO until all are started), every run with a clock frozen
at a second of its own, so that every divine-will set is distinct and can be
told from the others. While a round runs, KR_COLOR.DAT is read again and
again; after each round the whole directory is checked:

- KR_COLOR.DAT is always a complete 18-line color set from one run: a
  divine-will set exactly as the draw gives it for the time in its data
  name, or a record of the collection file its last line names, exactly as
  random-select copies it;
- every pending and filed collection file (GD*.DAT, GD*.COL) has the header
  line once, then whole records, each a divine-will set exactly as the draw
  gives it, and its size is 28 + 227 per record;
- there is at most one pending file, never one beside a .COL file of its own
  name (it could never be renamed), and no filed .COL file holds more than
  the eight records at which it stopped being pending;
- no filed record is lost: every run that printed the filing report has its
  record in the file and at the position its report names (count), and the
  records of all collection files are exactly those of the reports;
- every run ends with status 0, except a filing that found a random-select
  set in KR_COLOR.DAT at that moment (error 7, only in rounds with /RS runs
  before it);
- no temporary file ~~~~~~nn.$$$ is left.

Usage: run_concurrency.py --exe build/kr_tints --work DIR [--rounds 6] [--width 50]
"""

import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import threading
import time
from typing import List, Optional, Set

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import console_texts  # noqa: E402
import program_model  # noqa: E402  (the models of the draw and of the file layouts)

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
HEADER = program_model.HEADER.encode() + b"\r\n\r\n"
RECORD_BYTES = 227
FILED_RE = re.compile(rb"\xc3\xde\xb0\xc0\x96\xbc = (.*)\n    \xcc\xa7\xb2\xd9\x96\xbc = (\S+)\n\n"
                      rb"    \S+ \x82\xcc \xb6\xd7\xb0\xc3\xde\xb0\xc0\x90\x94 = (\d+)\n")
DATA_NAME_RE = re.compile(rb"G_Color (\d\d)/(\d\d) (\d\d):(\d\d):(\d\d) ")
YEAR = 2026


def example(name: str) -> bytes:
    with open(os.path.join(EXAMPLES, name), "rb") as f:
        return f.read()


class Directory:
    """The color directory under test and what its files may hold."""

    def __init__(self, root: str):
        self.root = root
        self.color = os.path.join(root, "COLOR")

    def path(self, name: str) -> str:
        return os.path.join(self.color, name)

    def read(self, name: str) -> Optional[bytes]:
        try:
            with open(self.path(name), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def names(self) -> List[str]:
        return sorted(os.listdir(self.color))

    def color_set_problem(self, data: Optional[bytes]) -> Optional[str]:
        """Why `data` is not a complete color set from one run, or None."""
        if data is None:
            return "KR_COLOR.DAT is missing"
        lines = data.split(b"\r\n")
        if len(lines) != 19 or lines[18] != b"":
            return f"KR_COLOR.DAT is not 18 CR LF lines ({len(data)} bytes)"
        source = lines[17]
        if source == console_texts.DIVINE_SJIS:
            if divine_set(lines[16]) != data:
                return f"KR_COLOR.DAT is not the divine-will set of {lines[16]!r}"
            return None
        collection = self.read(source.decode("ascii", "replace"))
        if collection is None:
            return f"KR_COLOR.DAT names {source!r}, which is not there"
        if data not in selections(source, collection):
            return f"KR_COLOR.DAT is no record of {source!r} as random-select copies it"
        return None


def divine_set(data_name_line: bytes) -> Optional[bytes]:
    """The color file divine-will mode writes at the time its data name
    line shows (this test's runs are all in one year, in UTC)."""
    match = DATA_NAME_RE.fullmatch(data_name_line)
    if match is None:
        return None
    month, day, hour, minute, second = (int(g) for g in match.groups())
    return program_model.divine_file(
        f"{YEAR}-{month:02d}-{day:02d} {hour:02d}:{minute:02d}:{second:02d}")


def selections(name: bytes, collection: bytes) -> Set[bytes]:
    """Every color file random-select can make of this collection file."""
    found = set()
    for index in range(max(program_model.record_count(collection), 1)):
        try:
            body, data_name = program_model.read_record(collection, lambda n, j=index: j)
        except program_model.Incomplete:
            continue
        found.add(program_model.on_disk(b"".join(body) + data_name + name + b"\n"))
    return found


def collection_problems(name: str, data: bytes) -> List[str]:
    """Header once, whole records, each a divine-will set as filed."""
    problems = []
    if not data.startswith(HEADER):
        return [f"{name} does not begin with the header line and a blank line"]
    body = data[len(HEADER):]
    if len(body) % RECORD_BYTES != 0:
        problems.append(f"{name}: {len(data)} bytes is no whole number of records")
    for start in range(0, len(body) - len(body) % RECORD_BYTES, RECORD_BYTES):
        record = body[start:start + RECORD_BYTES]
        lines = record.split(b"\r\n")
        expected = divine_set(lines[0])
        if expected is None or program_model.record_of_color(expected) != record:
            problems.append(f"{name}: record {start // RECORD_BYTES} is no filed divine-will "
                            f"set: {lines[0]!r}")
    if body.count(HEADER[:26]) != 0:
        problems.append(f"{name} holds the header line more than once")
    return problems


def records_of(data: bytes) -> List[bytes]:
    """The data names (without trailing space) of a collection file's records."""
    body = data[len(HEADER):]
    return [body[i:i + 25].rstrip(b"\r\n")[:-1]
            for i in range(0, len(body) - RECORD_BYTES + 1, RECORD_BYTES)]


class Watcher(threading.Thread):
    """Reads KR_COLOR.DAT over and over while a round runs."""

    def __init__(self, directory: Directory):
        super().__init__(daemon=True)
        self.directory = directory
        self.stop = threading.Event()
        self.reads = 0
        self.problems: List[str] = []
        self.seen: Set[bytes] = set()

    def run(self) -> None:
        while not self.stop.is_set():
            data = self.directory.read("KR_COLOR.DAT")
            self.reads += 1
            if data in self.seen:
                continue
            problem = self.directory.color_set_problem(data)
            if problem:
                self.problems.append("while running: " + problem)
            elif data is not None:
                self.seen.add(data)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--width", type=int, default=50)
    options = parser.parse_args()
    exe = os.path.abspath(options.exe)

    shutil.rmtree(options.work, ignore_errors=True)
    directory = Directory(os.path.abspath(options.work))
    os.makedirs(directory.color)
    first_set = program_model.divine_file(f"{YEAR}-03-01 08:00:00")
    for name, data in [("SUMMER.COL", example("COLOR/SUMMER.COL")),
                       ("OLDSTYLE.COL", example("COLOR/OLDSTYLE.COL")),
                       ("KR_COLOR.DAT", first_set)]:
        with open(directory.path(name), "wb") as f:
            f.write(data)
    fifo = os.path.join(directory.root, "start")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LC_ALL": "C",
           "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"}
    shuffle = random.Random(5)

    problems: List[str] = []
    filed: List[tuple] = []  # (data name, file name, count) of every filing report
    counts = collections.Counter()
    started_with_selection = False
    for round_number in range(options.rounds):
        kinds = (["/GS", "/RS", "/FS"] * options.width)[:options.width]
        shuffle.shuffle(kinds)
        # A day of its own for each round, so that no day runs out of names.
        base = program_model.epoch_of(f"{YEAR}-03-10 12:00:00") + 86400 * round_number
        os.mkfifo(fifo)
        watcher = Watcher(directory)
        watcher.start()
        runs = []
        # Each run marks that it has started, then waits on the FIFO.
        ready = os.path.join(directory.root, "ready")
        os.mkdir(ready)
        markers = [os.path.join(ready, str(i)) for i in range(len(kinds))]
        for i, kind in enumerate(kinds):
            now = program_model.now_of(base + 7 * i)
            command = ["sh", "-c", ': > "$1"; read _ < "$0"; shift; exec "$@"', fifo, markers[i],
                       "faketime", "-f", now, exe, kind, "COLOR"]
            runs.append((kind, subprocess.Popen(command, cwd=directory.root, env=env,
                                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                                stderr=subprocess.PIPE)))
        # Released once every run has started (or ended early), so that they
        # all go at once.
        deadline = time.monotonic() + 60
        while not all(os.path.exists(m) or process.poll() is not None
                      for m, (_, process) in zip(markers, runs)):
            if time.monotonic() > deadline:
                problems.append(f"round {round_number}: runs did not start within 60 s")
                break
            time.sleep(0.005)
        shutil.rmtree(ready)
        # Open and close the FIFO until every run has been let go.
        while any(process.poll() is None for _, process in runs):
            try:
                os.close(os.open(fifo, os.O_WRONLY | os.O_NONBLOCK))
            except OSError:
                pass  # no run waits on it just now
            time.sleep(0.01)
        watcher.stop.set()
        watcher.join()
        os.remove(fifo)
        problems += watcher.problems

        # Error 7 is right for a filing that met a random-select set: one
        # from this round, or the one the round began with.
        selected_before = started_with_selection or "/RS" in kinds
        for kind, process in runs:
            out, err = process.communicate()
            report = FILED_RE.search(out) if kind == "/FS" else None
            if report:
                filed.append((report.group(1), report.group(2).decode(), int(report.group(3))))
            if err:
                problems.append(f"{kind}: standard error {err[:200]!r}")
            if process.returncode == 0 and (kind != "/FS" or report):
                outcome = "ok"
            elif kind == "/FS" and out == console_texts.error(7) and selected_before:
                outcome = "error 7"
            else:
                outcome = f"status {process.returncode}"
                last = out.decode("cp932", "replace").strip().splitlines()[-1:] or [""]
                problems.append(f"round {round_number + 1}: {kind} ended with status "
                                f"{process.returncode}: {last[0]}")
            counts[(kind, outcome)] += 1
        started_with_selection = \
            not directory.read("KR_COLOR.DAT").endswith(console_texts.DIVINE_SJIS + b"\r\n")

        problems += check_directory(directory, filed)
        print(f"round {round_number + 1}: {len(runs)} runs, KR_COLOR.DAT read "
              f"{watcher.reads} times while they ran ({len(watcher.seen)} distinct sets)")

    print("outcomes: " + ", ".join(f"{kind} {outcome}: {n}"
                                   for (kind, outcome), n in sorted(counts.items())))
    print(f"filed records: {len(filed)}")
    for problem in dict.fromkeys(problems):
        print("FAIL " + problem)
    print(f"concurrency: {'failed' if problems else 'passed'} "
          f"({options.rounds} rounds of {options.width} runs)")
    return 1 if problems else 0


def check_directory(directory: Directory, filed: List[tuple]) -> List[str]:
    problems = []
    names = directory.names()
    problem = directory.color_set_problem(directory.read("KR_COLOR.DAT"))
    if problem:
        problems.append("after the round: " + problem)
    for name in names:
        if name.startswith("~~~~~~") or name.endswith(".$$$"):
            problems.append(f"temporary file {name} left behind")
    collections_found = {}
    for name in names:
        if name.startswith("GD"):
            data = directory.read(name)
            problems += collection_problems(name, data)
            collections_found[name] = records_of(data)
    # At most one pending file; none beside a .COL of its own name (it could
    # never be renamed); no .COL of more than eight records.
    pending = [name for name in collections_found if name.endswith(".DAT")]
    if len(pending) > 1:
        problems.append(f"{len(pending)} pending files at once: {', '.join(pending)}")
    for name in pending:
        if name[:-3] + "COL" in collections_found:
            problems.append(f"{name} lies beside {name[:-3]}COL: it can never be renamed")
    for name, records in collections_found.items():
        if name.endswith(".COL") and name.startswith("GD") and len(records) > 8:
            problems.append(f"{name} holds {len(records)} records, more than eight")
    # Each filing report's record is in its file at the position it names;
    # the file may have become a .COL since.
    for data_name, name, count in filed:
        places = [collections_found.get(n) for n in (name, name[:-3] + "COL")]
        places = [records for records in places if records is not None]
        if not places:
            problems.append(f"{name}, named by a filing report, is gone")
        elif not any(len(records) >= count and records[count - 1] == data_name
                     for records in places):
            problems.append(f"{name} (or its .COL) does not hold {data_name!r} as record {count}")
    in_files = collections.Counter(r for records in collections_found.values() for r in records)
    reported = collections.Counter(data_name for data_name, _, _ in filed)
    if in_files != reported:
        problems.append(f"records filed {sum(in_files.values())} but reported "
                        f"{sum(reported.values())}: extra {in_files - reported}, "
                        f"lost {reported - in_files}")
    return problems


if __name__ == "__main__":
    sys.exit(main())
