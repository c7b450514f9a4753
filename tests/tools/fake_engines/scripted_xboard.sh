#!/usr/bin/env bash
# A scripted xboard engine for the match runner's tests. Each "go" is answered with the next move
# of the list given as arguments. It checks what it is told: a move it receives (after "usermove")
# must come while it is in force mode, and every move is logged to the file named by --log.
#   --resign-at N  resign instead of answering the N-th go (1-based)
#   --log FILE     append every received move to FILE
#   --no-done      announce features but never "done=1"
resign_at=0 log=/dev/null no_done=0
while [ $# -gt 0 ]; do
  case "$1" in
    --resign-at) resign_at=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --no-done) no_done=1; shift ;;
    *) break ;;
  esac
done
moves=("$@")
gos=0
forced=0
while IFS= read -r line; do
  case "$line" in
    "protover 2")
      if [ "$no_done" = 1 ]; then
        echo 'feature done=0'
      else
        echo 'feature usermove=1 setboard=1 ping=1 myname="scripted xboard" san=0 done=1'
      fi
      ;;
    ping*) echo "pong ${line#ping }" ;;
    force) forced=1 ;;
    "usermove "*)
      [ "$forced" = 1 ] || echo "Error (not in force mode): $line"
      echo "${line#usermove }" >>"$log"
      ;;
    go)
      forced=0
      gos=$((gos + 1))
      if [ "$gos" = "$resign_at" ]; then
        echo "resign"
        continue
      fi
      move=${moves[$((gos - 1))]:-a1a1}
      echo "$gos $((gos * 15)) 1 $((gos * 1000)) $move"
      echo "move $move"
      ;;
    quit) exit 0 ;;
  esac
done
