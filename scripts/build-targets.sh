#!/usr/bin/env bash
# Builds the engine for 64-bit and 32-bit Windows (mingw-w64) and for 32-bit Linux, and runs the
# protocol tests against each build: the Windows ones under wine through a Windows pipe, the
# 32-bit Linux one natively. Then checks that perft and bench give the same counts in every build.
#   build-win64/vornak.exe  build-win32/vornak.exe  build-linux32/vornak
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
jobs=${VORNAK_JOBS:-$(nproc)}

install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  if [ "$(id -u)" -ne 0 ]; then
    echo "build-targets: missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >&2
}

if [ "$(id -u)" -eq 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  apt-get update -qq >&2
fi
if ! dpkg -s mingw-w64 g++-multilib wine64 wine32:i386 >/dev/null 2>&1 && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq >&2
fi
install_missing mingw-w64 g++-multilib wine wine64 wine32:i386

native=$(bash scripts/build.sh)

build_target() {  # DIR TOOLCHAIN
  cmake -S . -B "$1" -DCMAKE_TOOLCHAIN_FILE="cmake/$2.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DVORNAK_TESTS=OFF -DVORNAK_BENCHMARKS=OFF >/dev/null
  local targets=(vornak perft)
  [[ "$1" == build-win* ]] && targets+=(pipe_relay)
  cmake --build "$1" -j "$jobs" --target "${targets[@]}" >&2
}
build_target build-win64 mingw-w64-x86_64
build_target build-win32 mingw-w64-i686
build_target build-linux32 linux-i686

# One wine prefix for both Windows builds, made once before the tests start engines in parallel.
export WINEPREFIX="$repo/build-wine-prefix" WINEDEBUG=-all
[ -d "$WINEPREFIX" ] || wine wineboot --init >/dev/null 2>&1

# A program per build that starts it the way the tests start any engine.
for dir in build-win64 build-win32; do
  cat > "$dir/run-engine" <<WRAPPER
#!/usr/bin/env bash
export WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all
exec wine "$repo/$dir/pipe_relay.exe" "$repo/$dir/vornak.exe" "\$@"
WRAPPER
  cat > "$dir/run-perft" <<WRAPPER
#!/usr/bin/env bash
export WINEPREFIX="$WINEPREFIX" WINEDEBUG=-all
exec wine "$repo/$dir/perft.exe" "\$@"
WRAPPER
  chmod +x "$dir/run-engine" "$dir/run-perft"
done
ln -sf vornak build-linux32/run-engine
ln -sf perft build-linux32/run-perft

# The protocol tests that speak only UCI (the read-error test drives this build's binary by
# itself, the thread-count test reads the process's threads from /proc, and the Nalimov-covered
# Syzygy win needs the native tablebase library), the Syzygy ones on the shared tables included.
protocol_tests='UciProtocol.*:SearchProtocol.*:ParallelProtocol.*:SyzygyProtocol.*:-UciProtocol.ReadErrorOnStandardInputIsFatal:ParallelProtocol.ProcessThreadsFollowTheThreadsOption:SyzygyProtocol.AWinTheNalimovTablesCoverScoresLower'
status=0
for dir in build-win64 build-win32 build-linux32; do
  echo "== $dir"
  printf 'uci\nquit\n' | "$dir/run-engine" | grep -E '^id name|^option name Hash ' || status=1
  bits=32
  [ "$dir" = build-win64 ] && bits=64
  VORNAK_ENGINE="$repo/$dir/run-engine" VORNAK_ENGINE_BITS=$bits "$native/process_tests" \
    --gtest_filter="$protocol_tests" --gtest_brief=1 || status=1
done

# The same counts everywhere: perft of the start position and a middlegame, and the bench.
kiwipete='r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1P/PPPBBPpP/R3K2R w KQkq - 0 1'
expected_perft="$("$native/perft" 5 | grep -o 'nodes [0-9]*') $("$native/perft" 4 "$kiwipete" | grep -o 'nodes [0-9]*')"
signature=$(awk '$1 == "total" {print $2}' tools/bench_signature.txt)
for dir in build-win64 build-win32 build-linux32; do
  perft="$("$dir/run-perft" 5 | tr -d '\r' | grep -o 'nodes [0-9]*') $("$dir/run-perft" 4 "$kiwipete" | tr -d '\r' | grep -o 'nodes [0-9]*')"
  bench=$("$native/bench" --engine "$repo/$dir/run-engine" | awk '/^Total nodes|nodes searched/ {print $NF}' | tail -1)
  echo "$dir: perft $perft (native $expected_perft), bench $bench (signature $signature)"
  [ "$perft" = "$expected_perft" ] && [ "$bench" = "$signature" ] || status=1
done
exit $status
