#!/usr/bin/env python3
"""Random UCI sessions played through build/fuzz_session against an engine.

Each session is a stream of commands drawn from the protocol's grammar: positions reached by random
legal moves (and set-up ones), move lists ending in illegal or malformed tokens, go with every
keyword and odd limits, searchmoves with legal, repeated and junk words, every option at odd
values, stop, ponderhit, debug, junk, long lines, carriage returns and NUL bytes. fuzz_session
judges the engine's answers; a session it aborts on is saved to the failure directory. Usage:
    scripts/random_sessions.py [--engine build/vornak] [--seconds S] [--jobs J] [--seed N]
                               [--bounded-wait S] [--failures DIR]
Prints the sessions, commands and faults, and exits 1 when any session failed.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import threading
import time

ROOTS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "3r1rk1/1bp3p1/1p1bp1pp/p4n2/Pn1NNP1q/1P2P3/1BPK2QP/R4BR1 w - - 7 18",
    "8/PK1n1ppp/3R2B1/rP3P2/P3R2p/P1pN1pBB/pP1b2Pp/4nBk1 b - - 0 1",
    "7k/8/8/4p1p1/5K2/8/7q/8 w - - 0 1",
    "4k3/P7/8/8/8/8/8/4K3 w - - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 99 80",
]
# Set-up positions where the first iteration alone runs to tens of millions of nodes (the
# quiescence search's check evasions chain through many promotions): their searches carry a clock,
# which bounds them, so that a long fixed-depth search is not taken for a hang.
HEAVY_ROOTS = {"8/PK1n1ppp/3R2B1/rP3P2/P3R2p/P1pN1pBB/pP1b2Pp/4nBk1 b - - 0 1"}
BAD_FENS = [
    "8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K2r b - - 0 1",
    "rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
    "",
]
JUNK_MOVES = ["e2e5", "0000", "a1a1", "e2", "e2e4x", "E2E4", "h7h8q", "\x01\xff", "zz9", "e1g1"]
GO_WORDS = ["depth", "movetime", "wtime", "btime", "winc", "binc", "movestogo", "nodes", "mate"]
ODD_NUMBERS = ["0", "-1", "1", "2", "-99999999999999999999", "99999999999999999999", "abc", "5x",
               "2147483648", "-2147483649"]
FILE_VALUES = ["/", "/nonexistent/x", "/dev/null", "", "x" * 300]
SESSION_COMMANDS = (8, 40)


def legal_moves(perft, fen):
    out = subprocess.run([perft, "--divide", "1", fen], capture_output=True, text=True, check=True)
    return [line.split(":")[0].strip() for line in out.stdout.splitlines()
            if ":" in line and len(line.split(":")[0].strip()) in (4, 5)]


class Oracle:
    """An engine that names the position after a move list ("debug eval" shows the FEN)."""

    def __init__(self, engine):
        self.proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def fen_after(self, fen, moves):
        self.proc.stdin.write("position fen %s moves %s\ndebug eval\nisready\n" % (fen, " ".join(moves)))
        shown = None
        for line in self.proc.stdout:
            line = line.rstrip("\n")
            if line == "readyok":
                return shown
            if shown is None and line.count(" ") == 5 and line.split(" ")[0].count("/") == 7:
                shown = line

    def close(self):
        self.proc.stdin.write("quit\n")
        self.proc.stdin.flush()
        self.proc.wait(timeout=10)


def position_pool(engine, perft, rng, count):
    """Positions of random walks from the roots: (root, moves, fen, legal moves)."""
    oracle = Oracle(engine)
    pool = []
    while len(pool) < count:
        root = rng.choice(ROOTS)
        moves, fen = [], root
        for _ in range(rng.randint(0, 60)):
            legal = legal_moves(perft, fen)
            if not legal:
                break
            moves.append(rng.choice(legal))
            fen = oracle.fen_after(root, moves)
        pool.append((root, moves, fen, legal_moves(perft, fen)))
    oracle.close()
    return pool


def option_table(engine):
    out = subprocess.run([engine], input="uci\nquit\n", capture_output=True, text=True,
                         timeout=30).stdout
    options = []
    for line in out.splitlines():
        if not line.startswith("option name "):
            continue
        name = line[len("option name "):line.index(" type ")]
        words = line.split()
        kind = words[words.index("type") + 1]
        low = int(words[words.index("min") + 1]) if "min" in words else 0
        high = int(words[words.index("max") + 1]) if "max" in words else 0
        choices = [words[i + 1] for i, w in enumerate(words) if w == "var"]
        options.append((name, kind, low, high, choices))
    return options


def option_value(rng, name, kind, low, high, choices):
    if kind == "spin":
        if "Hash" in name:  # the driver leaves out tables beyond a few hundred megabytes
            return rng.choice(["0", "1", "3", "4", "5", "16", "-1", "abc", "64"])
        return rng.choice([str(low - 1), str(low), str(high), str(high + 1),
                           str(rng.randint(low, high))] + ODD_NUMBERS)
    if kind == "check":
        return rng.choice(["true", "false", "TRUE", "1", "maybe", ""])
    if kind == "combo":
        return rng.choice(choices + ["Blitz", choices[0].lower() if choices else "", ""])
    if kind == "string":
        return rng.choice(FILE_VALUES)
    return rng.choice(["", "now", "1"])


def position_command(rng, pool):
    root, moves, fen, legal = rng.choice(pool)
    kept = list(moves)
    if rng.random() < 0.3:
        kept = moves[:rng.randint(0, len(moves))]
        legal = legal if len(kept) == len(moves) else []  # searchmoves then holds junk
    tail = []
    if rng.random() < 0.2:
        tail.append(rng.choice(JUNK_MOVES))
        if rng.random() < 0.5 and legal:
            tail.append(rng.choice(legal))
    words = kept + tail
    head = "position startpos" if root == ROOTS[0] and rng.random() < 0.5 else "position fen " + root
    if rng.random() < 0.03:
        head = "position fen " + rng.choice(BAD_FENS)  # a fatal exit ends the session
    line = head + (" moves " + " ".join(words) if words or rng.random() < 0.1 else "")
    return line, legal, root in HEAVY_ROOTS


def go_command(rng, legal, heavy):
    words = ["go"]
    kind = rng.random()
    if kind < 0.3:
        words += ["depth", str(rng.randint(0, 6))]
    elif kind < 0.5:
        words += ["movetime", str(rng.choice([0, 1, 5, 20, 50, 100, 300]))]
    elif kind < 0.65:
        words += ["wtime", str(rng.randint(0, 3000)), "btime", str(rng.randint(0, 3000))]
        if rng.random() < 0.5:
            words += ["winc", str(rng.randint(0, 100)), "binc", str(rng.randint(0, 100))]
        if rng.random() < 0.3:
            words += ["movestogo", str(rng.randint(0, 40))]
    elif kind < 0.75:
        words += ["infinite"]
    elif kind < 0.82:
        words += ["nodes", str(rng.choice([1, 100, 5000, 100000]))]
    elif kind < 0.87:
        words += ["mate", str(rng.randint(0, 4))]
    else:
        for _ in range(rng.randint(1, 3)):
            words += [rng.choice(GO_WORDS), rng.choice(ODD_NUMBERS)]
    if rng.random() < 0.15:
        words.insert(1, "ponder")
    held = {"infinite", "ponder"} & set(words)
    clock = "movetime" in words or {"wtime", "btime"} <= set(words)
    if heavy and not held and not clock:
        words += ["movetime", str(rng.choice([1, 50, 300]))]
    if rng.random() < 0.25:
        picks = [rng.choice(legal) for _ in range(rng.randint(1, 4))] if legal else []
        if rng.random() < 0.3:
            picks.append(rng.choice(JUNK_MOVES))
        if rng.random() < 0.2 and picks:
            picks.append(picks[0])
        words += ["searchmoves"] + (picks or ["junk"])
    return " ".join(words)


def session(rng, pool, options):
    lines = []
    if rng.random() < 0.7:
        lines.append("uci")
    legal, heavy = pool[0][3], pool[0][0] in HEAVY_ROOTS
    for _ in range(rng.randint(*SESSION_COMMANDS)):
        kind = rng.random()
        if kind < 0.25:
            line, legal, heavy = position_command(rng, pool)
            lines.append(line)
        elif kind < 0.5:
            lines.append(go_command(rng, legal, heavy))
            follow = rng.random()
            if follow < 0.4:
                lines.append("stop")
            elif follow < 0.6:
                lines.append("ponderhit")
            elif follow < 0.65:
                lines.append("quit")
        elif kind < 0.65:
            name, kind_, low, high, choices = rng.choice(options)
            value = option_value(rng, name, kind_, low, high, choices)
            lines.append("setoption name %s value %s" % (name, value) if rng.random() < 0.9
                         else "setoption name %s" % name)
        elif kind < 0.72:
            lines.append(rng.choice(["isready", "ucinewgame", "debug on", "debug off", "debug eval",
                                     "stop", "ponderhit", "uci"]))
        elif kind < 0.8:
            lines.append(rng.choice(["isready\r", "\x00isready", "is\x00ready", "go\tdepth\t1",
                                     "  go depth 1", "x" * rng.choice([10, 65535, 70000]),
                                     "\x01\x02\x7f\xff", "", "\r"]))
    lines.append("isready")
    return "\n".join(lines) + "\n"


def run_one(args, text, index, failures):
    with tempfile.TemporaryDirectory() as work:  # log, learning and table files land here
        path = os.path.join(work, "session.txt")
        with open(path, "wb") as f:
            f.write(text.encode("latin-1"))
        with open(path, "rb") as stream:
            try:
                done = subprocess.run([args.driver, "--engine", args.engine, "--answer-wait",
                                       str(args.answer_wait), "--bounded-wait",
                                       str(args.bounded_wait)], stdin=stream, capture_output=True,
                                      cwd=work, timeout=args.session_timeout)
                status, report = done.returncode, done.stderr
            except subprocess.TimeoutExpired:
                status, report = -1, b"random_sessions: the session did not end in time\n"
    if status != 0:
        os.makedirs(failures, exist_ok=True)
        name = os.path.join(failures, "session_%06d" % index)
        with open(name + ".txt", "wb") as f:
            f.write(text.encode("latin-1"))
        with open(name + ".err", "wb") as f:
            f.write(report)
        return False
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default="build/vornak")
    parser.add_argument("--driver", default="build/fuzz_session")
    parser.add_argument("--perft", default="build/perft")
    parser.add_argument("--oracle", default="build/vornak", help="engine that names positions")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--positions", type=int, default=300)
    parser.add_argument("--answer-wait", type=float, default=20.0)
    parser.add_argument("--bounded-wait", type=float, default=60.0,
                        help="seconds a search of depth 5 or less may take (slow builds need more)")
    parser.add_argument("--session-timeout", type=float, default=600.0)
    parser.add_argument("--failures", default="build/random_sessions_failures")
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.driver = os.path.abspath(args.driver)
    rng = random.Random(args.seed)
    pool = position_pool(args.oracle, args.perft, rng, args.positions)
    options = option_table(args.oracle)
    start = time.monotonic()
    lock = threading.Lock()
    counts = {"sessions": 0, "commands": 0, "faults": 0}

    def worker(worker_index):
        local = random.Random(args.seed * 1000 + worker_index)
        index = worker_index
        while time.monotonic() - start < args.seconds:
            text = session(local, pool, options)
            ok = run_one(args, text, index, args.failures)
            with lock:
                counts["sessions"] += 1
                counts["commands"] += text.count("\n")
                counts["faults"] += 0 if ok else 1
            index += args.jobs

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as executor:
        list(executor.map(worker, range(args.jobs)))
    print("sessions %d, commands %d, faults %d, %.0f s (%s)" %
          (counts["sessions"], counts["commands"], counts["faults"], time.monotonic() - start,
           args.engine), flush=True)
    return 1 if counts["faults"] else 0


if __name__ == "__main__":
    sys.exit(main())
