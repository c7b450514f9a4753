#!/usr/bin/env python3
"""Measures what "UCI_Elo" means: the engine at UCI_Elo X against stockfish at UCI_Elo X.

    python3 scripts/calibrate_elo.py [--elos 1400,1800,2200] [--games 60] [--tc 10+0.1]
                                     [--concurrency 5] [--stockfish /usr/games/stockfish]
                                     [--pgn-dir build/calibration] [--threads 1]
                                     [--engine build/vornak]

Each entry of --elos is X (both sides at X) or X:Y (the engine at X, stockfish at Y; stockfish's
UCI_Elo runs from 1350 to 2850, so "1000:1350" checks the bottom of the scale against stockfish's
lowest). For each entry build/match plays --games games from its built-in openings, each with both
colours, one thread and 16 MB of hash on both sides, the engine's book off; the games go to
PGN_DIR/elo_X_Y.pgn. At the end a table: X, stockfish's Y, games, wins/draws/losses, the score and
the Elo difference over Y with its 95 % margin, as build/match computes them.
"""

import argparse
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCORE = re.compile(r"^vornak: (\d+) wins, (\d+) draws, (\d+) losses")
ELO = re.compile(r"^Elo difference: (\S+) \+/- ([-\d.]+|inf)")


def parse_entries(text):
    entries = []
    for item in text.split(","):
        ours, _, theirs = item.partition(":")
        entries.append((int(ours), int(theirs or ours)))
    return entries


def play(args, ours, theirs):
    os.makedirs(args.pgn_dir, exist_ok=True)
    pgn = os.path.join(args.pgn_dir, "elo_%d_%d.pgn" % (ours, theirs))
    if os.path.exists(pgn):
        os.remove(pgn)
    command = [
        os.path.join(ROOT, "build", "match"),
        "--engine", "cmd=" + args.engine, "name=vornak",
        "option.OwnBook=false", "option.Hash=16", "option.Threads=%d" % args.threads,
        "option.UCI_LimitStrength=true", "option.UCI_Elo=%d" % ours,
        "--engine", "cmd=" + args.stockfish, "name=stockfish", "option.Threads=1",
        "option.Hash=16", "option.UCI_LimitStrength=true", "option.UCI_Elo=%d" % theirs,
        "--tc", args.tc, "--games", str(args.games), "--concurrency", str(args.concurrency),
        "--pgn", pgn,
    ]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        sys.stderr.write(run.stderr)
        sys.exit("match failed for %d:%d (status %d)" % (ours, theirs, run.returncode))
    result = {"wins": 0, "draws": 0, "losses": 0, "elo": "?", "margin": "?"}
    for line in run.stdout.splitlines():
        m = SCORE.match(line)
        if m:
            result["wins"], result["draws"], result["losses"] = map(int, m.groups())
        m = ELO.match(line)
        if m:
            result["elo"], result["margin"] = m.groups()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--elos", default="1400,1800,2200")
    parser.add_argument("--games", type=int, default=60)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--concurrency", type=int, default=5)
    parser.add_argument("--threads", type=int, default=1)
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "vornak"))
    parser.add_argument("--pgn-dir", default=os.path.join(ROOT, "build", "calibration"))
    args = parser.parse_args()
    if not os.path.exists(args.stockfish):
        sys.exit("%s is missing: apt-get install -y stockfish" % args.stockfish)
    rows = []
    for ours, theirs in parse_entries(args.elos):
        r = play(args, ours, theirs)
        games = r["wins"] + r["draws"] + r["losses"]
        score = (r["wins"] + 0.5 * r["draws"]) / games if games else 0.0
        rows.append((ours, theirs, games, r, score))
        print("UCI_Elo %d against stockfish %d: %d games, +%d =%d -%d, %.1f %%, %s +/- %s"
              % (ours, theirs, games, r["wins"], r["draws"], r["losses"], 100 * score, r["elo"],
                 r["margin"]), flush=True)
    print()
    print("| UCI_Elo | stockfish UCI_Elo | games | +/=/- | score | Elo over stockfish |")
    print("|---|---|---|---|---|---|")
    for ours, theirs, games, r, score in rows:
        print("| %d | %d | %d | +%d =%d -%d | %.1f %% | %s +/- %s |"
              % (ours, theirs, games, r["wins"], r["draws"], r["losses"], 100 * score, r["elo"],
                 r["margin"]))


if __name__ == "__main__":
    main()
