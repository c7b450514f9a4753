#!/usr/bin/env bash
# Builds the engine alone and starts it on standard input and output; arguments go to the engine
# (for example "bench" or "bench 8").
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(bash scripts/build.sh --engine)
exec "$dir/vornak" "$@"
