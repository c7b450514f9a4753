#!/usr/bin/env bash
# Configures and builds; prints the build directory.
#   build.sh --engine     only build/vornak (Release); needs cmake and a C++ compiler
#   build.sh              everything in build/ (Release): engine, tools, tests, benchmarks
#   build.sh --sanitize   everything in build-sanitize/ (Debug with assertions, AddressSanitizer and
#                         UndefinedBehaviorSanitizer)
#   build.sh --tsan       everything in build-tsan/ (optimised, with assertions and ThreadSanitizer)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
dir=build
flags=(-DCMAKE_BUILD_TYPE=Release -DVORNAK_REQUIRE_TEST_TOOLS=ON)
target=()
case "$mode" in
  --engine)
    bash scripts/setup.sh --engine
    # Tests and benchmarks stay configured when their libraries are there, but are not built.
    flags=(-DCMAKE_BUILD_TYPE=Release -DVORNAK_REQUIRE_TEST_TOOLS=OFF)
    target=(--target vornak)
    ;;
  --sanitize)
    bash scripts/setup.sh
    dir=build-sanitize
    # Debug: the invariant checks (assert) are on, with light optimisation to keep the suite quick.
    flags=(-DCMAKE_BUILD_TYPE=Debug -DVORNAK_SANITIZE=ON -DVORNAK_BENCHMARKS=OFF
           -DVORNAK_REQUIRE_TEST_TOOLS=ON)
    ;;
  --tsan)
    bash scripts/setup.sh
    dir=build-tsan
    # Optimised so that multi-threaded searches reach real depths under the sanitizer.
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g"
           -DVORNAK_TSAN=ON -DVORNAK_BENCHMARKS=OFF -DVORNAK_REQUIRE_TEST_TOOLS=ON)
    ;;
  "")
    bash scripts/setup.sh
    ;;
  *)
    echo "usage: build.sh [--engine | --sanitize | --tsan]" >&2
    exit 2
    ;;
esac
cmake -S . -B "$dir" "${flags[@]}" >/dev/null
cmake --build "$dir" "${target[@]}" -j "${VORNAK_JOBS:-$(nproc)}" >&2
echo "$dir"
