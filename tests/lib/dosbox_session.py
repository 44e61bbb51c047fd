"""One headless DOSBox session: host directories mounted as drives, one batch
file run, then DOSBox exits.  DOSBox keeps no state between sessions here:
its configuration and home directory are fresh for every run."""

import os
import shutil
import subprocess
import tempfile
from typing import Dict, Optional

# Fast and silent: no sound devices, the fastest core DOSBox picks, and the
# host's keyboard layout left alone.
CONFIG = """\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
[cpu]
core=auto
cputype=auto
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
mididevice=none
[dos]
keyboardlayout=none
[autoexec]
"""


class DosboxError(Exception):
    pass


def dosbox_program():
    return shutil.which("dosbox")


def run_batch(drives: Dict[str, str], batch: str, timeout: float,
              floppies: Optional[Dict[str, str]] = None) -> str:
    """Mounts each drive letter -> host directory (and each letter of
    `floppies` -> floppy image file), runs the DOS path `batch` (a batch file
    on one of them) and waits for DOSBox to exit.  Returns DOSBox's own log;
    raises DosboxError if it fails or outlives `timeout`."""
    program = dosbox_program()
    if program is None:
        raise DosboxError("dosbox is not installed")
    with tempfile.TemporaryDirectory(prefix="kr_dosbox_") as work:
        lines = [CONFIG]
        for letter, directory in sorted(drives.items()):
            lines.append(f'mount {letter} {quoted(directory)}\n')
        for letter, image in sorted((floppies or {}).items()):
            lines.append(f'imgmount {letter} {quoted(image)} -t floppy\n')
        # The batch ends; EXIT then leaves DOSBox, so the session never waits.
        lines.append(f"CALL {batch}\nEXIT\n")
        config = os.path.join(work, "dosbox.conf")
        with open(config, "w") as f:
            f.write("".join(lines))
        env = dict(os.environ, HOME=work, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        try:
            done = subprocess.run([program, "-conf", config], env=env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  timeout=timeout, cwd=work)
        except subprocess.TimeoutExpired as expired:
            log = (expired.stdout or b"").decode(errors="replace")
            raise DosboxError(f"DOSBox did not finish within {timeout:.0f} s\n{log[-2000:]}")
        log = done.stdout.decode(errors="replace")
        if done.returncode != 0:
            raise DosboxError(f"DOSBox ended with status {done.returncode}\n{log[-2000:]}")
        return log


def quoted(path: str) -> str:
    if '"' in path:
        raise DosboxError(f"cannot mount a path with a quote: {path}")
    return f'"{os.path.abspath(path)}"'


def write_batch(path: str, lines) -> None:
    """A DOS batch file: CR LF line ends, echo off."""
    with open(path, "wb") as f:
        f.write(b"@ECHO OFF\r\n")
        for line in lines:
            f.write(line.encode("ascii") + b"\r\n")


def record_status(label: str, path: str):
    """Batch lines that write the last program's exit status to the DOS file
    `path` as S0, S1, or S2 for 2 and above (ERRORLEVEL n means n or more).
    Each status has its own line: DOSBox opens the redirection of an IF line
    even when the condition is false, so two IF ... ECHO lines would empty the
    file again. `label` keeps the jump labels apart (at most 7 characters)."""
    return [
        f"IF ERRORLEVEL 2 GOTO {label}X",
        f"IF ERRORLEVEL 1 GOTO {label}E",
        f"ECHO S0>{path}",
        f"GOTO {label}N",
        f":{label}E",
        f"ECHO S1>{path}",
        f"GOTO {label}N",
        f":{label}X",
        f"ECHO S2>{path}",
        f":{label}N",
    ]


def status_of(text) -> int:
    """The status record_status wrote, or -1 if there is none."""
    return {b"S0\r\n": 0, b"S1\r\n": 1, b"S2\r\n": 2}.get(text, -1)
