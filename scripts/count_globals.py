#!/usr/bin/env python3
"""Counts the mutable variables defined at namespace scope in src/.

A variable counts when it is defined at namespace scope (the global one, a named or an anonymous
namespace; static data members defined out of line too) and its declaration has no `const`,
`constexpr` or `extern`; an array counts as one. Each translation unit is parsed by clang
(-ast-dump=json), so templates, macros and initialisers are read as the compiler reads them; a
variable defined in a header is counted once.

    python3 scripts/count_globals.py [--list] [--max N] [--clang CLANG]

Prints the total (and with --list every variable, by file); exits 1 when the total is above N.
The Windows side of the platform layer is parsed for a mingw-w64 target when its headers are
installed, and named as not counted otherwise.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SRC = os.path.join(ROOT, "src")
WINDOWS_DIR = os.path.join(SRC, "platform", "windows")
MINGW_TARGET = "x86_64-w64-mingw32"
MINGW_CXX = "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/include/c++"
MINGW_INCLUDES = [MINGW_CXX, MINGW_CXX + "/x86_64-w64-mingw32", "/usr/x86_64-w64-mingw32/include"]


def sources():
    for folder, _, files in os.walk(SRC):
        for name in sorted(files):
            if name.endswith(".cpp"):
                yield os.path.join(folder, name)


def clang_command(clang, path):
    # The build's one definition (the recorded bench depth) matters only to the parse.
    command = [clang, "-std=c++20", "-fsyntax-only", "-I", SRC, "-DVORNAK_BENCH_DEPTH=10",
               "-Xclang", "-ast-dump=json"]
    if path.startswith(WINDOWS_DIR + os.sep):
        command += ["--target=" + MINGW_TARGET]
        for include in MINGW_INCLUDES:
            command += ["-isystem", include]
    return command + [path]


class file_tracker:
    """The JSON dump names a location's file only where it changes, in document order."""

    def __init__(self):
        self.current = None

    def see(self, location):
        if not isinstance(location, dict):
            return
        for key in ("spellingLoc", "expansionLoc"):
            if key in location:
                self.see(location[key])
        if "file" in location:
            self.current = location["file"]

    def see_node(self, node):
        self.see(node.get("loc"))
        span = node.get("range", {})
        self.see(span.get("begin"))
        self.see(span.get("end"))


def is_mutable(var):
    if var.get("storageClass") == "extern" or var.get("constexpr"):
        return False
    return "const" not in var.get("type", {}).get("qualType", "").replace("_const", "").split()


def namespace_variables(tree):
    """(file, line, name) of every counted variable defined at namespace scope in src/."""
    found = []
    tracker = file_tracker()

    def walk(node, at_namespace_scope):
        tracker.see_node(node)
        start_file = tracker.current
        kind = node.get("kind")
        if kind == "VarDecl" and at_namespace_scope and is_mutable(node):
            if start_file and os.path.realpath(start_file).startswith(SRC + os.sep):
                line = node.get("loc", {}).get("line") or node.get("loc", {}).get(
                    "expansionLoc", {}).get("line")
                found.append((os.path.relpath(os.path.realpath(start_file), ROOT), line or 0,
                              node.get("name", "?")))
        inner_scope = kind in ("TranslationUnitDecl", "NamespaceDecl", "LinkageSpecDecl")
        for child in node.get("inner", []):
            walk(child, inner_scope)

    walk(tree, False)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--list", action="store_true", help="print every variable counted")
    parser.add_argument("--max", type=int, help="exit 1 when the total is above this")
    parser.add_argument("--clang", default=shutil.which("clang++") or "clang++")
    args = parser.parse_args()

    windows_parsed = all(os.path.isdir(d) for d in MINGW_INCLUDES)
    variables = set()
    skipped = []
    for path in sources():
        if path.startswith(WINDOWS_DIR + os.sep) and not windows_parsed:
            skipped.append(os.path.relpath(path, ROOT))
            continue
        result = subprocess.run(clang_command(args.clang, path), capture_output=True, text=True)
        if result.returncode != 0 or not result.stdout:
            sys.stderr.write(f"{path}: clang failed\n{result.stderr[:2000]}")
            return 2
        variables.update(namespace_variables(json.loads(result.stdout)))

    by_file = {}
    for file, line, name in sorted(variables):
        by_file.setdefault(file, []).append((line, name))
    if args.list:
        for file, entries in by_file.items():
            print(f"{file}: {len(entries)}")
            for line, name in entries:
                print(f"    {line}: {name}")
    if skipped:
        print(f"not counted (no mingw-w64 headers): {len(skipped)} files of {WINDOWS_DIR}")
    total = len(variables)
    print(f"mutable namespace-scope variables: {total}")
    if args.max is not None and total > args.max:
        print(f"above the limit of {args.max}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
