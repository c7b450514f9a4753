#!/usr/bin/env bash
# Builds everything and runs every test. --sanitize uses an ASan+UBSan build; --tsan a
# ThreadSanitizer build running the tests of the parallel search (unit and protocol).
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  "" | --sanitize | --tsan) ;;
  *) echo "usage: test.sh [--sanitize | --tsan]" >&2; exit 2 ;;
esac
dir=$(bash scripts/build.sh "${1:-}")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
subset=()
if [ "${1:-}" = "--tsan" ]; then
  subset=(-R '^Parallel')
fi
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "${VORNAK_JOBS:-$(nproc)}" \
  "${subset[@]}"
