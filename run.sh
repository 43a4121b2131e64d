#!/usr/bin/env bash
# Set-up, build and run the main program on the default data.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
exec build/tools/smoke/quarn-smoke "$@"
