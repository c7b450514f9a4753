#!/usr/bin/env python3
"""Nodes per second of two UCI engines on the same positions, in one run.

Each engine searches each position for SECONDS ("go movetime"), with Threads 1 and the same Hash,
from a fresh "ucinewgame"; the run is repeated ROUNDS times, the engines alternating within each
position so that both meet the same machine load. Prints per position the median nodes per second of
each engine and the median of the per-round ratios, then the median ratio over the positions.
Usage:
    scripts/side_by_side.py [--engine build/vornak] [--other /usr/games/glaurung]
                            [--seconds 5] [--rounds 3] [--hash 16]
"""
import argparse
import statistics
import subprocess
import sys
import time

# The start position, the second perft reference position, two middlegames and two endgames.
POSITIONS = [
    ("start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("perft 2", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
    ("middlegame 1", "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13"),
    ("middlegame 2", "3r1rk1/p4ppp/1pn1pn2/q1p5/2P5/P1BP1NP1/4PPBP/R2Q1RK1 w - - 0 15"),
    ("endgame 1", "r5k1/5ppp/1p6/p1p5/2P5/1P4P1/P4P1P/3R2K1 w - - 0 1"),
    ("endgame 2", "8/pp3k2/2p5/5P2/6K1/8/PP6/8 w - - 0 1"),
]
# Options each engine is given when it announces them; others are left at their defaults.
COMMON_OPTIONS = {"Threads": "1", "OwnBook": "false", "Ponder": "false"}
ANSWER_MARGIN = 30.0  # seconds past the search time before an engine counts as hung


class Engine:
    def __init__(self, path, hash_mb):
        self.path = path
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.send("uci")
        names = set()
        for line in self.lines_until("uciok"):
            if line.startswith("option name "):
                names.add(line[len("option name "):].split(" type ")[0])
        options = dict(COMMON_OPTIONS, Hash=str(hash_mb))
        for name, value in options.items():
            if name in names:
                self.send(f"setoption name {name} value {value}")
        self.ready()

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def lines_until(self, word):
        deadline = time.monotonic() + ANSWER_MARGIN
        while time.monotonic() < deadline:
            line = self.proc.stdout.readline()
            if not line:
                sys.exit(f"{self.path} ended before '{word}'")
            line = line.strip()
            yield line
            if line.split(" ")[0] == word:
                return
        sys.exit(f"{self.path} gave no '{word}' in time")

    def ready(self):
        self.send("isready")
        for _ in self.lines_until("readyok"):
            pass

    def nps(self, fen, seconds):
        """Nodes per second of one search: its last reported nodes over its last reported time."""
        self.send("ucinewgame")
        self.ready()
        self.send(f"position fen {fen}")
        self.send(f"go movetime {int(seconds * 1000)}")
        nodes = elapsed = 0
        for line in self.lines_until("bestmove"):
            words = line.split()
            if words and words[0] == "info" and "nodes" in words and "time" in words:
                nodes = int(words[words.index("nodes") + 1])
                elapsed = int(words[words.index("time") + 1])
        if elapsed <= 0:
            sys.exit(f"{self.path} reported no search time")
        return nodes * 1000.0 / elapsed

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=ANSWER_MARGIN)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="build/vornak")
    parser.add_argument("--other", default="/usr/games/glaurung")
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--hash", type=int, default=16)
    args = parser.parse_args()
    ours, theirs = Engine(args.engine, args.hash), Engine(args.other, args.hash)
    print(f"{'position':14} {'ours nps':>12} {'other nps':>12} {'ratio':>7}")
    position_ratios = []
    for name, fen in POSITIONS:
        mine, other, ratios = [], [], []
        for round_index in range(args.rounds):
            pair = [(ours, mine), (theirs, other)]
            if round_index % 2:
                pair.reverse()
            for engine, results in pair:
                results.append(engine.nps(fen, args.seconds))
            ratios.append(mine[-1] / other[-1])
        ratio = statistics.median(ratios)
        position_ratios.append(ratio)
        print(f"{name:14} {statistics.median(mine):12.0f} {statistics.median(other):12.0f} "
              f"{ratio:7.2f}", flush=True)
    print(f"median ratio over positions: {statistics.median(position_ratios):.2f}")
    ours.close()
    theirs.close()


if __name__ == "__main__":
    main()
