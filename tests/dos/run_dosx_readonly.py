#!/usr/bin/env python3
"""The end-to-end rows that DOSBox 0.74 cannot run because it ignores the
read-only attribute, run against KR_TINTS.EXE in DOSBox-X, which honours it.

DOSBox-X comes from the "emulators" package of npm (WebAssembly, run by
Node; tests/dos/dosbox-x/ pins it). The rows are those of the shared tables
that are POSIX-only for "host permission bits" and only make files read-only
(0444): in DOS the batch gives each such file the read-only attribute
(ATTRIB +R) before the run. Everything else is judged as for every target,
by the harness.

Not a CTest test: this DOSBox-X does not run steadily enough for CI.
- A session crashes (a WebAssembly trap, "unreachable" or "null function")
  in about half the runs of this table, at no fixed point. Measured: 20
  runs of a small program in one session never crashed, nor 20 runs of
  KR_TINTS.EXE /GS; with standard output redirected into a file by the
  shell about one session in three crashed, and with the read-only rows
  (ATTRIB, read-only files) about one in two. Output to a device does not
  add crashes, so every run prints on LPT1, which the session captures byte
  for byte, a mark before each run telling the runs apart.
- A resident INT 21h hook has no effect: with FAKECLK.COM loaded the clock
  still moves, so it cannot be frozen. The shell's DATE and TIME set it
  before each run, and the rows chosen do not depend on the second (their
  draws have one file of one record, or they end in an error).
A session that does not reach its end, or whose printer file lacks a run
(DOSBox-X may start the file again after closing it when idle), is run
again, up to five times in all; each starts afresh from the same files, so
a result, once there, is deterministic.

  cp tests/dos/dosbox-x/package*.json build/dosbox-x/
  npm ci --prefix build/dosbox-x     # the pinned package, its hash checked
  python3 tests/dos/run_dosx_readonly.py --exe build/platform/dos/KR_TINTS.EXE \
      --node-modules build/dosbox-x/node_modules
"""

import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
from typing import Dict, List, Tuple

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))

import dos_target  # noqa: E402
import dosbox_session  # noqa: E402
import harness  # noqa: E402
import run_e2e  # noqa: E402

READ_ONLY = 0o444
RUNS = 5  # a session and at most four reruns
MARK = re.compile(rb"@@KR-CASE-(T\d{4})@@\r\n")
SESSION = os.path.join(HERE, "dosbox-x", "session.js")


def read_only_rows(rows) -> List[harness.Scenario]:
    """POSIX-only rows whose only host feature is a read-only file."""
    chosen = []
    for row in rows:
        if row.posix_only != "host permission bits" or not row.modes or row.unprivileged:
            continue
        if any(getattr(row, name, None) for name in
               ("links", "fifos", "link_owners", "expect_modes", "expect_links")):
            continue
        if all(mode == READ_ONLY and isinstance(row.files.get(path), bytes)
               for path, mode in row.modes.items()):
            chosen.append(row)
    return chosen


def dos_path(path: str) -> str:
    return path.replace("/", "\\")


def job_for(rows, exe: str) -> Tuple[Dict[str, str], List[str]]:
    """The files of drive C: and the lines of the batch."""
    files: Dict[str, bytes] = {}
    with open(exe, "rb") as f:
        files["TOOLS/KR_TINTS.EXE"] = f.read()
    lines = ["MD C:\\O"]
    for number, row in enumerate(rows, 1):
        case = harness.scenario_dirname(number)
        lines.append(f"MD C:\\{case}")
        for path, content in row.files.items():
            if content is None:
                lines.append(f"MD C:\\{case}\\{dos_path(path)}")
            else:
                files[f"{case}/{path}"] = content
        date, time = row.now.split(" ")
        year, month, day = date.split("-")
        lines += ["C:", f"CD \\{case}", f"DATE {month}/{day}/{year}", f"TIME {time}"]
        lines += [f"ATTRIB +R {dos_path(path)}" for path in sorted(row.modes)]
        lines += [
            f"ECHO @@KR-CASE-{case}@@>LPT1",
            f"C:\\TOOLS\\KR_TINTS.EXE{dos_target.command_tail(row.args)} >LPT1",
            *dosbox_session.record_status(case, f"C:\\O\\{case}.ST"),
        ]
    lines.append("ECHO @@KR-CASE-T9999@@>LPT1")
    encoded = {name: base64.b64encode(data).decode() for name, data in files.items()}
    return encoded, lines


