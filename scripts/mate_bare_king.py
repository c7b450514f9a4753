#!/usr/bin/env python3
"""Checks that the strength-limited engine mates a bare king with a queen or a rook in time.

    python3 scripts/mate_bare_king.py [--elos off,1000,1400,1800,2200,2600] [--positions 20]
                                      [--seed 1] [--tc 10+0.1] [--workers 3]
                                      [--engine build/vornak] [--defender /usr/games/stockfish]

For each material (KQvK, KRvK) --positions random legal placements are drawn from --seed, the
side with the piece (White) to move and the half-move clock at 0. At each UCI_Elo ("off": no
limit) the engine plays them against the defender at full strength, both on a clock of --tc
(kept for each side), and the script counts the plies until the defender has no move. A game
fails when the defender is stalemated, takes the piece, or is not mated within 100 plies (the
fifty-move rule). It prints per Elo and material the games mated, the longest and the mean
number of plies, and exits 0 only when every game was mated in time.
"""

import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIFTY_MOVE_PLIES = 100


def square_name(s):
    return "abcdefgh"[s % 8] + str(s // 8 + 1)


def attacked(piece, at, target, blocker):
    """Whether a queen or rook ("Q"/"R") on `at` attacks `target`, the white king on `blocker`."""
    directions = [(1, 0), (-1, 0), (0, 1), (0, -1)]
    if piece == "Q":
        directions += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
    for df, dr in directions:
        f, r = at % 8 + df, at // 8 + dr
        while 0 <= f < 8 and 0 <= r < 8:
            s = r * 8 + f
            if s == target:
                return True
            if s == blocker:
                break
            f, r = f + df, r + dr
    return False


def adjacent(a, b):
    return max(abs(a % 8 - b % 8), abs(a // 8 - b // 8)) <= 1


def random_positions(piece, count, rng):
    fens = []
    while len(fens) < count:
        wk, wp, bk = rng.sample(range(64), 3)
        if adjacent(wk, bk) or attacked(piece, wp, bk, wk):
            continue
        rows = []
        for r in range(7, -1, -1):
            row, empty = "", 0
            for f in range(8):
                s = r * 8 + f
                c = {wk: "K", wp: piece, bk: "k"}.get(s)
                if c is None:
                    empty += 1
                    continue
                if empty:
                    row += str(empty)
                    empty = 0
                row += c
            rows.append(row + (str(empty) if empty else ""))
        fens.append(("/".join(rows) + " w - - 0 1", wp))
    return fens


class Engine:
    def __init__(self, command, options):
        self.process = subprocess.Popen([command], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        for name, value in options:
            self.send("setoption name %s value %s" % (name, value))
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, word):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("engine ended")
            lines.append(line.strip())
            if line.startswith(word):
                return lines

    def move(self, fen, moves, clocks, increment):
        self.send("position fen %s moves %s" % (fen, " ".join(moves)) if moves else
                  "position fen " + fen)
        self.send("go wtime %d btime %d winc %d binc %d" % (clocks[0], clocks[1], increment,
                                                             increment))
        lines = self.wait_for("bestmove")
        mated = any(" score mate 0" in line for line in lines)
        return lines[-1].split()[1], mated

    def close(self):
        self.send("quit")
        self.process.wait(timeout=10)


def play(args, elo, fen, piece_square):
    options = [("OwnBook", "false"), ("Hash", "16")]
    if elo != "off":
        options += [("UCI_LimitStrength", "true"), ("UCI_Elo", elo)]
    attacker = Engine(args.engine, options)
    defender = Engine(args.defender, [("Hash", "16"), ("Threads", "1")])
    base, _, inc = args.tc.partition("+")
    clocks = [float(base) * 1000, float(base) * 1000]
    increment = float(inc or 0) * 1000
    moves, outcome = [], None
    try:
        while outcome is None:
            side = len(moves) % 2
            engine = attacker if side == 0 else defender
            start = time.monotonic()
            best, mated = engine.move(fen, moves, clocks, increment)
            clocks[side] += increment - (time.monotonic() - start) * 1000
            if best in ("(none)", "0000"):
                outcome = "mate" if side == 1 and mated else "stalemate"
            elif side == 1 and best[2:4] == square_name(piece_square):
                outcome = "piece taken"
            elif len(moves) >= FIFTY_MOVE_PLIES:
                outcome = "fifty moves"
            else:
                if side == 0 and best[0:2] == square_name(piece_square):
                    piece_square = "abcdefgh".index(best[2]) + 8 * (int(best[3]) - 1)
                moves.append(best)
    finally:
        attacker.close()
        defender.close()
    return outcome, len(moves)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--elos", default="off,1000,1400,1800,2200,2600")
    parser.add_argument("--positions", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--tc", default="10+0.1")
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "vornak"))
    parser.add_argument("--defender", default="/usr/games/stockfish")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    sets = {piece: random_positions(piece, args.positions, rng) for piece in ("Q", "R")}
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.workers) as pool:
        for elo in args.elos.split(","):
            for piece, positions in sets.items():
                for fen, square in positions:
                    jobs[pool.submit(play, args, elo, fen, square)] = (elo, piece, fen)
        results = {}
        for future in concurrent.futures.as_completed(jobs):
            elo, piece, fen = jobs[future]
            outcome, plies = future.result()
            results.setdefault((elo, piece), []).append((outcome, plies, fen))
    failed = 0
    print("| UCI_Elo | material | mated | longest (plies) | mean (plies) |")
    print("|---|---|---|---|---|")
    for elo in args.elos.split(","):
        for piece in ("Q", "R"):
            games = results[(elo, piece)]
            mates = [p for o, p, _ in games if o == "mate"]
            print("| %s | K%svK | %d/%d | %s | %s |" % (
                elo, piece, len(mates), len(games), max(mates) if mates else "-",
                "%.1f" % (sum(mates) / len(mates)) if mates else "-"))
            for outcome, plies, fen in games:
                if outcome != "mate":
                    failed += 1
                    print("  not mated (%s after %d plies): %s" % (outcome, plies, fen))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
