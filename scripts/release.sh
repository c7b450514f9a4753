#!/usr/bin/env bash
# Writes the release executables to dist/ (scripts/build-release.sh builds each), with their
# checksums in dist/SHA256SUMS:
#   vornak-linux-x86-64  vornak-windows-x86-64.exe  vornak-windows-x86.exe
# Each is checked on its own target before it is copied (the Windows ones under wine): the bench
# signature of tools/bench_signature.txt and the perft counts of two positions.
# As root it installs what the Windows builds need (scripts/setup-targets.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup-targets.sh

signature=$(awk '$1 == "total" {print $2}' tools/bench_signature.txt)
# The published counts: the start position to depth 5 and "Kiwipete" to depth 4.
perft_session='position startpos
go perft 5
position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
go perft 4
'
expected_perft='4865609 4085603'

export WINEPREFIX="$PWD/build-wine-prefix" WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || wine wineboot --init >/dev/null 2>&1

on_target() {  # PROGRAM [ARGS...]
  case "$1" in
    *.exe) wine "$@" ;;
    *) "$@" ;;
  esac
}

check() {  # PROGRAM
  local bench nodes perft
  bench=$(on_target "$1" bench | tr -d '\r' | grep -E '^Nodes( searched|/second):')
  nodes=$(awk '$2 == "searched:" {print $3}' <<<"$bench")
  perft=$(printf '%s' "$perft_session" | on_target "$1" | tr -d '\r' |
    awk '/^Nodes searched:/ {print $3}' | xargs)
  echo "$1: bench:" $bench "(signature $signature); perft $perft (expected $expected_perft)"
  [ "$nodes" = "$signature" ] && [ "$perft" = "$expected_perft" ]
}

rm -rf dist
mkdir dist
for target in linux-x86-64 windows-x86-64 windows-x86; do
  program=$(bash scripts/build-release.sh "$target")
  if ! check "$program"; then
    echo "release: the $target build failed its check and was not copied" >&2
    exit 1
  fi
  name=vornak-$target
  [[ "$program" == *.exe ]] && name+=.exe
  cp "$program" "dist/$name"
done
(cd dist && sha256sum vornak-* >SHA256SUMS)
ls -l dist
cat dist/SHA256SUMS
