#!/usr/bin/env python3
"""Perft counts of this engine against a second implementation, in Chess960 mode.

Both engines are driven through UCI ("setoption name UCI_Chess960 value true", "position fen ...",
"go perft N"); the reference engine is a black box (for example /usr/games/stockfish). Reads one
FEN a line (Shredder-FEN or X-FEN castling; '#' comments), a FEN in quotes at the start of a line
or of a table row ('{"FEN", ...') counting too, so that a test source can be given; other lines are
skipped. Prints per position "OK" or "BAD",
the FEN and the reference counts of depths 1 to DEPTH, followed by this engine's counts when they
differ. Exit status 0 when every count agrees, 1 otherwise. The Chess960 table of
tests/board/perft_test.cpp was computed this way.
Usage:
    scripts/perft_reference.py [--engine build/vornak] [--reference /usr/games/stockfish]
                               [--depth 5] FILE
"""
import argparse
import re
import subprocess
import sys

FEN = re.compile(r'^"?((?:[^"/ ]+/){7}[^" ]+ [wb] [^"]+)"?')


def fen_of(line):
    """The FEN of a line, or "" for a line without one (comments, code)."""
    text = line.strip()
    if text.startswith("{"):
        text = text[1:]
    found = FEN.match(text) if not text.startswith("#") else None
    return found.group(1).strip() if found else ""


def counts(command, fen, depth):
    script = "uci\nsetoption name UCI_Chess960 value true\n"
    for d in range(1, depth + 1):
        script += f"position fen {fen}\ngo perft {d}\n"
    script += "quit\n"
    out = subprocess.run([command], input=script, capture_output=True, text=True,
                         check=False).stdout
    return [int(line.split()[2]) for line in out.splitlines() if line.startswith("Nodes searched")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--engine", default="build/vornak")
    parser.add_argument("--reference", default="/usr/games/stockfish")
    parser.add_argument("--depth", type=int, default=5)
    parser.add_argument("file")
    args = parser.parse_args()
    agree = True
    with open(args.file, encoding="utf-8") as lines:
        for line in lines:
            fen = fen_of(line)
            if not fen:
                continue
            wanted = counts(args.reference, fen, args.depth)
            got = counts(args.engine, fen, args.depth)
            same = wanted == got and len(wanted) == args.depth
            agree = agree and same
            text = " ".join(map(str, wanted))
            print(("OK  " if same else "BAD ") + fen + " " + text +
                  ("" if same else " engine " + " ".join(map(str, got))))
    return 0 if agree else 1


if __name__ == "__main__":
    sys.exit(main())
