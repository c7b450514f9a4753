#!/usr/bin/env bash
# Builds the engine for 64-bit and 32-bit Windows (mingw-w64) and for 32-bit Linux, and runs the
# protocol tests against each build: the Windows ones under wine through a Windows pipe, the
# 32-bit Linux one natively; the Windows ones also search on a Unix pipe under wine. Then checks
# that the 32-bit builds find room for their largest hash and that perft and bench give the same
# counts in every build.
#   build-win64/vornak.exe  build-win32/vornak.exe  build-linux32/vornak
# As root it installs what it needs (scripts/setup-targets.sh); a failed install ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
jobs=${VORNAK_JOBS:-$(nproc)}

# The protocol tests that speak only UCI, the Syzygy ones on the shared tables and the tables,
# book and learning file under names beyond ASCII included (the read-error test drives this
# build's binary by itself, the thread-count test reads the process's threads from /proc, and the
# Nalimov-covered Syzygy win needs the native tablebase library).
protocol_tests='UciProtocol.*:SearchProtocol.*:ParallelProtocol.*:SyzygyProtocol.*:NonAsciiPaths.*'
protocol_tests+=':-UciProtocol.ReadErrorOnStandardInputIsFatal'
protocol_tests+=':ParallelProtocol.ProcessThreadsFollowTheThreadsOption'
protocol_tests+=':SyzygyProtocol.AWinTheNalimovTablesCoverScoresLower'
# Left out on Windows, and named in the output: appends from several processes are not atomic
# there (the C library seeks to the end, then writes; under wine even a handle opened for
# appending only is not), so engines sharing one log can cut each other's long lines.
windows_left_out='UciProtocol.EnginesSharingALogNeverInterleaveLongLines'
largest_32_bit_hash=1024
hash_runs=5

bash scripts/setup-targets.sh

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

status=0
for dir in build-win64 build-win32 build-linux32; do
  echo "== $dir"
  printf 'uci\nquit\n' | "$dir/run-engine" | tr -d '\r' | grep -E '^id name|^option name Hash ' ||
    status=1
  bits=32
  [ "$dir" = build-win64 ] && bits=64
  filter=$protocol_tests
  if [[ "$dir" == build-win* ]]; then
    filter+=":$windows_left_out"
    echo "$dir: left out: $windows_left_out"
  fi
  VORNAK_ENGINE="$repo/$dir/run-engine" VORNAK_ENGINE_BITS=$bits "$native/process_tests" \
    --gtest_filter="$filter" --gtest_brief=1 || status=1
done

# Under wine a pipe made on the Unix side is no Windows pipe (it cannot be peeked): each Windows
# build must also work on one directly, held open, as `printf ... | wine vornak.exe` or a Linux
# interface starts it. A search to a depth ends with bestmove, an infinite one on "stop", and the
# end of the input during a search ends the engine with status 0 (a hang is ended by timeout).
unix_pipe_seconds=60
engine_expect() {  # PATTERN: reads the engine's lines until one matches, within the deadline
  local line
  while ((SECONDS < unix_pipe_deadline)) &&
    IFS= read -r -t $((unix_pipe_deadline - SECONDS)) line <&"${ENGINE[0]}"; do
    [[ ${line%$'\r'} =~ $1 ]] && return 0
  done
  echo "no line matching '$1' within ${unix_pipe_seconds} seconds" >&2
  return 1
}
engine_send() { printf '%s\n' "$@" >&"${ENGINE[1]}"; }
unix_pipe_session() {  # DIR
  unix_pipe_deadline=$((SECONDS + unix_pipe_seconds))
  coproc ENGINE { exec timeout $((unix_pipe_seconds + 10)) wine "$1/vornak.exe" 2>&1; }
  local pid=$ENGINE_PID input=${ENGINE[1]} result=0 exit_status=0
  { engine_send uci && engine_expect '^uciok$' &&
    engine_send 'position startpos' 'go depth 12' && engine_expect '^bestmove ' &&
    engine_send 'go infinite' && engine_expect '^info depth 8$' &&
    engine_send stop && engine_expect '^bestmove ' &&
    engine_send 'go infinite' && engine_expect '^info depth 6$'; } || result=1
  exec {input}>&- 2>/dev/null || true
  wait "$pid" || exit_status=$?
  if [ "$exit_status" -ne 0 ]; then
    echo "exit status $exit_status after the end of input" >&2
    result=1
  fi
  return $result
}
for dir in build-win64 build-win32; do
  if unix_pipe_session "$dir"; then
    echo "$dir: on a Unix pipe under wine: bestmove at depth 12 and on stop, exit 0 at the end"
  else
    echo "$dir: FAILED on a Unix pipe under wine" >&2
    status=1
  fi
done

# The 32-bit builds' largest hash must find room in their address space, with one thread and
# with sixteen (each thread's caches and stack come first): readyok, and no smaller table or fewer
# threads told by an info string.
hash_answers() {  # DIR THREADS: how many of the runs answered readyok with all they asked for
  local readyok=0 answer
  for _ in $(seq "$hash_runs"); do
    answer=$(printf 'setoption name Threads value %s\nsetoption name Hash value %s\nisready\nquit\n' \
      "$2" "$largest_32_bit_hash" | "$1/run-engine" 2>&1 | tr -d '\r') || true
    if grep -qx readyok <<<"$answer" &&
      ! grep -qE '^info string (my_malloc|thread_create)\(\)' <<<"$answer"; then
      readyok=$((readyok + 1))
    else
      echo "$1: Threads $2, Hash $largest_32_bit_hash: ${answer:-no answer}" >&2
    fi
  done
  echo "$readyok"
}
for dir in build-win32 build-linux32; do
  for threads in 1 16; do
    answered=$(hash_answers "$dir" "$threads")
    echo "$dir: Hash $largest_32_bit_hash with Threads $threads: readyok in $answered of $hash_runs runs"
    [ "$answered" = "$hash_runs" ] || status=1
  done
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
[ $status -eq 0 ] && echo "build-targets: every build passed" || echo "build-targets: FAILED" >&2
exit $status
