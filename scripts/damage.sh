#!/usr/bin/env bash
# Plays the game's scripted run on damaged copies of its files and reports the
# runs that crashed or hung.
#
#   scripts/damage.sh [--runs N] [--first-seed N] [--jobs N] [--frames N] [--timeout SECONDS] [--profile FILE] [--list] [file ...]
#
#   --runs N           seeded runs per file (default 20)
#   --first-seed N     the first of the runs' seeds (default 1), so that a
#                      campaign can go on where an earlier one stopped
#   --jobs N           runs at the same time (default 1)
#   --frames N         frames each run plays (default 900)
#   --timeout SECONDS  a run still going after this long has hung (default 120)
#   --profile FILE     the device profile every run plays as (default: the
#                      player's built-in one); a profile of the same points at
#                      scale 1 draws a quarter of the pixels, same game
#   --list             print the files that can be damaged and exit
#
# The files are every file of the default Data folder (build/Data), named as
# in it ("level0", "Managed/global-metadata.dat"), and the save store's files,
# the user defaults file and the caches of a data home ("home/Documents/...",
# "home/Library/Preferences/...", "home/Library/Caches/..."); with no file
# named, every one of them. A name may be a pattern ('home/Documents/*.sav'):
# the save files are named after the device, which every campaign's first run
# makes anew.
# First the undamaged data is played once, with a fresh data home: that run
# must reach "Report: state Playing". The data home files are damaged in the
# home of a launch that ended at the title before the script's first touch,
# on which the script plays through (checked: it reaches Playing there).
# Then, for each file and each of its N seeds, a copy of the Data folder and
# of that data home is made in a temporary folder, the
# file's copy gets 1 to 4 of its bytes changed (and, for every third seed, is
# cut at a random offset), and the scripted run is played on it. A run that
# ends by a signal or does not end in time keeps its damaged file (as it was
# before the run: the player rewrites its saves) and its log
# in build-damage/<file>/seed-<N>/ and makes the script exit non-zero. A run
# that ends with any status of its own (0, 1 when the player refused the
# data, or 3 when it played on data that reported a damaged or missing file)
# passes; the damage of a seed is the same on every machine. A run that
# ends with status 0 but never reaches the title ("Report: state Title") or
# logs more than 5 unhandled script exceptions is counted as "stuck", a
# passing outcome of its own: it keeps its log in the same place, and the
# closing note lists it under its file (scripts/damage-outcome.sh tells the
# outcomes apart).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,43p' "$0" | sed 's/^# \{0,1\}//'; }

runs=20
first=1
jobs=1
frames=900
limit=120
list=0
profile=()
selected=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --list) list=1; shift ;;
    --runs|--first-seed|--jobs|--frames|--timeout)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
        echo "damage.sh: $1 needs a whole number" >&2; exit 2
      fi
      case "$1" in --runs) runs="$2" ;; --first-seed) first="$2" ;; --jobs) jobs="$2" ;; --frames) frames="$2" ;; --timeout) limit="$2" ;; esac
      shift 2 ;;
    --profile)
      if [ $# -lt 2 ] || [ ! -f "$2" ]; then
        echo "damage.sh: --profile needs a profile file" >&2; exit 2
      fi
      profile=(--profile "$(realpath "$2")")
      shift 2 ;;
    -*) echo "damage.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) selected+=("$1"); shift ;;
  esac
done
[ "$jobs" -ge 1 ] || jobs=1
[ "$first" -ge 1 ] || { echo "damage.sh: --first-seed starts at 1" >&2; exit 2; }
[ "$limit" -ge 1 ] || limit=1

home_dirs=("Documents" "Library/Preferences" "Library/Caches")

if [ "$list" -eq 0 ]; then
  scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target quarn-player default-data
fi

player=build/shell/quarn-player
data=build/Data
script=tools/make-data/default-input.txt
out=build-damage
mkdir -p "$out"

