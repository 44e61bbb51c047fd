#!/usr/bin/env python3
"""The include graph of the product code runs one way: each folder includes
only its own headers and those of the layers below it, and no folder reaches
into a backend's private headers (platform/posix/, platform/dos/). Inside a
folder too no include runs back up: taking a header and its source file as
one unit, the includes between the units of a folder form no cycle.

The POSIX backend also keeps no state of its own between calls: nothing
mutable is defined at namespace scope in platform/posix (a decision is a
value the next call takes, a listing or a hold belongs to its Directory).

Usage: check_layers.py SOURCE_DIR; prints each wrong include and each such
definition, exit 1 if any.
"""

import os
import re
import sys

# Lower numbers lie further down. The hosted programs stand beside the entry.
RANK = {"platform": 0, "common": 1, "colordata": 2, "modes": 3, "cli": 4, "hosted": 4,
        "view": 5, "kr_col": 5}
PRIVATE = ("platform/posix/", "platform/dos/")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder(path: str) -> str:
    return path.split("/", 1)[0]


def wrong_includes(top: str):
    for area in RANK:
        for directory, _, names in os.walk(os.path.join(top, area)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), top)
                with open(os.path.join(top, path), encoding="utf-8") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if "/" not in target:
                        continue
                    home = os.path.dirname(path) + "/"
                    if target.startswith(PRIVATE) and not target.startswith(home):
                        yield f"{path}: {target}: a backend's private header"
                    elif folder(target) in RANK and folder(target) != folder(path) and \
                            RANK[folder(target)] >= RANK[folder(path)]:
                        yield f"{path}: {target}: includes upward or sideways"


def units_of(top: str, directory: str) -> dict:
    """The units of one folder (a name without .h or .cpp) and the units of
    the same folder that each includes."""
    units = {}
    for name in sorted(os.listdir(directory)):
        stem, extension = os.path.splitext(name)
        if extension not in (".h", ".cpp"):
            continue
        home = os.path.relpath(directory, top) + "/"
        with open(os.path.join(directory, name), encoding="utf-8") as f:
            targets = INCLUDE.findall(f.read())
        included = units.setdefault(stem, set())
        for target in targets:
            if target.startswith(home) and "/" not in target[len(home):]:
                other = os.path.splitext(target[len(home):])[0]
                if other != stem:
                    included.add(other)
    return units


def cycles_in_folders(top: str):
    for area in RANK:
        for directory, _, _ in os.walk(os.path.join(top, area)):
            units = units_of(top, directory)
            done = set()

            def visit(unit: str, path: list):
                # Depth first; a unit met again on the path closes a cycle.
                for other in sorted(units.get(unit, ())):
                    if other in path:
                        cycle = path[path.index(other):] + [other]
                        yield " -> ".join(cycle)
                    elif other not in done:
                        yield from visit(other, path + [other])
                done.add(unit)

            found = set()
            for unit in sorted(units):
                if unit not in done:
                    for cycle in visit(unit, [unit]):
                        # Each cycle once, whichever unit it was met from.
                        members = frozenset(cycle.split(" -> "))
                        if members not in found:
                            found.add(members)
                            folder_name = os.path.relpath(directory, top)
                            yield f"{folder_name}: {cycle}: an include runs back up"


STATE_FOLDERS = ("platform/posix",)
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'", re.S)
# What a statement at namespace scope may be besides a mutable variable.
NOT_STATE = re.compile(r"^(constexpr|const|extern|using|typedef|template|static_assert|struct|"
                       r"class|enum|union|namespace|friend|\[\[)\b|^#|\)\s*(const\s*)?"
                       r"(noexcept\s*)?(override\s*)?;$")


def namespace_statements(text: str):
    """The statements of `text` that stand at namespace scope, with the
    number of the line each begins on."""
    text = COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)
    depth_kinds = []  # for each open brace: True when it opens a namespace
    statement, start_line, line = "", 1, 1
    for char in text:
        if char == "\n":
            line += 1
        at_namespace_scope = all(depth_kinds)
        if char == "{":
            opens_namespace = re.search(r"(^|\s)namespace(\s+[\w:]+)?\s*$", statement) is not None or \
                re.search(r'extern\s*$', statement) is not None
            depth_kinds.append(opens_namespace)
            if opens_namespace:
                statement = ""
            elif at_namespace_scope:
                statement += "{"
            continue
        if char == "}":
            if depth_kinds:
                closed_namespace = depth_kinds.pop()
                if not closed_namespace and all(depth_kinds):
                    statement += "}"
                    # A function body or a type's ends its statement.
                    if not re.search(r"=\s*\{", statement):
                        statement = ""
            continue
        if not at_namespace_scope:
            continue
        if not statement.strip():
            start_line = line
        statement += char
        if char == ";":
            yield start_line, " ".join(statement.split())
            statement = ""


def mutable_state(top: str):
    for area in STATE_FOLDERS:
        directory = os.path.join(top, area)
        for name in sorted(os.listdir(directory)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(directory, name), encoding="utf-8") as f:
                text = f.read()
            for line, statement in namespace_statements(text):
                if statement == ";" or NOT_STATE.search(statement):
                    continue
                yield f"{area}/{name}:{line}: {statement[:60]}: mutable state at namespace scope"


def main() -> int:
    problems = list(wrong_includes(sys.argv[1])) + list(cycles_in_folders(sys.argv[1])) + \
        list(mutable_state(sys.argv[1]))
    for problem in problems:
        print(problem)
    print(f"{len(problems)} wrong includes or definitions")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
