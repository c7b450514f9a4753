#!/usr/bin/env bash
# Configures and builds into build/ (Release), or build-sanitize/ with --sanitize (Debug with
# assertions, AddressSanitizer and UndefinedBehaviorSanitizer), or build-tsan/ with --tsan
# (optimised, with assertions and ThreadSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

dir=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  # Debug: the invariant checks (assert) are on, with light optimisation to keep the suite quick.
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVORNAK_SANITIZE=ON -DVORNAK_BENCHMARKS=OFF)
elif [ "${1:-}" = "--tsan" ]; then
  dir=build-tsan
  # Optimised so that multi-threaded searches reach real depths under the sanitizer.
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g"
    -DVORNAK_TSAN=ON -DVORNAK_BENCHMARKS=OFF)
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "${VORNAK_JOBS:-$(nproc)}" >&2
echo "$dir"