# The undamaged run on a fresh data home: it must play. The data home whose
# files are damaged is made by a launch that ends at the title, a second
# before the script's first touch: a later launch after a whole session
# brings a gift popup that the script does not tap away (it never reaches
# the run), while on this home the script plays through. A run of the script
# on a copy of it must reach "Report: state Playing" too.
base="$out/undamaged"
if [ "$list" -eq 0 ]; then
  rm -rf "$base"
  mkdir -p "$base"
  played() { # <log> <status>: whether the run played
    [ "$2" -eq 0 ] && grep -q "Report: state Playing" "$1"
  }
  status=0
  timeout -k 5 "$limit" "$player" --data "$data" --data-home "$base/fresh-home" --virtual-time --seed 1 \
    --input-script "$script" --frames "$frames" "${profile[@]}" >"$base/player.log" 2>&1 || status=$?
  if ! played "$base/player.log" "$status"; then
    echo "damage.sh: the undamaged data did not play (status $status, no \"Report: state Playing\"); see $base/player.log" >&2
    exit 1
  fi
  first_touch=$(awk '$1 !~ /^#/ && NF >= 2 && $2 == "begin" { print int($1); exit }' "$script")
  home_frames=$(((${first_touch:-8} - 1) * 60))
  [ "$home_frames" -ge 120 ] || home_frames=120
  status=0
  timeout -k 5 "$limit" "$player" --data "$data" --data-home "$base/home" --virtual-time --seed 1 \
    --frames "$home_frames" "${profile[@]}" >"$base/home.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ] || [ ! -d "$base/home/Documents" ]; then
    echo "damage.sh: the launch that makes the data home failed (status $status); see $base/home.log" >&2
    exit 1
  fi
  cp -r "$base/home" "$base/check-home"
  status=0
  timeout -k 5 "$limit" "$player" --data "$data" --data-home "$base/check-home" --virtual-time --seed 1 \
    --input-script "$script" --frames "$frames" "${profile[@]}" >"$base/check.log" 2>&1 || status=$?
  rm -rf "$base/check-home"
  if ! played "$base/check.log" "$status"; then
    echo "damage.sh: the script does not play on the data home it damages (status $status, no \"Report: state Playing\"); see $base/check.log" >&2
    exit 1
  fi
fi

# Every file that can be damaged: those of the Data folder, then those of the
# data home's save store, user defaults and caches.
all=()
while IFS= read -r f; do all+=("${f#"$data/"}"); done < <(find "$data" -type f | LC_ALL=C sort)
for d in "${home_dirs[@]}"; do
  if [ -d "$base/home/$d" ]; then
    while IFS= read -r f; do all+=("home/${f#"$base/home/"}"); done < <(find "$base/home/$d" -type f | sort)
  fi
done
if [ "$list" -eq 1 ]; then
  if [ ! -d "$base/home" ]; then
    echo "(the data home files are listed once a campaign has made $base/home)" >&2
  fi
  printf '%s\n' "${all[@]}"
  exit 0
