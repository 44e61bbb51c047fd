"""Headless DOSBox-X sessions (the WebAssembly build of npm's "emulators",
run by Node), with the same shape as dosbox_session.run_batch: host
directories become drives, one batch runs, and the drives come back into
the host directories as the session left them.

The package is the guarded copy that tests/dos/dosx_package.py makes
(KR_DOSX_MODULES names its node_modules folder). A session that does not
reach its end is a failure: nothing is run again, and the log's session
line says so.

Machines: "pc98" is DOSBox-X's NEC PC-98 (machine=pc98), "ibm" its IBM PC
with an S3 SVGA card (machine=svga_s3)."""

import base64
import json
import os
import shutil
import subprocess
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor
from typing import Dict, List, Optional, Sequence

# The Node side lives with the DOS tests, beside the package it runs.
SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dos", "dosbox-x",
                       "session.js")
MACHINES = {"pc98": "pc98", "ibm": "svga_s3"}
MODULES_VARIABLE = "KR_DOSX_MODULES"
JOBS_VARIABLE = "KR_DOSX_JOBS"
DEFAULT_JOBS = 4


class DosxError(Exception):
    pass


class Counter:
    """Sessions run and sessions run again (none: a failed one is a failure)."""

    def __init__(self):
        self.lock = threading.Lock()
        self.sessions = 0
        self.reruns = 0

    def started(self):
        with self.lock:
            self.sessions += 1

    def line(self, machine: str) -> str:
        return f"DOSBox-X {machine}: {self.sessions} sessions, {self.reruns} reruns"


COUNTER = Counter()


def node_modules() -> Optional[str]:
    return os.environ.get(MODULES_VARIABLE)


def missing() -> Optional[str]:
    """Why no session can run here, or None."""
    if shutil.which("node") is None:
        return "node is not installed (Debian package nodejs)"
    modules = node_modules()
    if not modules or not os.path.isfile(os.path.join(modules, "emulators", "kr-guard.json")):
        return f"{MODULES_VARIABLE} does not name the guarded emulators package (dosx_package.py)"
    return None


def parallel_sessions() -> int:
    return max(1, int(os.environ.get(JOBS_VARIABLE, DEFAULT_JOBS)))


def in_groups(items: Sequence, groups: int) -> List[list]:
    """`items` cut into at most `groups` runs of nearly equal length, in order."""
    groups = max(1, min(groups, len(items)))
    size, extra = divmod(len(items), groups)
    out, at = [], 0
    for index in range(groups):
        length = size + (1 if index < extra else 0)
        out.append(list(items[at:at + length]))
        at += length
    return out


def run_parallel(work, items: Sequence) -> list:
    """work(item) for every item, at most parallel_sessions() at a time;
    the results in the order of `items`."""
    with ThreadPoolExecutor(max_workers=parallel_sessions()) as pool:
        return list(pool.map(work, items))


def read_drive(letter: str, directory: str, files: Dict[str, str], folders: List[str]) -> None:
    """The drive's files; `folders` gets the directories that hold no file
    anywhere below them (a file's own folders come with it), parents first."""
    for base, _, names in os.walk(directory):
        relative = os.path.relpath(base, directory).replace(os.sep, "/")
        prefix = letter if relative == "." else f"{letter}/{relative}"
        if relative != "." and not any(names for _, _, names in os.walk(base)):
            folders.append(prefix)
        for name in names:
            with open(os.path.join(base, name), "rb") as f:
                files[f"{prefix}/{name}"] = base64.b64encode(f.read()).decode()


def write_drive(letter: str, directory: str, result: dict) -> None:
    """The host directory becomes what the session left on the drive."""
    for name in os.listdir(directory):
        path = os.path.join(directory, name)
        if os.path.isdir(path) and not os.path.islink(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    prefix = letter + "/"
    for folder in result["folders"]:
        if folder.startswith(prefix):
            os.makedirs(os.path.join(directory, *folder[len(prefix):].split("/")), exist_ok=True)
    for name, data in result["files"].items():
        if name.startswith(prefix):
            path = os.path.join(directory, *name[len(prefix):].split("/"))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(base64.b64decode(data))


def run_batch(drives: Dict[str, str], batch: str, timeout: float, machine: str,
              cputype: Optional[str] = None, frames: Sequence[str] = ()) -> dict:
    """Mounts each drive letter -> host directory, runs the DOS path `batch`
    and waits for the session's end; then each host directory holds what the
    session left on its drive. Returns {"console": text, "frames": {mark:
    {"width", "height", "rgb"}}} for the marks of `frames` the batch echoed.
    Raises DosxError if the session fails or outlives `timeout`."""
    reason = missing()
    if reason:
        raise DosxError(reason)
    settings = {"dosbox": {"machine": MACHINES[machine]}}
    if cputype:
        settings["cpu"] = {"cputype": cputype}
    files: Dict[str, str] = {}
    folders: List[str] = []
    letters = sorted(drives)
    for letter in letters:
        read_drive(letter, drives[letter], files, folders)
    job = {"files": files, "folders": folders, "drives": letters, "batch": batch,
           "timeout_ms": int(timeout * 1000), "dosbox": settings, "frames": list(frames)}
    COUNTER.started()
    with tempfile.TemporaryDirectory(prefix="kr_dosx_") as work:
        job_path, result_path = os.path.join(work, "job.json"), os.path.join(work, "result.json")
        with open(job_path, "w") as f:
            json.dump(job, f)
        env = dict(os.environ, NODE_PATH=node_modules())
        try:
            done = subprocess.run(["node", SESSION, job_path, result_path], env=env, cwd=work,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=timeout + 60)
        except subprocess.TimeoutExpired:
            raise DosxError(f"DOSBox-X ({machine}) did not end within {timeout + 60:.0f} s")
        log = done.stdout.decode(errors="replace")
        if done.returncode != 0 or not os.path.exists(result_path):
            raise DosxError(f"DOSBox-X ({machine}) ended with status {done.returncode}\n"
                            f"{log[-2000:]}")
        with open(result_path) as f:
            result = json.load(f)
    if not result["finished"]:
        raise DosxError(f"DOSBox-X ({machine}) did not reach the batch's end within "
                        f"{timeout:.0f} s; its console ends:\n{result['console'][-1500:]}")
    for letter in letters:
        write_drive(letter, drives[letter], result)
    return {"console": result["console"], "frames": result["frames"]}
