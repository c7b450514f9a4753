#!/usr/bin/env python3
"""Fits the win-rate model behind "UCI_ShowWDL" on the engine's own self-play games.

    python3 scripts/fit_wdl.py [--games 1000] [--nodes 40000] [--concurrency 4] [--seed 1]
                               [--plies 8] [--pgn build/wdl_games.pgn] [--fit-only]

1. Openings: --games / 2 positions reached from the start position by --plies random legal moves
   (drawn with --seed, the legal moves taken from the engine's own "go perft 1"), written as FENs
   whose move number counts those plies.
2. Games: build/match plays each opening with both colours, the engine against itself at a fixed
   node limit, into the PGN file (written afresh; --fit-only skips steps 1 and 2 and fits that
   file). With one thread and a node limit the games, and so the fit, are the same at every run.
3. Data: every move's score comment ("+0.35/7 0.01s", the mover's view in pawns) with the game's
   result from the mover's view and the game ply of the position searched. Mate scores are left
   out (the engine shows 1000 0 0 or 0 0 1000 for them).
4. Model: with x = min(ply, PLY_CAP) / PLY_SCALE and s the score in centipawns,
       a = a0 + a1 x,  b = b0 + b1 x,
       P(win) = 1 / (1 + exp(-(s - a) / b)),  P(loss) = 1 / (1 + exp((s + a) / b)),
       P(draw) = 1 - P(win) - P(loss),
   fitted by maximum likelihood (Newton steps on the four parameters with a numeric Hessian,
   pure Python). It prints the parameters, the log-likelihood, and a table of score against the
   model's W/D/L per mille beside the observed frequencies.
"""

import argparse
import math
import os
import random
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLY_CAP = 240
PLY_SCALE = 64.0
SCORE_CAP = 2000  # centipawns: beyond this the games are decided and the scores say little more


def engine_session(engine, commands):
    """Runs the engine on the commands (then quit) and returns its output lines."""
    run = subprocess.run([engine], input="\n".join(commands + ["quit"]) + "\n",
                         capture_output=True, text=True, check=True, timeout=600)
    return run.stdout.splitlines()


def legal_moves(engine, moves_list):
    lines = engine_session(engine, ["position startpos moves " + " ".join(moves_list),
                                    "go perft 1"])
    return [line.split(":")[0] for line in lines if re.match(r"^[a-h][1-8][a-h][1-8][qrbn]?: ", line)]


def opening_fen(engine, moves_list):
    lines = engine_session(engine, ["position startpos moves " + " ".join(moves_list),
                                    "debug eval"])
    fen = next(line for line in lines if "/" in line and line.count("/") == 7)
    fields = fen.split()
    plies = len(moves_list)
    fields[5] = str(plies // 2 + 1)
    return " ".join(fields)


def make_openings(engine, count, plies, seed, path):
    rng = random.Random(seed)
    fens = set()
    attempts = 0
    while len(fens) < count and attempts < 20 * count:
        attempts += 1
        played = []
        for _ in range(plies):
            moves = legal_moves(engine, played)
            if not moves:
                break
            played.append(rng.choice(moves))
        if len(played) < plies or not legal_moves(engine, played):
            continue
        fens.add(opening_fen(engine, played))
    with open(path, "w") as out:
        out.write("# random %d-ply openings, seed %d\n" % (plies, seed))
        for fen in sorted(fens):
            out.write(fen + "\n")
    return len(fens)


def play_games(match, engine, openings, games, nodes, concurrency, pgn):
    command = [match,
               "--engine", "cmd=" + engine, "name=vornak-a", "option.OwnBook=false",
               "option.Hash=16",
               "--engine", "cmd=" + engine, "name=vornak-b", "option.OwnBook=false",
               "option.Hash=16",
               "--nodes", str(nodes), "--games", str(games), "--concurrency", str(concurrency),
               "--openings", openings, "--pgn", pgn]
    print("playing:", " ".join(command), flush=True)
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)


# ---- PGN reading ----

def pgn_games(path):
    """Yields (tags, movetext) for every game of the file."""
    tags, body = {}, []
    with open(path) as pgn:
        for line in pgn:
            line = line.rstrip("\n")
            match = re.match(r'^\[(\w+) "(.*)"\]$', line)
            if match:
                if body:
                    yield tags, " ".join(body)
                    tags, body = {}, []
                tags[match.group(1)] = match.group(2)
            elif line.strip():
                body.append(line)
    if body:
        yield tags, " ".join(body)


def game_samples(tags, movetext):
    """(score in cp, ply, outcome from the mover's view: 1 win, 0 draw, -1 loss) per move."""
    result = {"1-0": 1, "0-1": -1, "1/2-1/2": 0}.get(tags.get("Result"))
    if result is None:
        return []
    ply = 0
    fen = tags.get("FEN")
    if fen:
        fields = fen.split()
        ply = 2 * (int(fields[5]) - 1) + (1 if fields[1] == "b" else 0)
    samples = []
    # Tokens: move numbers, SAN moves and {comments}; a comment belongs to the move before it.
    for token in re.findall(r"\{[^}]*\}|[^\s{}]+", movetext):
        if token.startswith("{"):
            score = re.match(r"\{([+-])(M?)(\d+(?:\.\d+)?)/", token)
            if score and not score.group(2):
                centipawns = round(float(score.group(3)) * 100) * (1 if score.group(1) == "+" else -1)
                white_moved = (ply - 1) % 2 == 0
                outcome = result if white_moved else -result
                if abs(centipawns) <= SCORE_CAP:
                    samples.append((centipawns, ply - 1, outcome))
            continue
        if re.match(r"^\d+\.+$", token) or token in ("1-0", "0-1", "1/2-1/2", "*"):
            continue
        ply += 1
    return samples