def printed(drive: Dict[str, bytes]) -> Dict[str, bytes]:
    """What each case printed on LPT1."""
    pieces = MARK.split(drive.get("LPT1.OUT", b""))
    return {pieces[i].decode(): pieces[i + 1] for i in range(1, len(pieces) - 1, 2)}


def run_session(files: Dict[str, str], lines: List[str], node_modules: str,
                timeout: float, complete) -> Dict[str, bytes]:
    """Drive C: after a session that reached its end with `complete(drive)`
    true."""
    with tempfile.TemporaryDirectory(prefix="kr_dosx_") as work:
        batch = "@ECHO OFF\r\n" + "".join(line + "\r\n" for line in lines)
        job = {"files": dict(files, **{"RUN.BAT": base64.b64encode(batch.encode()).decode()}),
               "batch": "C:\\RUN.BAT", "timeout_ms": int(timeout * 1000)}
        job_path, result_path = os.path.join(work, "job.json"), os.path.join(work, "result.json")
        with open(job_path, "w") as f:
            json.dump(job, f)
        env = dict(os.environ, NODE_PATH=node_modules)
        for attempt in range(1, RUNS + 1):
            if os.path.exists(result_path):
                os.remove(result_path)
            done = subprocess.run(["node", SESSION, job_path, result_path], env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=timeout + 60)
            if done.returncode == 0 and os.path.exists(result_path):
                with open(result_path) as f:
                    result = json.load(f)
                drive = {name: base64.b64decode(data) for name, data in result["files"].items()}
                if result["finished"] and complete(drive):
                    return drive
            last = [line for line in done.stderr.decode(errors="replace").splitlines()
                    if "Error" in line and len(line) < 300][-1:]
            print(f"     DOSBox-X session {attempt} did not reach its end "
                  f"(status {done.returncode}): {last[0][:200] if last else ''}", flush=True)
    raise RuntimeError(f"DOSBox-X did not finish in {RUNS} sessions")


def judge_row(row, case: str, drive: Dict[str, bytes], output: Dict[str, bytes],
              root: str) -> List[str]:
    directory = os.path.join(root, case)
    os.makedirs(directory)
    for path, content in row.files.items():
        if content is None:
            os.makedirs(os.path.join(directory, *path.split("/")), exist_ok=True)
    for name, data in drive.items():
        if name.startswith(case + "/"):
            full = os.path.join(directory, *name.split("/")[1:])
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "wb") as f:
                f.write(data)
    stdout, problem = dos_target.from_dos_text(output.get(case, b""))
    status = dosbox_session.status_of(drive.get(f"O/{case}.ST"))
    problems = harness.judge(row, directory, stdout, status)
    if problem:
        problems.append(problem)
    if case not in output or status < 0:
        problems.append("the case did not run to its end")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--exe", required=True, help="KR_TINTS.EXE")
    parser.add_argument("--node-modules", required=True,
                        help="the node_modules folder that holds the emulators package")
    options = parser.parse_args()
    if shutil.which("node") is None or \
            not os.path.isdir(os.path.join(options.node_modules, "emulators")):
        print("node or the emulators package is missing: the DOSBox-X rows do not run")
        return 77
    rows = read_only_rows(run_e2e.load_rows())
    if not rows:
        print("no row to run")
        return 1
    files, lines = job_for(rows, os.path.abspath(options.exe))
    cases = [harness.scenario_dirname(number) for number in range(1, len(rows) + 1)]
    # The printer file may start again when DOSBox-X closes it between runs:
    # a session counts only when it holds every run's mark.
    drive = run_session(files, lines, options.node_modules, timeout=60 + 2 * len(rows),
                        complete=lambda drive: all(c in printed(drive) for c in cases))
    output = printed(drive)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="kr_dosx_judge_") as root:
        for number, row in enumerate(rows, 1):
            problems = judge_row(row, harness.scenario_dirname(number), drive, output, root)
            if problems:
                failed += 1
                print(f"FAIL {row.name}")
                for line in problems:
                    print(f"       {line}")
            else:
                print(f"ok   {row.name}")
    print(f"DOSBox-X read-only rows: {len(rows) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
