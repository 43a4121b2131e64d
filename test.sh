#!/usr/bin/env bash
# Set-up, build and run every test. QUARN_PRESET=asan|tsan selects a sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
preset="${QUARN_PRESET:-default}"
scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
