#!/usr/bin/env bash
# Set-up, build and run every test. QUARN_PRESET=asan|tsan selects a sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
preset="${QUARN_PRESET:-default}"
scripts/setup.sh
# On CI nobody reads the default build's debug information and no test runs
# the benchmarks: both are left out (scripts/check-includes.sh below compiles
# the benchmark sources that the last commit changed; the release preset and
# builds off CI build them all). The engine, the game and the programs compile
# at -O1 there, for the same results in a quarter less time.
options=()
if [ "$preset" = default ]; then
  if [ -n "${CI:-}" ]; then
    options+=(-DQUARN_DEBUG_INFO=OFF -DQUARN_BUILD_BENCH=OFF -DQUARN_OPTIMIZATION=-O1)
  else
    options+=(-DQUARN_DEBUG_INFO=ON -DQUARN_BUILD_BENCH=ON -DQUARN_OPTIMIZATION=)
  fi
fi
cmake --preset "$preset" "${options[@]}" >/dev/null
cmake --build --preset "$preset"
# The sources and headers that the last commit (or merge) changed include what
# they use: each compiles on its own, without the batches and precompiled
# headers of the build above.
if [ "$preset" = default ]; then
  scripts/check-includes.sh
fi
ctest --preset "$preset" -j "$(nproc)"
