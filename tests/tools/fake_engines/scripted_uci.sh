#!/usr/bin/env bash
# A scripted UCI engine for the match runner's tests. Each "go" is answered with the next move
# of the list given as arguments; flags change its behaviour:
#   --delay S      wait S seconds before every bestmove
#   --crash-at N   exit instead of answering the N-th go (1-based)
#   --hang-at N    on the N-th go stop answering and ignore everything, quit included
#   --no-uciok     never finish the uci handshake
#   --garbage      answer every go with a bestmove line that names no move
#   --needs TEXT   answer every go with the null move unless "setoption TEXT" came first
delay=0 crash_at=0 hang_at=0 no_uciok=0 garbage=0 needs="" heard=0
while [ $# -gt 0 ]; do
  case "$1" in
    --delay) delay=$2; shift 2 ;;
    --crash-at) crash_at=$2; shift 2 ;;
    --hang-at) hang_at=$2; shift 2 ;;
    --no-uciok) no_uciok=1; shift ;;
    --garbage) garbage=1; shift ;;
    --needs) needs=$2; shift 2 ;;
    *) break ;;
  esac
done
moves=("$@")
gos=0
while IFS= read -r line; do
  case "$line" in
    uci)
      echo "id name scripted"
      [ "$no_uciok" = 1 ] || echo "uciok"
      ;;
    isready) echo "readyok" ;;
    "setoption $needs") heard=1 ;;
    go*)
      gos=$((gos + 1))
      [ "$gos" = "$crash_at" ] && exit 3
      [ "$gos" = "$hang_at" ] && exec sleep 60
      [ "$delay" != 0 ] && sleep "$delay"
      if [ "$garbage" = 1 ]; then
        echo "bestmove"
        continue
      fi
      move=${moves[$((gos - 1))]:-0000}
      [ -n "$needs" ] && [ "$heard" = 0 ] && move=0000
      echo "info depth 3 score cp $((gos * 10)) nodes $((gos * 100)) pv $move"
      echo "bestmove $move"
      ;;
    quit) exit 0 ;;
  esac
done
