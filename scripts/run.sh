#!/usr/bin/env bash
# Builds the engine and starts it on standard input and output.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(bash scripts/build.sh)
exec "$dir/vornak"
