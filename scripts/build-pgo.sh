#!/usr/bin/env bash
# Profile-guided build of the engine in build-pgo/: an instrumented build, a training run of the
# bench searches, then the optimised rebuild of the same tree. Prints the build directory.
# Extra arguments go to CMake (for example -DVORNAK_NATIVE=ON). VORNAK_PGO_DEPTH sets the
# training depth (default 9).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

dir=build-pgo
profile="$PWD/$dir/pgo-profile"
jobs="${VORNAK_JOBS:-$(nproc)}"
common=(-DCMAKE_BUILD_TYPE=Release -DVORNAK_LTO=ON -DVORNAK_BENCHMARKS=OFF
        "-DVORNAK_PGO_DIR=$profile" "$@")

rm -rf "$profile"
cmake -S . -B "$dir" "${common[@]}" -DVORNAK_PGO=generate >/dev/null
cmake --build "$dir" -j "$jobs" --target vornak bench >&2
"$dir/bench" --depth "${VORNAK_PGO_DEPTH:-9}" >&2

cmake -S . -B "$dir" "${common[@]}" -DVORNAK_PGO=use >/dev/null
cmake --build "$dir" -j "$jobs" --target vornak bench >&2
echo "$dir"
