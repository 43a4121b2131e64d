#!/usr/bin/env bash
# Set-up, build (with the default Data folder), then run the player headless
# on the default data for a fixed number of frames and print its log.
#   ./run.sh [--window] [--frames N] [other player options]
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'EOF'
usage: ./run.sh [--window] [--frames N] [other quarn-player options]
Installs what is missing, builds, writes the default Data folder (build/Data) and runs
quarn-player on it headless for 120 frames, then prints the engine's log and the
player's exit status.
  --frames N   run N frames instead (0: start up and close without a frame)
  --window     show a window when a display is present (DISPLAY)
  --help, -h   print this usage
Other options go to quarn-player as they are (see build/shell/quarn-player --help).
EOF
}

# The command line is checked before anything is installed or built.
frames=120
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --frames)
      if [ $# -lt 2 ]; then
        echo "run.sh: --frames needs a frame count (a whole number of 0 or more)" >&2; usage >&2; exit 2
      fi
      if ! [[ "$2" =~ ^[0-9]+$ ]]; then
        echo "run.sh: --frames wants a frame count of 0 or more: $2" >&2; usage >&2; exit 2
      fi
      frames="$2"; shift 2 ;;
    --window)
      if [ -n "${DISPLAY:-}" ]; then args+=(--window); else echo "No display: running headless."; fi
      shift ;;
    *) args+=("$1"); shift ;;
  esac
done

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quarn-player default-data
# The engine's log goes to a file (a console that is not a file would also be
# forwarded to the system log on standard error), then is printed.
status=0
build/shell/quarn-player --data build/Data --data-home build/player-home --frames "$frames" "${args[@]}" \
  > build/player.log || status=$?
cat build/player.log
echo "quarn-player exited with status $status"
exit "$status"
