"""Runs a command in a real terminal, a detached tmux session on a server of
its own, and reads the screen back with capture-pane.  Also reads the color
escapes out of a captured screen."""

import os
import re
import shlex
import subprocess
import tempfile
from typing import Dict, List, Set, Tuple

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def run_in_tmux(command: List[str], cwd: str, env: Dict[str, str],
                width: int = 220, height: int = 50) -> Tuple[int, str, str]:
    """Runs `command` with exactly `env` in a terminal of `width` x `height`;
    returns its exit status, the screen as text and the screen with its
    color escapes (capture-pane -e)."""
    with tempfile.TemporaryDirectory(prefix="kr_view_tmux_") as work:
        socket = os.path.join(work, "socket")
        status_file = os.path.join(work, "status")
        environment = " ".join(shlex.quote(f"{k}={v}") for k, v in sorted(env.items()))
        script = (f"cd {shlex.quote(cwd)} && env -i {environment} "
                  f"{' '.join(shlex.quote(word) for word in command)}; "
                  f"echo $? > {shlex.quote(status_file)}; "
                  f"tmux -S {shlex.quote(socket)} wait-for -S done; exec sleep 600")
        tmux = ["tmux", "-S", socket, "-f", "/dev/null"]
        server_env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                      "TERM": "xterm-256color", "HOME": work}
        try:
            subprocess.run(tmux + ["new-session", "-d", "-x", str(width), "-y", str(height),
                                   "sh", "-c", script], env=server_env, check=True, timeout=60)
            # The program has ended once the pane signals; a signal sent
            # before this wait is kept for it.
            subprocess.run(tmux + ["wait-for", "done"], env=server_env, check=True, timeout=120)
            text = subprocess.run(tmux + ["capture-pane", "-p", "-J"], env=server_env,
                                  check=True, stdout=subprocess.PIPE, timeout=60).stdout
            colored = subprocess.run(tmux + ["capture-pane", "-p", "-J", "-e"], env=server_env,
                                     check=True, stdout=subprocess.PIPE, timeout=60).stdout
        finally:
            subprocess.run(tmux + ["kill-server"], env=server_env, stderr=subprocess.DEVNULL,
                           timeout=60)
        with open(status_file) as f:
            status = int(f.read().strip())
    return status, text.decode("utf-8"), colored.decode("utf-8")


def colors_in(screen: str) -> Set[Tuple[str, str, Tuple[int, ...]]]:
    """Every color an escape of `screen` sets: (layer "fg" or "bg", kind
    "rgb" or "256", values)."""
    found = set()
    for match in SGR.finditer(screen):
        params = [p for p in re.split("[;:]", match.group(1))]
        i = 0
        while i < len(params):
            if params[i] in ("38", "48") and i + 1 < len(params):
                layer = "fg" if params[i] == "38" else "bg"
                if params[i + 1] == "2" and i + 4 < len(params):
                    found.add((layer, "rgb", tuple(int(v) for v in params[i + 2:i + 5])))
                    i += 5
                    continue
                if params[i + 1] == "5" and i + 2 < len(params):
                    found.add((layer, "256", (int(params[i + 2]),)))
                    i += 3
                    continue
            i += 1
    return found
