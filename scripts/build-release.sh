#!/usr/bin/env bash
# Builds the release configuration of the engine for one target into build-release-TARGET/ and
# prints the program's path: portable instruction sets (the target's baseline), link-time
# optimised, the compiler's run-time libraries linked in (all libraries for Windows; on Linux the
# C library stays shared, since the engine loads its tablebase library by name).
#   build-release.sh linux-x86-64 | windows-x86-64 | windows-x86
# No profile-guided step: on the bench it was no faster than link-time optimisation alone.
set -euo pipefail
cd "$(dirname "$0")/.."

toolchain=()
program=vornak.exe
case "${1:-}" in
  linux-x86-64) program=vornak ;;
  windows-x86-64) toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) ;;
  windows-x86) toolchain=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake) ;;
  *)
    echo "usage: build-release.sh linux-x86-64 | windows-x86-64 | windows-x86" >&2
    exit 2
    ;;
esac
bash scripts/setup.sh --engine
dir=build-release-$1
cmake -S . -B "$dir" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release -DVORNAK_LTO=ON \
  -DVORNAK_STATIC_RUNTIME=ON -DVORNAK_TESTS=OFF -DVORNAK_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" -j "${VORNAK_JOBS:-$(nproc)}" --target vornak >&2
echo "$dir/$program"
