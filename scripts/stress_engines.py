#!/usr/bin/env python3
"""Several engines at once, each through many short searches cut by "stop".

Each engine runs CYCLES rounds on a rotating set of positions: "go movetime 20", then "stop" at once,
after a random pause, or not at all; every round must end in a bestmove legal in its position
(checked against build/perft --divide 1) within the answer bound. Prints the figures and exits 1 on
any fault. Usage:
    scripts/stress_engines.py [--engine build/vornak] [--engines 8] [--cycles 300] [--seed N]
"""
import argparse
import os
import random
import select
import subprocess
import sys
import threading
import time

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "3r1rk1/1bp3p1/1p1bp1pp/p4n2/Pn1NNP1q/1P2P3/1BPK2QP/R4BR1 w - - 7 18",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "k7/8/8/8/8/8/1q6/K7 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K2R w K - 0 1",
]
ANSWER_BOUND = 5.0  # seconds from "go" to "bestmove"


def legal_moves(perft, fen):
    out = subprocess.run([perft, "--divide", "1", fen], capture_output=True, text=True, check=True)
    return {line.split(":")[0] for line in out.stdout.splitlines() if ":" in line}


class Engine:
    def __init__(self, path):
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, bufsize=0)
        self.buffer = b""

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())

    def read_until(self, prefix, timeout):
        deadline = time.monotonic() + timeout
        while True:
            while b"\n" in self.buffer:
                line, self.buffer = self.buffer.split(b"\n", 1)
                text = line.decode(errors="replace")
                if text.startswith(prefix):
                    return text
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if ready:
                chunk = os.read(self.proc.stdout.fileno(), 65536)
                if not chunk:
                    return None
                self.buffer += chunk


def run_engine(index, args, legal, results):
    rng = random.Random(args.seed + index)
    faults, worst = [], 0.0
    engine = Engine(args.engine)
    engine.send("uci")
    if engine.read_until("uciok", 10) is None:
        results[index] = (["no uciok"], 0.0, 0)
        return
    engine.send("setoption name OwnBook value false")
    done = 0
    for cycle in range(args.cycles):
        fen = POSITIONS[(index + cycle) % len(POSITIONS)]
        engine.send("position fen " + fen)
        start = time.monotonic()
        engine.send("go movetime 20")
        how = rng.randrange(3)
        if how == 0:
            engine.send("stop")
        elif how == 1:
            time.sleep(rng.uniform(0, 0.03))
            engine.send("stop")
        answer = engine.read_until("bestmove", ANSWER_BOUND)
        took = time.monotonic() - start
        worst = max(worst, took)
        if answer is None:
            faults.append("cycle %d: no bestmove within %.0f s" % (cycle, ANSWER_BOUND))
            break
        move = answer.split()[1]
        if move not in legal[fen]:
            faults.append("cycle %d: illegal bestmove %s in %s" % (cycle, move, fen))
        done += 1
    engine.send("quit")
    try:
        status = engine.proc.wait(timeout=10)
        if status != 0:
            faults.append("exit status %d" % status)
    except subprocess.TimeoutExpired:
        engine.proc.kill()
        faults.append("no exit after quit")
    results[index] = (faults, worst, done)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="build/vornak")
    parser.add_argument("--perft", default="build/perft")
    parser.add_argument("--engines", type=int, default=8)
    parser.add_argument("--cycles", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    legal = {fen: legal_moves(args.perft, fen) for fen in POSITIONS}
    results = [None] * args.engines
    threads = [threading.Thread(target=run_engine, args=(i, args, legal, results))
               for i in range(args.engines)]
    started = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    faults = [f for r in results for f in r[0]]
    print("engines %d, cycles answered %d of %d, worst go-to-bestmove %.1f ms, faults %d, %.1f s"
          % (args.engines, sum(r[2] for r in results), args.engines * args.cycles,
             max(r[1] for r in results) * 1000.0, len(faults), time.monotonic() - started))
    for f in faults:
        print("fault:", f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
