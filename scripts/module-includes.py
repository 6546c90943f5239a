#!/usr/bin/env python3
"""Rewrites quoted includes to module paths ("tabledb/Table.h", "win/IniFile.h").

A module is a folder whose CMakeLists.txt makes a library (tests and testing folders
belong to the module around them). A header's module path is its path from the
module's parent folder, which every library exports. A quoted include naming a
header by bare name becomes its module path, except a header of a tests folder
included from the same folder (a test's private header stays bare).

    scripts/module-includes.py [--check] FOLDER...

rewrites the .h and .cpp files under the FOLDERs (relative to the source root);
--check only lists what it would change and exits 1 when anything would. Includes it
cannot place (unknown or ambiguous names) are listed and left alone.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SKIP_DIRS = {"build", "data", ".git"}
INCLUDE = re.compile(r'^(\s*#\s*include\s+)"([^"]+)"', re.MULTILINE)
LIBRARY = re.compile(r"^\s*(sa_add_library|add_library)\s*\(", re.MULTILINE)


def walk():
    for top, dirs, files in os.walk(ROOT):
        rel = os.path.relpath(top, ROOT)
        dirs[:] = sorted(d for d in dirs
                         if not (rel == "." and (d in SKIP_DIRS or d.startswith("build")))
                         and not d.startswith("."))
        yield ("" if rel == "." else rel), files


def is_test_dir(rel):
    return any(part in ("tests", "testing") for part in rel.split("/"))


def module_folders():
    folders = set()
    for rel, files in walk():
        if "CMakeLists.txt" in files and rel and not is_test_dir(rel):
            with open(os.path.join(ROOT, rel, "CMakeLists.txt"), encoding="utf-8") as f:
                if LIBRARY.search(f.read()):
                    folders.add(rel)
    return folders


def module_of(rel_dir, folders):
    parts = rel_dir.split("/")
    for n in range(len(parts), 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in folders:
            return candidate
    return None


def header_map(folders):
    headers = {}
    for rel, files in walk():
        module = module_of(rel, folders)
        if module is None:
            continue
        base = os.path.dirname(module)
        for name in files:
            if name.endswith(".h"):
                path = os.path.join(rel, name)
                headers.setdefault(name, []).append(
                    (path, os.path.relpath(path, base) if base else path))
    return headers


def rewrite(path, headers, check):
    rel_dir = os.path.dirname(os.path.relpath(path, ROOT))
    with open(path, encoding="utf-8") as f:
        text = f.read()
    problems = []

    def replace(match):
        name = match.group(2)
        if "/" in name:
            return match.group(0)
        if os.path.exists(os.path.join(ROOT, rel_dir, name)) and "tests" in rel_dir.split("/"):
            return match.group(0)  # a test's private header
        candidates = headers.get(name, [])
        local = [c for c in candidates if os.path.dirname(c[0]) == rel_dir]
        if local:
            candidates = local
        if len(candidates) != 1:
            problems.append(f"{os.path.relpath(path, ROOT)}: cannot place \"{name}\" "
                            f"({len(candidates)} candidates)")
            return match.group(0)
        return f'{match.group(1)}"{candidates[0][1]}"'

    new = INCLUDE.sub(replace, text)
    changed = new != text
    if changed and not check:
        with open(path, "w", encoding="utf-8") as f:
            f.write(new)
    return changed, problems


def main(argv):
    check = "--check" in argv
    targets = [a for a in argv if a != "--check"]
    if not targets:
        print(__doc__)
        return 2
    folders = module_folders()
    headers = header_map(folders)
    changed_any = False
    for target in targets:
        for top, _, files in os.walk(os.path.join(ROOT, target)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    path = os.path.join(top, name)
                    changed, problems = rewrite(path, headers, check)
                    for p in problems:
                        print(p)
                    if changed:
                        changed_any = True
                        print(("would change " if check else "changed ")
                              + os.path.relpath(path, ROOT))
    return 1 if check and changed_any else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
