#!/usr/bin/env bash
# Installs missing build dependencies on a Debian machine (as root, with apt-get).
#   setup.sh --engine   only what the engine needs: cmake, make and a C++ compiler
#   setup.sh            also the test and benchmark libraries (GoogleTest/GoogleMock, Google Benchmark),
#                       the Gaviota probing library with its 3-man tables (tablebase library) and
#                       Debian's Syzygy probing library, the oracle of the Syzygy tests
set -euo pipefail

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
# Any C++ compiler cmake finds will do; g++ is the one installed when there is none.
command -v c++ >/dev/null 2>&1 || command -v g++ >/dev/null 2>&1 ||
  command -v clang++ >/dev/null 2>&1 || need+=(g++)
command -v make >/dev/null 2>&1 || need+=(make)
if [ "${1:-}" != "--engine" ]; then
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  # The tablebase access library (tools/egtb) probes Gaviota tables; its tests use the 3-man set.
  [ -f /usr/include/gtb-probe.h ] || need+=(libgaviotatb-dev)
  [ -d /usr/share/gaviotatb/gtb4 ] || need+=(gaviotatb)
  # The Syzygy tests and benchmark compare the engine's own prober with this library.
  [ -f /usr/include/tbprobe.h ] || need+=(libfathom-dev)
fi

if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${need[*]} (run as root, or install them with apt-get)" >&2
    exit 1
  fi
  echo "setup: installing ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq "${need[@]}" >&2
fi
