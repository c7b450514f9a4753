#!/usr/bin/env bash
# Configures and builds into build/ (Release), or build-sanitize/ with --sanitize.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

dir=build
flags=(-DCMAKE_BUILD_TYPE=Release)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNAK_SANITIZE=ON -DVORNAK_BENCHMARKS=OFF)
fi
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "${VORNAK_JOBS:-$(nproc)}" >&2
echo "$dir"
