#!/usr/bin/env bash
# Set-up, build and run every test. QUARN_PRESET=asan|tsan selects a sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
preset="${QUARN_PRESET:-default}"
scripts/setup.sh
# On CI nobody reads the default build's debug information: it is left out.
options=()
if [ "$preset" = default ]; then
  if [ -n "${CI:-}" ]; then options+=(-DQUARN_DEBUG_INFO=OFF); else options+=(-DQUARN_DEBUG_INFO=ON); fi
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