# ---- model ----

def ply_term(ply):
    return min(ply, PLY_CAP) / PLY_SCALE


def probabilities(params, score, ply):
    a0, a1, b0, b1 = params
    x = ply_term(ply)
    a, b = a0 + a1 * x, max(b0 + b1 * x, 1.0)
    win = 1.0 / (1.0 + math.exp(max(-60.0, min(60.0, -(score - a) / b))))
    loss = 1.0 / (1.0 + math.exp(max(-60.0, min(60.0, (score + a) / b))))
    return win, max(1.0 - win - loss, 1e-12), loss


def log_likelihood(params, samples):
    total = 0.0
    for score, ply, outcome in samples:
        win, draw, loss = probabilities(params, score, ply)
        total += math.log(max({1: win, 0: draw, -1: loss}[outcome], 1e-12))
    return total


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting."""
    n = len(vector)
    m = [row[:] + [vector[i]] for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[pivot] = m[pivot], m[col]
        if abs(m[col][col]) < 1e-15:
            return None
        for r in range(n):
            if r != col:
                f = m[r][col] / m[col][col]
                for c in range(col, n + 1):
                    m[r][c] -= f * m[col][c]
    return [m[i][n] / m[i][i] for i in range(n)]


def fit(samples):
    params = [100.0, 0.0, 60.0, 0.0]
    steps = [1.0, 1.0, 1.0, 1.0]
    best = log_likelihood(params, samples)
    for _ in range(40):
        n = len(params)

        def shifted(i, di, j=None, dj=0.0):
            p = params[:]
            p[i] += di
            if j is not None:
                p[j] += dj
            return log_likelihood(p, samples)

        gradient = [(shifted(i, steps[i]) - shifted(i, -steps[i])) / (2 * steps[i]) for i in range(n)]
        hessian = [[0.0] * n for _ in range(n)]
        for i in range(n):
            hessian[i][i] = (shifted(i, steps[i]) - 2 * best + shifted(i, -steps[i])) / steps[i] ** 2
            for j in range(i + 1, n):
                h = (shifted(i, steps[i], j, steps[j]) - shifted(i, steps[i], j, -steps[j])
                     - shifted(i, -steps[i], j, steps[j]) + shifted(i, -steps[i], j, -steps[j]))
                hessian[i][j] = hessian[j][i] = h / (4 * steps[i] * steps[j])
        step = solve(hessian, [-g for g in gradient])
        if step is None:
            break
        scale = 1.0
        while scale > 1e-4:
            trial = [p + scale * s for p, s in zip(params, step)]
            value = log_likelihood(trial, samples)
            if value > best:
                break
            scale /= 2
        if scale <= 1e-4:
            break
        improvement = value - best
        params, best = trial, value
        if improvement < 1e-6:
            break
    return params, best


def per_mille(params, score, ply):
    win, _, loss = probabilities(params, score, ply)
    w, l = round(1000 * win), round(1000 * loss)
    return w, 1000 - w - l, l


def print_table(params, samples):
    print()
    print("score   model W/D/L at ply 30   ply 80          ply 160     observed W/D/L (all plies, n)")
    for score in (-400, -300, -200, -150, -100, -50, -25, 0, 25, 50, 100, 150, 200, 300, 400):
        near = [o for s, _, o in samples if abs(s - score) <= (12 if abs(score) <= 50 else 25)]
        observed = "-"
        if near:
            n = len(near)
            observed = "%4d %4d %4d  (%d)" % (round(1000 * near.count(1) / n),
                                              round(1000 * near.count(0) / n),
                                              round(1000 * near.count(-1) / n), n)
        row = "  ".join("%4d %4d %4d" % per_mille(params, score, ply) for ply in (30, 80, 160))
        print("%5d   %s   %s" % (score, row, observed))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--games", type=int, default=1000)
    parser.add_argument("--nodes", type=int, default=40000)
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("--plies", type=int, default=8)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "vornak"))
    parser.add_argument("--match", default=os.path.join(ROOT, "build", "match"))
    parser.add_argument("--pgn", default=os.path.join(ROOT, "build", "wdl_games.pgn"))
    parser.add_argument("--fit-only", action="store_true")
    args = parser.parse_args()

    if not args.fit_only:
        if os.path.exists(args.pgn):
            os.remove(args.pgn)  # the match appends: a second run would count its games twice
        openings = os.path.splitext(args.pgn)[0] + "_openings.txt"
        made = make_openings(args.engine, (args.games + 1) // 2, args.plies, args.seed, openings)
        print("openings: %d positions in %s" % (made, openings), flush=True)
        play_games(args.match, args.engine, openings, 2 * made, args.nodes, args.concurrency,
                   args.pgn)

    samples, games, results = [], 0, {1: 0, 0: 0, -1: 0}
    for tags, movetext in pgn_games(args.pgn):
        game = game_samples(tags, movetext)
        if tags.get("Result") in ("1-0", "0-1", "1/2-1/2"):
            games += 1
            results[{"1-0": 1, "1/2-1/2": 0, "0-1": -1}[tags["Result"]]] += 1
        samples.extend(game)
    if not samples:
        sys.exit("no scored moves in " + args.pgn)
    print("games: %d (white wins %d, draws %d, black wins %d), positions: %d"
          % (games, results[1], results[0], results[-1], len(samples)))
    params, value = fit(samples)
    print("fitted: a = %.2f + %.2f x, b = %.2f + %.2f x, x = min(ply, %d) / %g"
          % (params[0], params[1], params[2], params[3], PLY_CAP, PLY_SCALE))
    print("log-likelihood per position: %.4f" % (value / len(samples)))
    print_table(params, samples)


if __name__ == "__main__":
    main()
