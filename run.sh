#!/usr/bin/env bash
# Set-up, build (with the default Data folder), then play the game's seeded,
# scripted run headless on virtual time and print the player's log.
#   ./run.sh [--window] [--seed N] [--input-script FILE] [--frames N] [--data DIR] [other player options]
set -euo pipefail
cd "$(dirname "$0")"

usage() {
  cat <<'USAGE'
usage: ./run.sh [--window] [--seed N] [--input-script FILE] [--frames N] [--data DIR] [other quarn-player options]
Installs what is missing, builds, writes the default Data folder (build/Data) and plays the
scripted run of the game on it: the player runs headless on virtual time (one frame is 1/60 s,
computed as fast as it can be), with a fresh data home, a fixed seed and the default input
script (tools/make-data/default-input.txt), then prints the engine's log and the player's
exit status, and exits with that status.
  --window             show a window when a display is present (DISPLAY); the run then plays
                       at normal speed
  --seed N             the seed of the engine's random numbers (default 1)
  --input-script FILE  the timed touches and keys to play (default: the default input script)
  --frames N           a guard: close the application after N frames (default 12000)
  --data DIR           play a Data folder of your own instead of the built one
  --help, -h           print this usage
Other options go to quarn-player as they are (see build/shell/quarn-player --help).
USAGE
}

whole_number() { [[ "$1" =~ ^[0-9]+$ ]]; }
# A frame count the player takes: 0 to 1000000000.
frame_count() {
  whole_number "$1" || return 1
  local digits="${1#"${1%%[!0]*}"}"
  [ "${#digits}" -le 10 ] && [ "$((10#${digits:-0}))" -le 1000000000 ]
}

# The command line is checked before anything is installed or built.
frames=12000
seed=1
script=tools/make-data/default-input.txt
data=build/Data
args=()
given=" "
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --data-home)
      echo "run.sh: the run's data home is its own (a fresh build/player-home): --data-home is not taken" >&2
      usage >&2; exit 2 ;;
    --frames|--seed|--input-script|--data)
      case "$given" in
        *" $1 "*) echo "run.sh: $1 is given twice: it takes one value" >&2; usage >&2; exit 2 ;;
      esac
      given="$given$1 "
      if [ $# -lt 2 ]; then
        case "$1" in
          --frames) echo "run.sh: --frames needs a frame count (a whole number from 0 to 1000000000)" >&2 ;;
          --seed) echo "run.sh: --seed needs a seed (a whole number of 0 or more)" >&2 ;;
          --input-script) echo "run.sh: --input-script needs a file" >&2 ;;
          --data) echo "run.sh: --data needs a folder named Data" >&2 ;;
        esac
        usage >&2; exit 2
      fi
      case "$1" in
        --frames)
          frame_count "$2" || { echo "run.sh: --frames wants a frame count from 0 to 1000000000: $2" >&2; usage >&2; exit 2; }
          frames="$2" ;;
        --seed)
          whole_number "$2" || { echo "run.sh: --seed wants a whole number of 0 or more: $2" >&2; usage >&2; exit 2; }
          seed="$2" ;;
        --input-script) script="$2" ;;
        --data) data="$2" ;;
      esac
      shift 2 ;;
    --window)
      if [ -n "${DISPLAY:-}" ]; then args+=(--window); else echo "No display: running headless."; fi
      shift ;;
    *) args+=("$1"); shift ;;
  esac
done
if [ ! -f "$script" ]; then
  echo "run.sh: no input script at $script" >&2; exit 2
fi

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target quarn-player default-data
# A fresh data home each time, so the run starts from no saves.
home=build/player-home
rm -rf "$home"
# The engine's log goes to a file (a console that is not a file would also be
# forwarded to the system log on standard error), then is printed.
status=0
build/shell/quarn-player --data "$data" --data-home "$home" --virtual-time --seed "$seed" \
  --input-script "$script" --frames "$frames" "${args[@]}" > build/player.log || status=$?
cat build/player.log
echo "quarn-player exited with status $status"
exit "$status"
