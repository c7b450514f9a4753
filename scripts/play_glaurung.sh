#!/bin/sh
# play_glaurung.sh ENGINE OUT_DIR [GAMES] [PARALLEL]: plays GAMES (default 100) games of ENGINE
# against /usr/games/glaurung at 10 s + 0.1 s, PARALLEL (default 5) at a time, and prints W/D/L
# from ENGINE's side. Needs build/glaurung_games.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
engine=$1
out=$2
games=${3:-100}
parallel=${4:-5}
mkdir -p "$out"
per=$(( (games + parallel - 1) / parallel ))
i=0
while [ $i -lt $parallel ]; do
  first=$(( i * per ))
  count=$per
  if [ $(( first + count )) -gt $games ]; then count=$(( games - first )); fi
  if [ $count -gt 0 ]; then
    "${GAMES_TOOL:-$here/build/glaurung_games}" "$engine" /usr/games/glaurung $first $count > "$out/part$i.txt" &
  fi
  i=$(( i + 1 ))
done
wait
cat "$out"/part*.txt | sort -n -k2 > "$out/games.txt"
awk '
  / white A result 1-0 / || / white B result 0-1 / { w++ }
  / result 1\/2-1\/2 / { d++ }
  / white A result 0-1 / || / white B result 1-0 / { l++ }
  END { printf "games %d  W %d  D %d  L %d  score %.1f%%\n", w+d+l, w, d, l, (w+d/2)*100/(w+d+l) }
' "$out/games.txt"
sed -n 's/.* reason \(.*\) moves .*/\1/p' "$out/games.txt" | sort | uniq -c
