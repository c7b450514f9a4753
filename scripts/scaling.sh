#!/usr/bin/env bash
# Scaling of the parallel search: build/bench with 1, 2, 4 and 8 threads, each run several times
# (the thread counts alternate within a run, so that a change of machine load hits them alike).
# By default it searches tools/scaling_positions.txt, each position to a depth that takes one
# thread a few seconds; given a DEPTH it searches the 31 bench positions to DEPTH instead.
# Prints, per thread count, the median over positions of the speed-up of time to depth (per
# position: median seconds at 1 thread / median seconds at T threads), the same median over the
# positions that take at least MIN_SECONDS at 1 thread (a search of a few milliseconds measures
# only the start and stop of the helpers), and the median over runs of the nodes per second, with
# its ratio to 1 thread. The load average is printed before and after: other work on the machine
# skews the figures. SCALING_CPUS=LIST runs bench under `taskset -c LIST`; SCALING_ENGINE=PROGRAM
# measures another engine build.
# usage: scripts/scaling.sh [DEPTH ("file")] [RUNS (3)] [THREAD COUNTS ("1 2 4 8")] [MIN_SECONDS (0.1)]
set -euo pipefail
cd "$(dirname "$0")/.."
depth=${1:-file}
runs=${2:-3}
counts=${3:-1 2 4 8}
min_seconds=${4:-0.1}
positions=tools/scaling_positions.txt
if [ "$depth" = file ]; then
  source_args=(--fens "$positions")
else
  source_args=(--depth "$depth")
fi
[ -n "${SCALING_ENGINE:-}" ] && source_args+=(--engine "$SCALING_ENGINE")
pin=()
[ -n "${SCALING_CPUS:-}" ] && pin=(taskset -c "$SCALING_CPUS")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load before: $(uptime)"
for run in $(seq "$runs"); do
  for t in $counts; do
    "${pin[@]}" build/bench "${source_args[@]}" --threads "$t" >"$out/t$t.r$run"
  done
done
echo "load after:  $(uptime)"
median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# Median seconds of each position over the runs, for one thread count.
position_times() {
  local t=$1
  cat "$out"/t"$t".r* | awk '/^Position/ {split($2, p, "/"); print p[1] + 0, $5}' |
    sort -n -k1,1 | awk '{t[$1] = t[$1] " " $2} END {for (p in t) print p, t[p]}' | sort -n |
    while read -r p rest; do echo "$p $(tr ' ' '\n' <<<"$rest" | grep . | median)"; done
}
base_times=$(position_times "${counts%% *}")
base_nps=$(grep -h "^Nodes per second" "$out"/t"${counts%% *}".r* | awk '{print $4}' | median)
long=$(awk -v m="$min_seconds" '$2 >= m' <<<"$base_times" | wc -l)
if [ "$depth" = file ]; then
  what="$positions, each to its own depth"
else
  what="bench positions, depth $depth"
fi
printf "%s, %d runs, %d positions, %d of them taking %s s or more at %s thread(s)\n" \
  "$what" "$runs" "$(wc -l <<<"$base_times")" "$long" "$min_seconds" "${counts%% *}"
printf "%8s %22s %22s %14s %10s\n" threads "time-to-depth speed-up" "same, longer searches" \
  "nodes/s" "nps ratio"
for t in $counts; do
  pairs=$(join <(echo "$base_times") <(position_times "$t"))
  speedup=$(awk '{print $2 / $3}' <<<"$pairs" | median)
  long_speedup=$(awk -v m="$min_seconds" '$2 >= m {print $2 / $3}' <<<"$pairs" | median)
  nps=$(grep -h "^Nodes per second" "$out"/t"$t".r* | awk '{print $4}' | median)
  printf "%8d %22.2f %22.2f %14.0f %10.2f\n" "$t" "$speedup" "${long_speedup:-0}" "$nps" \
    "$(awk -v a="$nps" -v b="$base_nps" 'BEGIN {print a / b}')"
done
