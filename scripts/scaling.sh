#!/usr/bin/env bash
# Scaling of the parallel search: build/bench at a fixed depth with 1, 2, 4 and 8 threads, each
# run several times. Prints, per thread count, the median over positions of the speed-up of time
# to depth (per position: median seconds at 1 thread / median seconds at T threads) and the median
# over runs of the nodes per second, with its ratio to 1 thread.
# usage: scripts/scaling.sh [DEPTH (12)] [RUNS (3)] [THREAD COUNTS ("1 2 4 8")]
set -euo pipefail
cd "$(dirname "$0")/.."
depth=${1:-12}
runs=${2:-3}
counts=${3:-1 2 4 8}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for run in $(seq "$runs"); do
  for t in $counts; do
    build/bench --depth "$depth" --threads "$t" >"$out/t$t.r$run"
  done
done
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
printf "depth %d, %d runs, %d positions\n" "$depth" "$runs" "$(wc -l <<<"$base_times")"
printf "%8s %22s %14s %10s\n" threads "time-to-depth speed-up" "nodes/s" "nps ratio"
for t in $counts; do
  speedup=$(join <(echo "$base_times") <(position_times "$t") | awk '{print $2 / $3}' | median)
  nps=$(grep -h "^Nodes per second" "$out"/t"$t".r* | awk '{print $4}' | median)
  printf "%8d %22.2f %14.0f %10.2f\n" "$t" "$speedup" "$nps" "$(awk -v a="$nps" -v b="$base_nps" 'BEGIN {print a / b}')"
done
