#!/usr/bin/env bash
# A bounded AFL++ campaign against the UCI protocol:
#   scripts/fuzz.sh SECONDS [JOBS]
# The engine is built with AFL++'s instrumentation and AddressSanitizer + UBSan (build-fuzz/); each
# input is a whole command stream that build/fuzz_session plays against it and judges (a signal,
# a sanitizer report, an illegal bestmove or a hang is a crash; the fatal exit for bad input is
# not). Seeds come from tests/fuzz/corpus/; the campaign goes to build-fuzz/campaign/ (or
# $FUZZ_OUT). JOBS fuzzers run in parallel (one main, the rest secondary). At the end the figures
# of every fuzzer are printed, and each crash or hang input is listed for a regression test.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: scripts/fuzz.sh SECONDS [JOBS]}
jobs=${2:-1}
out=$(realpath -m "${FUZZ_OUT:-build-fuzz/campaign}")
corpus=$(realpath tests/fuzz/corpus)
build_jobs=${VORNAK_JOBS:-$(nproc)}

if ! command -v afl-fuzz >/dev/null || ! command -v afl-clang-fast++ >/dev/null; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq && apt-get install -y -qq afl++ >/dev/null
  else
    echo "fuzz.sh: AFL++ (Debian package afl++) is needed" >&2
    exit 2
  fi
fi

# The driver is an ordinary build; the engine is the instrumented, sanitized one.
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$build_jobs" --target fuzz_session >/dev/null
CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release \
  -DVORNAK_SANITIZE=ON -DVORNAK_BENCHMARKS=OFF -DVORNAK_WERROR=OFF >/dev/null
AFL_QUIET=1 cmake --build build-fuzz -j"$build_jobs" --target vornak >/dev/null

export AFL_NO_FORKSRV=1             # the driver starts a fresh engine for every input
export AFL_SKIP_BIN_CHECK=1         # the instrumented program is the engine, not the driver
export AFL_NO_UI=1
export AFL_SKIP_CPUFREQ=1
export AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
export AFL_MAP_SIZE=${AFL_MAP_SIZE:-262144}
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
# The campaign runs copies, so that rebuilding the trees meanwhile cannot pull them away.
mkdir -p "$out/bin"
cp build/fuzz_session build-fuzz/vornak "$out/bin/"
target=("$out/bin/fuzz_session" --engine "$out/bin/vornak" --search-wait 0.2 --answer-wait 10
        --bounded-wait 20)

# The engines run in a scratch directory: a mutated session may switch on the log or the
# learning file, whose files land in the working directory.
work="$out/work"
mkdir -p "$work"
pids=()
for ((j = 0; j < jobs; j++)); do
  role=(-S "fuzz$j")
  [ "$j" = 0 ] && role=(-M fuzz0)
  (cd "$work" && afl-fuzz -V "$seconds" -t 60000 -m none -i "$corpus" -o "$out" "${role[@]}" \
    -- "${target[@]}" >"$out/fuzz$j.log" 2>&1) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=$?; done

for stats in "$out"/fuzz*/fuzzer_stats; do
  [ -f "$stats" ] || continue
  name=$(basename "$(dirname "$stats")")
  awk -v name="$name" -F' *: *' '
    $1 ~ /^(run_time|execs_done|execs_per_sec|corpus_count|edges_found|bitmap_cvg|saved_crashes|saved_hangs)$/ {
      line = line " " $1 "=" $2 }
    END { print name ":" line }' "$stats"
done
found=$(find "$out" -path '*/crashes/id:*' -o -path '*/hangs/id:*' | sort)
if [ -n "$found" ]; then
  echo "inputs to turn into regression tests:"
  echo "$found"
fi
exit "$status"
