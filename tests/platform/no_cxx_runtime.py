"""kr_tints starts without the C++ runtime.

--check symbols: neither its symbol table nor its dynamic symbols hold
anything of the C++ runtime: no symbol that the runtime's libraries
(libstdc++.a, libsupc++.a of the compiler --cxx names) define, no function
of the program's own that takes or gives a type of namespace std, no
operator new or delete, no exception or RTTI support
(__cxa_*, __gxx_personality*, the unwinder, typeinfo), no static
constructor (_GLOBAL__sub_I_*); every symbol it takes from a shared library
is the C library's (versioned GLIBC_*), and it needs no other library than
the C library and the loader. The only __cxa_ names allowed are the C
library's own atexit and finalize, which every C program on this host takes.
A template of namespace std (or of __gnu_cxx) that the program instantiates from a header
(std::sort over an array) is its own code, not the runtime's, and passes.

--check start: a run that opens no file (a wrong parameter, the help text)
and a random selection from a small color directory (a copy of the
examples: its listing needs no allocation), traced with strace, make no
getrandom call and never move the program break: the loader's brk(NULL)
query is the only brk, as in a C program.

Usage: no_cxx_runtime.py --exe build/kr_tints --check symbols|start
                         [--cxx c++] [--examples examples]
A missing strace is a skip (exit 77), and a failure under KR_TESTS=ON and in
CI, which install it.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from typing import List, Optional, Set

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
from missing_tools import missing_tool_status  # noqa: E402


# Mangled prefixes of namespace std and of the library's own namespace
# __gnu_cxx: the runtime's where its libraries define the symbol, the
# program's own template instances elsewhere (an unoptimised build keeps
# std::sort's comparison helpers __gnu_cxx::__ops out of line).
STD_PREFIXES = ("_ZSt", "_ZNSt", "_ZNKSt", "_ZNVSt", "_ZN9__gnu_cxx", "_ZNK9__gnu_cxx")
# Mangled prefixes (and plain names) of the C++ runtime's symbols.
RUNTIME_PREFIXES = (
    "_ZN10__cxxabiv1",  # the ABI's
    "_Znw", "_Zna", "_Zdl", "_Zda",  # operator new, new[], delete, delete[]
    "_ZTI", "_ZTS",  # typeinfo and its names
    "_ZGTt",  # transaction clones of new and delete
    "__gxx_personality", "__gcc_personality", "_Unwind_",
    "_GLOBAL__sub_I_",  # a static constructor
)
# The C library's own __cxa_ functions.
C_LIBRARY_CXA = ("__cxa_atexit", "__cxa_finalize")
ALLOWED_NEEDED = re.compile(r"^(libc\.so\.\d+|ld-linux[-\w.]*\.so\.\d+)$")


def nm(exe: str, *options: str) -> List[str]:
    result = subprocess.run(["nm", *options, exe], check=True, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    return result.stdout.decode(errors="replace").splitlines()


def symbol_of(line: str) -> str:
    """The name (and @version) of an nm line: its last word."""
    return line.split()[-1] if line.split() else ""


def runtime_library_symbols(cxx: str) -> Set[str]:
    """The symbols that the C++ runtime's static libraries define."""
    names: Set[str] = set()
    for library in ("libstdc++.a", "libsupc++.a"):
        path = subprocess.run([cxx, f"-print-file-name={library}"], check=True,
                              stdout=subprocess.PIPE).stdout.decode().strip()
        if not os.path.isabs(path):
            raise SystemExit(f"{cxx} knows no {library}: nothing to check against")
        for line in nm(path, "--defined-only"):
            if len(line.split()) == 3:
                names.add(symbol_of(line))
    return names


