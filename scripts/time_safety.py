#!/usr/bin/env python3
"""Measures how long the engine takes to answer bounded searches.

For "go movetime N" (N = 1..100 ms) and "go wtime N" (small N), over many runs on a set of
positions, it prints the worst and median time from sending "go" to reading "bestmove", and the
worst overrun (answer time minus N). Usage:
    scripts/time_safety.py [--engine build/vornak] [--runs R] [--positions FILE] [--out FILE]
"""
import argparse
import os
import select
import statistics
import subprocess
import sys
import time

DEFAULT_POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "3r1rk1/1bp3p1/1p1bp1pp/p4n2/Pn1NNP1q/1P2P3/1BPK2QP/R4BR1 w - - 7 18",
    "8/PK1n1ppp/3R2B1/rP3P2/P3R2p/P1pN1pBB/pP1b2Pp/4nBk1 b - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
]


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.buffer = b""

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())

    def read_until(self, prefix, timeout=30.0):
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace")
                if text.startswith(prefix):
                    return text
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError("no '%s' within %.0f s" % (prefix, timeout))
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    raise RuntimeError("engine ended")
                self.buffer += chunk

    def close(self):
        try:
            self.send("quit")
        except BrokenPipeError:
            pass
        self.proc.wait(timeout=10)


def timed_go(engine, fen, go):
    engine.send("position fen " + fen)
    engine.send("isready")
    engine.read_until("readyok")
    start = time.monotonic()
    engine.send(go)
    engine.read_until("bestmove")
    return (time.monotonic() - start) * 1000.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="build/vornak")
    parser.add_argument("--runs", type=int, default=3, help="runs per position and limit")
    parser.add_argument("--positions", help="file with one FEN a line")
    parser.add_argument("--out", help="also write the table here")
    args = parser.parse_args()
    positions = DEFAULT_POSITIONS
    if args.positions:
        with open(args.positions) as f:
            positions = [l.strip() for l in f if l.strip() and not l.startswith("#")]
    engine = Engine(args.engine)
    engine.send("uci")
    engine.read_until("uciok")
    engine.send("setoption name OwnBook value false")
    rows = []
    worst_by_position = {fen: 0.0 for fen in positions}
    limits = [("movetime", n) for n in range(1, 101)] + [("wtime", n) for n in
                                                         (1, 2, 5, 10, 20, 50, 100, 200, 500, 1000)]
    for kind, n in limits:
        times = []
        for _ in range(args.runs):
            for fen in positions:
                engine.send("ucinewgame")
                side_clock = "wtime" if " w " in fen else "btime"
                go = "go movetime %d" % n if kind == "movetime" else "go %s %d" % (side_clock, n)
                took = timed_go(engine, fen, go)
                times.append(took)
                worst_by_position[fen] = max(worst_by_position[fen], took - n)
        worst = max(times)
        rows.append((kind, n, len(times), worst, statistics.median(times), worst - n))
        print("%-8s %4d  runs %4d  worst %8.1f ms  median %7.1f ms  worst overrun %7.1f ms" % rows[-1],
              flush=True)
    engine.close()
    overall = max(r[5] for r in rows)
    summary = "worst overrun over all limits: %.1f ms (%d searches)" % (overall, sum(r[2] for r in rows))
    print(summary)
    for fen, overrun in sorted(worst_by_position.items(), key=lambda item: -item[1]):
        print("worst overrun %7.1f ms  %s" % (overrun, fen))
    if args.out:
        with open(args.out, "w") as f:
            for r in rows:
                f.write("%s %d runs %d worst %.1f median %.1f overrun %.1f\n" % r)
            f.write(summary + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
