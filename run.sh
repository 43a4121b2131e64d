#!/usr/bin/env bash
# Set-up, build (with the default Data folder), then run the player headless
# on the default data for a fixed number of frames and print its log.
#   ./run.sh [--window] [--frames N] [other player options]
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quarn-player default-data
frames=120
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --frames) frames="$2"; shift 2 ;;
    --window)
      if [ -n "${DISPLAY:-}" ]; then args+=(--window); else echo "No display: running headless."; fi
      shift ;;
    *) args+=("$1"); shift ;;
  esac
done
# The engine's log goes to a file (a console that is not a file would also be
# forwarded to the system log on standard error), then is printed.
status=0
build/shell/quarn-player --data build/Data --data-home build/player-home --frames "$frames" "${args[@]}" \
  > build/player.log || status=$?
cat build/player.log
echo "quarn-player exited with status $status"
exit "$status"