fi
files=()
if [ ${#selected[@]} -eq 0 ]; then
  files=("${all[@]}")
else
  for s in "${selected[@]}"; do
    matched=0
    for f in "${all[@]}"; do
      # shellcheck disable=SC2053  # a pattern on purpose
      if [[ "$f" == $s ]]; then files+=("$f"); matched=1; fi
    done
    if [ "$matched" -eq 0 ]; then
      echo "damage.sh: no file named $s (see --list)" >&2; exit 2
    fi
  done
fi

# A small generator of its own, so that a seed damages the same bytes
# whatever the shell: 31-bit linear congruential steps.
rng=0
next() { rng=$(((rng * 1103515245 + 12345) & 0x7fffffff)); }
# Sets r to a number below the bound (which may exceed 31 bits).
r=0
below() {
  next; local high=$rng
  next
  r=$((((high << 31) | rng) % $1))
}

# Damages the file for the seed; prints what was done.
damage() {
  local file="$1" seed="$2"
  local key
  key=$(printf '%s' "$3" | cksum | cut -d' ' -f1)
  rng=$(((seed * 2654435761 + key) & 0x7fffffff))
  local size
  size=$(stat -c %s "$file")
  local done=""
  if [ "$size" -gt 0 ]; then
    below 4
    local count=$((r + 1)) i offset value
    for ((i = 0; i < count; ++i)); do
      below "$size"; offset=$r
      # XOR with 1..255, so the byte always changes.
      below 255
      value=$(($(od -An -tu1 -j "$offset" -N1 "$file") ^ (r + 1)))
      printf "$(printf '\\%03o' "$value")" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
      done+="byte $offset=$value "
    done
    if [ $((seed % 3)) -eq 0 ]; then
      below "$size"; offset=$r
      truncate -s "$offset" "$file"
      done+="cut at $offset"
    fi
  fi
  echo "$done"
}

slug() { printf '%s' "$1" | tr '/ ' '__'; }

# One run: prints "<file>|<seed>|<outcome>|<detail>"; outcome is ok, stuck,
# refused, signal or hang.
run_one() {
  local file="$1" seed="$2"
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/quarn-damage.XXXXXX")
  cp -r "$data" "$work/Data"
  if [[ "$file" == home/* ]]; then
    cp -r "$base/home" "$work/home"
  else
    mkdir -p "$work/home"
  fi
  local target
  if [[ "$file" == home/* ]]; then target="$work/$file"; else target="$work/Data/$file"; fi
  local what
  what=$(damage "$target" "$seed" "$file")
  # The player rewrites files of the data home (the saves) as it plays: the
  # damaged input is kept as it was before the run, so a kept case repeats.
  cp "$target" "$work/damaged-input"
  local status=0
  (timeout -k 5 "$limit" "$player" --data "$work/Data" --data-home "$work/home" --virtual-time --seed 1 \
    --input-script "$script" --frames "$frames" "${profile[@]}" >"$work/player.log" 2>&1) || status=$?
  local outcome detail verdict
  verdict=$(scripts/damage-outcome.sh "$status" "$work/player.log" "$limit")
  # Whether the damaged run still came to the run itself (told in the summary).
  if grep -q "Report: state Playing" "$work/player.log"; then echo "$file|$seed" >>"$out/playing.txt"; fi
  outcome="${verdict%%|*}"
  detail="${verdict#*|}"
  if [ "$outcome" = signal ] || [ "$outcome" = hang ] || [ "$outcome" = stuck ]; then
    local keep
    keep="$out/$(slug "$file")/seed-$seed"
    rm -rf "$keep"
    mkdir -p "$keep"
    cp "$work/damaged-input" "$keep/$(basename "$file")"
    cp "$work/player.log" "$keep/player.log"
    echo "$what" >"$keep/damage.txt"
  else
    rm -rf "$out/$(slug "$file")/seed-$seed"
  fi
  rm -rf "$work"
  echo "$file|$seed|$outcome|$detail ($what)"
}

results="$out/results.txt"
: >"$results"
: >"$out/errors.txt"
: >"$out/playing.txt"
running=0
for file in "${files[@]}"; do
  for ((seed = first; seed < first + runs; ++seed)); do
    # The shell's own report of a run ended by a signal goes to errors.txt.
    run_one "$file" "$seed" >>"$results" 2>>"$out/errors.txt" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n || true
      running=$((running - 1))
    fi
  done
done
wait || true

failed=0
for file in "${files[@]}"; do
  count() { awk -F'|' -v f="$file" -v o="$1" '$1 == f && $3 == o' "$results" | wc -l; }
  playing=$(awk -F'|' -v f="$file" '$1 == f' "$out/playing.txt" | wc -l)
  echo "$file: $runs runs, $(count ok) played, $(count stuck) stuck, $(count refused) refused, $(count signal) crashed, $(count hang) hung; $playing reached Playing"
  while IFS='|' read -r f seed outcome detail; do
    if [ "$f" = "$file" ] && { [ "$outcome" = signal ] || [ "$outcome" = hang ] || [ "$outcome" = stuck ]; }; then
      echo "  seed $seed: $outcome: $detail, kept in $out/$(slug "$file")/seed-$seed"
      [ "$outcome" = stuck ] || failed=1
    fi
  done <"$results"
  rmdir "$out/$(slug "$file")" 2>/dev/null || true
done
exit "$failed"
