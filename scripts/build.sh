#!/usr/bin/env bash
# Configures and builds into build/ (Release), or build-sanitize/ with --sanitize (Debug with
# assertions, AddressSanitizer and UndefinedBehaviorSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

dir=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  # Debug: the invariant checks (assert) are on, with light optimisation to keep the suite quick.
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVORNAK_SANITIZE=ON -DVORNAK_BENCHMARKS=OFF)
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "${VORNAK_JOBS:-$(nproc)}" >&2
echo "$dir"
