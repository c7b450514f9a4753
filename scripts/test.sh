#!/usr/bin/env bash
# Builds everything and runs every test. --sanitize uses an ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "" | --sanitize) ;;
  *) echo "usage: test.sh [--sanitize]" >&2; exit 2 ;;
esac
dir=$(bash scripts/build.sh "${1:-}")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "${VORNAK_JOBS:-$(nproc)}"