def runtime_symbols(exe: str, cxx: str) -> List[str]:
    problems = []
    runtime = runtime_library_symbols(cxx)
    # Unsorted, so that the lines of the two listings stand in one order.
    table = nm(exe, "-p")
    demangled = nm(exe, "-p", "-C")
    dynamic = nm(exe, "-D")
    if not table or not dynamic or len(demangled) != len(table):
        return [f"nm shows no symbols of {exe} (or two listings differ): nothing was checked"]
    for kind, lines in (("symbol table", table), ("dynamic symbols", dynamic)):
        for line in lines:
            name = symbol_of(line)
            bare = name.split("@", 1)[0]
            if bare in runtime or bare.startswith(RUNTIME_PREFIXES):
                problems.append(f"{kind}: {line.strip()}")
            elif bare.startswith("__cxa_") and \
                    not (bare in C_LIBRARY_CXA and "@GLIBC_" in name):
                problems.append(f"{kind}: {line.strip()}")
            elif "@" in name and not re.search(r"@@?GLIBC_", name):
                problems.append(f"{kind}: from another library than the C library: "
                                f"{line.strip()}")
    for line, readable in zip(table, demangled):
        own_std_template = symbol_of(line).startswith(STD_PREFIXES)
        if re.search(r"operator new|operator delete", readable) or \
                (re.search(r"\bstd::|__gnu_cxx::|__cxxabiv1::", readable) and not own_std_template):
            problems.append(f"symbol table (demangled): {readable.strip()}")
    dynamic_section = subprocess.run(["readelf", "-d", exe], check=True,
                                     stdout=subprocess.PIPE).stdout.decode(errors="replace")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic_section)
    if not needed:
        problems.append("readelf shows no needed library: nothing was checked")
    problems += [f"needs {library}" for library in needed if not ALLOWED_NEEDED.match(library)]
    return problems


# A call of a traced run, as strace -qq writes it (with -f, after the pid).
CALL = re.compile(r"^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(.*)$")


def start_calls(exe: str, words: List[str], examples: Optional[str]) -> List[str]:
    """The getrandom and brk calls of one traced run that should not be
    there; `examples`: a directory to run in a copy of."""
    problems = []
    with tempfile.TemporaryDirectory() as top:
        work = os.path.join(top, "run")
        if examples is None:
            os.mkdir(work)
        else:
            shutil.copytree(examples, work)
        log = os.path.join(top, "trace")
        run = subprocess.run(["strace", "-f", "-qq", "-o", log, "-e", "trace=getrandom,brk",
                              exe, *words], cwd=work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             env={"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                                  "LC_ALL": "C"})
        if not run.stdout:
            problems.append(f"{words}: the run wrote nothing (status {run.returncode}, "
                            f"{run.stderr[:200]!r})")
        if examples is not None and run.returncode != 0:
            problems.append(f"{words}: status {run.returncode}, so the directory may not have "
                            f"been listed: {run.stdout[:200]!r}")
        with open(log, encoding="utf-8", errors="replace") as f:
            calls = [CALL.match(line.strip()) for line in f if line.strip()]
    seen = [call for call in calls if call is not None]
    if not any(call.group(1) == "brk" for call in seen):
        problems.append(f"{words}: the trace shows not even the loader's brk: nothing was seen")
    for call in seen:
        name, arguments = call.group(1), call.group(2)
        if name == "getrandom" or (name == "brk" and arguments != "NULL"):
            problems.append(f"{words}: {call.group(0)}")
    return problems


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--check", choices=["symbols", "start"], required=True)
    parser.add_argument("--examples", help="a color directory's parent for /RS COLOR")
    parser.add_argument("--cxx", default="c++", help="the compiler whose runtime is looked for")
    args = parser.parse_args()
    args.exe = os.path.abspath(args.exe)
    if args.check == "symbols":
        problems = runtime_symbols(args.exe, args.cxx)
    else:
        if shutil.which("strace") is None:
            print("strace is not installed")
            return missing_tool_status()
        runs = [(["/Z"], None), (["/H"], None)]
        if args.examples is not None:
            runs.append((["/RS", "COLOR"], os.path.abspath(args.examples)))
        problems = []
        for words, examples in runs:
            problems += start_calls(args.exe, words, examples)
    for problem in problems:
        print(problem)
    print(f"{args.check}: {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
