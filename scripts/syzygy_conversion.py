#!/usr/bin/env python3
"""Conversion benchmark: won table endings with a high half-move clock played out against stockfish.

build/syzygy_positions draws won 4-man endings (White to move and winning by the tables, the clock
set so that the distance to zeroing fits the plies left by a few); build/match plays each one with
both colours against stockfish, both engines holding the same Syzygy tables. The games with the
engine on the winning side count: every one should be won before the fifty-move rule draws it.
The games with stockfish on the winning side are printed as a reference.

    python3 scripts/syzygy_conversion.py [--engine build/vornak] [--tables ../shared/syzygy]
        [--per-material 2] [--seed 1] [--distance 15-60] [--margin 2-6] [--tc 10+0.1]
        [--concurrency 4] [MATERIAL ...]

Exit status 0 when the engine converted every position, 1 otherwise, 2 on a setup error.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MATERIALS = ["KQvKR", "KRvKP", "KQvKP", "KRvKN", "KRvKB", "KPvK", "KBNvK", "KBBvK"]
TAG = re.compile(r'^\[(\w+) "(.*)"\]$')
LAST_COMMENT = re.compile(r"\{([^}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "vornak"))
    parser.add_argument("--name", default="vornak")
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--tables", default=os.path.join(ROOT, "..", "shared", "syzygy"))
    parser.add_argument("--match", default=os.path.join(ROOT, "build", "match"))
    parser.add_argument("--positions", default=os.path.join(ROOT, "build", "syzygy_positions"))
    parser.add_argument("--per-material", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--distance", default="15-60", help="distances to zeroing, MIN-MAX plies")
    parser.add_argument("--margin", default="2-6", help="plies to spare, MIN-MAX")
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("materials", nargs="*", default=MATERIALS)
    return parser.parse_args()


def generate(args, path):
    command = [args.positions, os.path.abspath(args.tables), "--per-material",
               str(args.per_material), "--seed", str(args.seed), "--distance", args.distance,
               "--margin", args.margin] + args.materials
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        return None
    text = done.stdout
    with open(path, "w") as out:
        out.write(text)
    comments = [line[2:] for line in text.splitlines() if line.startswith("# ")]
    fens = [line for line in text.splitlines() if line and not line.startswith("#")]
    return list(zip(fens, comments))


def play(args, openings, pgn, games):
    tables = os.path.abspath(args.tables)
    command = [
        args.match,
        "--engine", "cmd=" + os.path.abspath(args.engine), "name=" + args.name,
        "option.OwnBook=false", "option.Hash=16", "option.SyzygyPath=" + tables,
        "--engine", "cmd=" + args.stockfish, "name=stockfish", "option.Threads=1",
        "option.Hash=16", "option.SyzygyPath=" + tables,
        "--openings", openings, "--games", str(games), "--tc", args.tc,
        "--concurrency", str(args.concurrency), "--pgn", pgn,
    ]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


def read_games(pgn):
    games, tags, moves = [], {}, []
    with open(pgn) as f:
        for line in f.read().splitlines() + ["[Event \"end\"]"]:
            match = TAG.match(line)
            if match and match.group(1) == "Event" and tags:
                tags["movetext"] = " ".join(moves)
                games.append(tags)
                tags, moves = {}, []
            if match:
                tags[match.group(1)] = match.group(2)
            elif line.strip():
                moves.append(line.strip())
    return games


def main():
    args = parse_arguments()
    for program in (args.engine, args.stockfish, args.match, args.positions):
        if not os.access(program, os.X_OK):
            print(f"syzygy_conversion: {program} is missing (build everything first)",
                  file=sys.stderr)
            return 2
    with tempfile.TemporaryDirectory(prefix="vornak-conversion-") as scratch:
        openings = os.path.join(scratch, "openings.epd")
        pgn = os.path.join(scratch, "games.pgn")
        positions = generate(args, openings)
        if positions is None:
            return 2
        play(args, openings, pgn, 2 * len(positions))
        games = read_games(pgn)

    described = dict(positions)
    tally = {args.name: [0, 0], "stockfish": [0, 0]}  # winner side: converted, played
    print(f"{'winning side':12} {'result':8} {'plies':>5}  position")
    for game in sorted(games, key=lambda g: int(g.get("Round", "0"))):
        winner = game.get("White", "?")
        converted = game.get("Result") == "1-0"
        reason = LAST_COMMENT.search(game["movetext"])
        result = "won" if converted else "NOT won"
        if winner in tally:
            tally[winner][1] += 1
            tally[winner][0] += converted
        fen = game.get("FEN", "?")
        why = reason.group(1) if reason else game.get("Termination", "")
        print(f"{winner:12} {result:8} {game.get('PlyCount', '?'):>5}  {fen}  "
              f"({described.get(fen, '')}; {why})")
    for name, (won, played) in tally.items():
        print(f"{name} converted {won} of {played} won endings with a high clock")
    won, played = tally[args.name]
    return 0 if played > 0 and won == played else 1


if __name__ == "__main__":
    sys.exit(main())
