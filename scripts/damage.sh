#!/usr/bin/env bash
# Plays the game's scripted run on damaged copies of its files and reports the
# runs that crashed or hung.
#
#   scripts/damage.sh [--runs N] [--first-seed N] [--jobs N] [--frames N] [--timeout SECONDS] [--profile FILE] [--build DIR] [--list] [file ...]
#   scripts/damage.sh --fields [--cases N | --full | --again FOLDER] [--paths REGEX] [--first-seed N] [--jobs N] [--frames N] [--timeout SECONDS] [--profile FILE] [--build DIR] [file ...]
#
#   --runs N           seeded runs per file (default 20)
#   --first-seed N     the first of the runs' seeds (default 1), so that a
#                      campaign can go on where an earlier one stopped
#   --jobs N           runs at the same time (default 1)
#   --frames N         frames each run plays (default 900; in the fields
#                      mode the whole script)
#   --timeout SECONDS  a run still going after this long has hung (default 120)
#   --profile FILE     the device profile every run plays as (default: the
#                      player's built-in one); a profile of the same points at
#                      scale 1 draws a quarter of the pixels, same game
#   --build DIR        the build folder to run from (default build, set up
#                      and built first); a configured build folder of your
#                      own is built first too, and the results go to
#                      DIR-damage beside it (build-damage for build)
#   --list             print the files that can be damaged and exit
#   --fields           set one typed number at a time instead of random bytes
#                      (below); --first-seed is then the seed of the sample
#   --cases N          the most cases of each file in the fields mode
#                      (default 100; 0: every case)
#   --full             in the fields mode, one case for each distinct (class,
#                      field path) of each file: the full pass (with --cases,
#                      of the first N fields of each file)
#   --paths REGEX      in the fields mode, only the fields whose path the
#                      (Python) expression finds: '^(header|metadata)\.' for
#                      the serialized files' headers and metadata
#   --again FOLDER     in the fields mode, the cases that an earlier pass found
#                      faults in, played again with their numbers: FOLDER is
#                      that pass's results folder (build-damage), moved or copied aside
#                      (its fields/<file>.cases and results-fields.txt)
#
# The files are every file of the default Data folder (build/Data), named as
# in it ("level0", "Managed/global-metadata.dat"), and the save store's files,
# the user defaults file, the caches and the vendor identifier of a data home
# ("home/Documents/...", "home/Library/Preferences/...",
# "home/Library/Caches/...", "home/Library/.vendor-identifier"); with no file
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
#
# The fields mode walks the layout of each file: the header and metadata of
# the Data folder's serialized files (their sizes and offsets, each type's
# entry and its tree's nodes, each object table entry and external, under
# the class they describe) and their objects by their type trees
# (serialized-dump --fields), with the layouts held in their fields (a
# font's tables), and the own layouts of the files
# without one (scripts/campaign.py fields): the save files, the user
# defaults' numbers, texts and XML header, the vendor identifier, the sound
# resource's headers, and the 32-bit words of any other file. Every
# distinct (class, field path) of a file gets one case before any gets a
# second, counts, lengths and the fields named like enumerations, sizes and
# indices first; the values are those that break code (0, 1, -1, the least
# and greatest of the type, a large count (16777216), NaN, the infinities,
# 3e38 and the finite 1e7, 1e8 and -1e8 for floats, one past the largest
# value the field takes in the file, a count or length one more and one
# less than it holds and one past the file's end, a reference to an object
# of another class and one that closes a cycle, texts a file never holds),
# never the field's own value. A save's older copy (.sav.previous) is
# damaged with the newer copy gone, so that it is the one read (and is
# compared with the undamaged run on the home without the newer copy).
# Each case plays the scripted run, writing captures at frames 300, 1200,
# 2400, 4800 and 7200 and the last, and the mix as a WAV (only the captured
# frames fill pixels), and is compared with the undamaged run
# (scripts/damage-outcome.sh --field): a fault is a run that crashes, hangs
# (runs past its time) or is stuck; one that ends with status 0 while its
# Report lines, a capture or the mix differ from the undamaged run's
# ("changed": the damage changed the run without a word; for a value a sane
# file may hold, 0, 1 or -1, or a text shortened within its 4-byte padding,
# "played", told in the summary but no fault: the data's own choice played
# as such); and one that ends
# with status 1 or 3 without a line of its own that names the file and the
# field ("unnamed"). A status 1 or 3 with such a line is "named", one whose
# run is the undamaged one's "unchanged". The faults' cases stay in
# build-damage/fields/<file>/case-<N>/ with the damaged file, the log, the
# case and the run's captures; results-fields.txt holds every case, and
# the summary each file's coverage: the distinct (class, field path) its
# cases reached of those listed.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/player-jobs.sh
source scripts/player-jobs.sh

usage() { sed -n "2,$(($(grep -n '^set -euo' "$0" | cut -d: -f1) - 1))p" "$0" | sed 's/^# \{0,1\}//'; }

runs=20
first=1
frames=""
limit=120
list=0
fields=0
full=0
again=""
cases=100
cases_given=0
paths=()
profile=()
selected=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --list) list=1; shift ;;
    --fields) fields=1; shift ;;
    --full) full=1; shift ;;
    --again)
      if [ $# -lt 2 ] || [ ! -f "$2/results-fields.txt" ] || [ ! -d "$2/fields" ]; then
        echo "damage.sh: --again needs an earlier pass's folder (with results-fields.txt and fields/)" >&2; exit 2
      fi
      again=$(realpath "$2")
      shift 2 ;;
    --runs|--first-seed|--jobs|--frames|--timeout|--cases)
      [ $# -ge 2 ] || { echo "damage.sh: $1 needs a whole number" >&2; exit 2; }
      check_whole damage.sh "$1" "$2"
      case "$1" in --runs) runs="$2" ;; --first-seed) first="$2" ;; --jobs) jobs_limit="$2" ;; --frames) frames="$2" ;;
        --timeout) limit="$2" ;; --cases) cases="$2" cases_given=1 ;; esac
      shift 2 ;;
    --paths)
      [ $# -ge 2 ] && python3 -c 'import re, sys; re.compile(sys.argv[1])' "$2" 2>/dev/null ||
        { echo "damage.sh: --paths needs a regular expression" >&2; exit 2; }
      paths=(--paths "$2")
      shift 2 ;;
    --build)
      [ $# -ge 2 ] || { echo "damage.sh: --build needs a build folder" >&2; exit 2; }
      take_build damage.sh "$2"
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
[ "$jobs_limit" -ge 1 ] || jobs_limit=1
# The frame limit of the scripted runs, as options.
if [ -z "$frames" ] && [ "$fields" -eq 0 ]; then frames=900; fi
frame_limit=()
[ -z "$frames" ] || frame_limit=(--frames "$frames")
[ "$first" -ge 1 ] || { echo "damage.sh: --first-seed starts at 1" >&2; exit 2; }
[ "$limit" -ge 1 ] || limit=1

home_dirs=("Documents" "Library/Preferences" "Library/Caches")

if [ "$list" -eq 0 ]; then
  build_player serialized-dump
fi

data="$build/Data"
script=tools/make-data/default-input.txt
out="$build-damage"
if [ -n "$again" ] && [ "$again" = "$(realpath -m "$out")" ]; then
  echo "damage.sh: --again needs the earlier pass moved or copied aside from $out" >&2
  exit 2
fi
mkdir -p "$out"

# The options of the captures the fields mode compares, into the folder
# given, one a line; none in the other mode.
# A log with the folders of a run named alike in every run.
normalized() { # <log> <data folder> <home folder>
  local d h
  d=$(realpath -m "$2") h=$(realpath -m "$3")
  sed "s|$d|DATA|g; s|$2|DATA|g; s|$h|HOME|g; s|$3|HOME|g" "$1"
}

capture_frames=(300 1200 2400 4800 7200)
captures_in() {
  [ "$fields" -eq 1 ] || return 0
  local n
  for n in "${capture_frames[@]}"; do printf '%s\n' --capture-at "$n:$1/capture-$n.png"; done
  printf '%s\n' --capture "$1/capture-last.png" --audio-output wav "$1/mix.wav"
}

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
  # The fields mode compares each case with these runs: their Report lines,
  # their captures (the only frames that fill pixels) and their mix.
  [ "$fields" -eq 0 ] || export QUARN_FILL_CAPTURED_FRAMES_ONLY=1
  mkdir -p "$base/fresh" "$base/check"
  mapfile -t fresh_captures < <(captures_in "$base/fresh")
  run_player "$limit" "$base/player.log" --data "$data" --data-home "$base/fresh-home" --seed 1 \
    --input-script "$script" "${frame_limit[@]}" "${profile[@]}" "${fresh_captures[@]}"
  status=$player_status
  if ! played "$base/player.log" "$status"; then
    echo "damage.sh: the undamaged data did not play (status $status, no \"Report: state Playing\"); see $base/player.log" >&2
    exit 1
  fi
  first_touch=$(awk '$1 !~ /^#/ && NF >= 2 && $2 == "begin" { print int($1); exit }' "$script")
  home_frames=$(((${first_touch:-8} - 1) * 60))
  [ "$home_frames" -ge 120 ] || home_frames=120
  # The fields mode's home is the one a whole session of the script left
  # (coins, an item, goals, a rank and a high score in its save): the script
  # plays through on it too, and its fields hold more than a first launch's.
  home_session=(--frames "$home_frames")
  [ "$fields" -eq 0 ] || home_session=(--input-script "$script")
  run_player "$limit" "$base/home.log" --data "$data" --data-home "$base/home" --seed 1 \
    "${home_session[@]}" "${profile[@]}"
  status=$player_status
  if [ "$status" -ne 0 ] || [ ! -d "$base/home/Documents" ]; then
    echo "damage.sh: the launch that makes the data home failed (status $status); see $base/home.log" >&2
    exit 1
  fi
  cp -r "$base/home" "$base/check-home"
  mapfile -t check_captures < <(captures_in "$base/check")
  run_player "$limit" "$base/check.log" --data "$data" --data-home "$base/check-home" --seed 1 \
    --input-script "$script" "${frame_limit[@]}" "${profile[@]}" "${check_captures[@]}"
  status=$player_status
  normalized "$base/player.log" "$data" "$base/fresh-home" >"$base/player.normalized"
  normalized "$base/check.log" "$data" "$base/check-home" >"$base/check.normalized"
  rm -rf "$base/check-home"
  # The cases of a save's older copy play without the newer one: they are
  # compared with the undamaged run on that home.
  if [ "$fields" -eq 1 ] && compgen -G "$base/home/Documents/*.sav.previous" >/dev/null; then
    cp -r "$base/home" "$base/previous-home"
    rm -f "$base/previous-home/Documents/"*.sav
    mkdir -p "$base/previous"
    mapfile -t previous_captures < <(captures_in "$base/previous")
    run_player "$limit" "$base/previous.log" --data "$data" --data-home "$base/previous-home" --seed 1 \
      --input-script "$script" "${frame_limit[@]}" "${profile[@]}" "${previous_captures[@]}"
    normalized "$base/previous.log" "$data" "$base/previous-home" >"$base/previous.normalized"
    rm -rf "$base/previous-home"
  fi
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
# The files of the Library folder itself (the vendor identifier).
if [ -d "$base/home/Library" ]; then
  while IFS= read -r f; do all+=("home/${f#"$base/home/"}"); done < <(find "$base/home/Library" -maxdepth 1 -type f | sort)
fi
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
  run_player "$limit" "$work/player.log" --data "$work/Data" --data-home "$work/home" --seed 1 \
    --input-script "$script" "${frame_limit[@]}" "${profile[@]}"
  local outcome detail verdict
  verdict=$(run_outcome "$player_status" "$work/player.log" "$limit")
  # Whether the damaged run still came to the run itself (told in the summary).
  if grep -q "Report: state Playing" "$work/player.log"; then echo "$file|$seed" >>"$out/playing.txt"; fi
  outcome="${verdict%%|*}"
  detail="${verdict#*|}"
  local keep
  keep="$out/$(slug "$file")/seed-$seed"
  if outcome_kept "$outcome"; then
    mv "$work/damaged-input" "$work/$(basename "$file")"
    echo "$what" >"$work/damage.txt"
    keep_case "$keep" "$work/$(basename "$file")" "$work/player.log" "$work/damage.txt"
  else
    rm -rf "$keep"
  fi
  rm -rf "$work"
  echo "$file|$seed|$outcome|$detail ($what)"
}

# One case of the fields mode: <file> <case number> <case line>; prints
# "<file>|<case>|<outcome>|<detail>", the outcome one of
# damage-outcome.sh --field's.
field_run_one() {
  local file="$1" number="$2" line="$3"
  local offset size kind type object class path was value hostile
  # The columns split at a separator that is no white space: a tab is, and
  # read would fold the tabs around an empty column (an empty text's value).
  IFS=$'\x1f' read -r offset size kind type object class path was value hostile <<<"${line//$'\t'/$'\x1f'}"
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/quarn-damage.XXXXXX")
  # The Data folder's files are linked, but for the damaged one.
  cp -al "$(realpath "$data")" "$work/Data" 2>/dev/null || { rm -rf "$work/Data"; cp -r "$data" "$work/Data"; }
  # The undamaged run it is compared with: on a fresh home, or on the home.
  local reference="$base/fresh" reference_log="$base/player.log"
  if [[ "$file" == home/* ]]; then
    cp -r "$base/home" "$work/home"
    reference="$base/check" reference_log="$base/check.log"
    if [[ "$file" == *.sav.previous ]]; then reference="$base/previous" reference_log="$base/previous.log"; fi
  else
    mkdir -p "$work/home"
  fi
  local target
  if [[ "$file" == home/* ]]; then target="$work/$file"; else target="$work/Data/$file"; fi
  rm -f "$target"
  if [[ "$file" == home/* ]]; then cp "$base/$file" "$target"; else cp "$data/$file" "$target"; fi
  python3 scripts/campaign.py apply "$target" "$offset" "$size" "$kind" "$type" "$value"
  # A save's older copy is read when the newer one is gone.
  if [[ "$file" == *.sav.previous ]]; then rm -f "${target%.previous}"; fi
  cp "$target" "$work/damaged-input"
  mkdir -p "$work/run"
  local run_captures
  mapfile -t run_captures < <(captures_in "$work/run")
  run_player "$limit" "$work/player.log" --data "$work/Data" --data-home "$work/home" --seed 1 \
    --input-script "$script" "${frame_limit[@]}" "${profile[@]}" "${run_captures[@]}"
  normalized "$work/player.log" "$work/Data" "$work/home" >"$work/run.log"
  # A type's layout is read by every object of its class: a line may name
  # it by any of them.
  local objects="$object"
  if [[ "$path" == metadata.types\[* ]]; then
    objects=$(awk -F'\t' -v c="$class" '$6 == c && $5 ~ /^[0-9]+$/ { print $5 }' \
      "$out/fields/$(slug "$file").fields" 2>/dev/null | sort -un | tr '\n' ' ')
  fi
  local verdict outcome detail
  verdict=$(scripts/damage-outcome.sh --field "$file" "$class" "$path" "$player_status" "$work/run.log" \
    "$base/$(basename "$reference_log" .log).normalized" "$work/run" "$reference" "$limit" "$hostile" "$objects")
  outcome="${verdict%%|*}"
  detail="${verdict#*|}"
  local keep
  keep="$out/fields/$(slug "$file")/case-$number"
  if field_fault "$outcome"; then
    mv "$work/damaged-input" "$work/$(basename "$file")"
    printf '%s\n' "$line" >"$work/case.txt"
    rm -f "$work/run/mix.wav"
    keep_case "$keep" "$work/$(basename "$file")" "$work/player.log" "$work/case.txt"
    [ -d "$work/run" ] && cp -r "$work/run" "$keep/captures"
  else
    rm -rf "$keep"
  fi
  rm -rf "$work"
  echo "$file|$number|$outcome|$detail: $class $object $path = $value (was $was, $hostile, offset $offset)"
}

# The outcomes of the fields mode that are faults.
field_fault() {
  case "$1" in hang|signal|stuck|changed|unnamed) return 0 ;; esac
  return 1
}

if [ "$fields" -eq 1 ]; then
  results="$out/results-fields.txt"
  : >"$results"
  begin_cases
  mkdir -p "$out/fields"
  : >"$out/fields/errors.txt"
  # The full pass has no bound of its own: a --cases given bounds each
  # file's fields (the widest pass that fits a time).
  [ "$full" -eq 0 ] || [ "$cases_given" -eq 1 ] || cases=0
  case_options=(--seed "$first" --cases "$cases" "${paths[@]}")
  [ "$full" -eq 0 ] || case_options+=(--full)
  for file in "${files[@]}"; do
    if [[ "$file" == home/* ]]; then source_file="$base/$file"; else source_file="$data/$file"; fi
    listing="$out/fields/$(slug "$file").fields"
    if "$build/tools/serialized-dump/serialized-dump" --fields "$source_file" >"$listing" 2>/dev/null && [ -s "$listing" ]; then
      python3 scripts/campaign.py inner "$source_file" "$listing" >>"$listing"
    else
      python3 scripts/campaign.py fields "$source_file" >"$listing"
    fi
    python3 scripts/campaign.py cases "${case_options[@]}" --size "$(stat -c %s "$source_file")" "$listing" \
      >"$out/fields/$(slug "$file").cases"
    # Played again: the earlier pass's cases of the file that were faults.
    if [ -n "$again" ]; then
      faulted=$(awk -F'|' -v f="$file" '$1 == f && $3 ~ /^(hang|signal|stuck|changed|unnamed)$/ { print $2 }' \
        "$again/results-fields.txt" | sort -n | uniq)
      : >"$out/fields/$(slug "$file").cases"
      [ -f "$again/fields/$(slug "$file").cases" ] || continue
      number=0
      while IFS= read -r line; do
        number=$((number + 1))
        if grep -qx "$number" <<<"$faulted"; then
          start_case field_run_one "$file" "$number" "$line" 2>>"$out/fields/errors.txt"
          printf '%s\n' "$line" >>"$out/fields/$(slug "$file").cases"
        fi
      done <"$again/fields/$(slug "$file").cases"
      continue
    fi
    number=0
    while IFS= read -r line; do
      number=$((number + 1))
      start_case field_run_one "$file" "$number" "$line" 2>>"$out/fields/errors.txt"
    done <"$out/fields/$(slug "$file").cases"
  done
  end_cases "$results"
  failed=0
  covered_all=0 listed_all=0 cases_all=0 faults_all=0
  for file in "${files[@]}"; do
    count() { awk -F'|' -v f="$file" -v o="$1" '$1 == f && $3 == o' "$results" | wc -l; }
    total=$(awk -F'|' -v f="$file" '$1 == f' "$results" | wc -l)
    read -r covered _ listed < <(python3 scripts/campaign.py coverage "$out/fields/$(slug "$file").fields" \
      "$out/fields/$(slug "$file").cases")
    covered_all=$((covered_all + covered)) listed_all=$((listed_all + listed)) cases_all=$((cases_all + total))
    echo "$file: $total cases covering $covered of $listed distinct (class, field path): $(count unchanged) unchanged," \
      "$(count named) named, $(count played) played as a sane value, $(count changed) changed, $(count unnamed) unnamed, $(count stuck) stuck," \
      "$(count signal) crashed, $(count hang) hung"
    while IFS='|' read -r f number outcome detail; do
      if [ "$f" = "$file" ] && field_fault "$outcome"; then
        echo "  case $number: $outcome: $detail, kept in $out/fields/$(slug "$file")/case-$number"
        failed=1 faults_all=$((faults_all + 1))
      fi
    done < <(sort -t'|' -k2,2n "$results")
    rmdir "$out/fields/$(slug "$file")" 2>/dev/null || true
  done
  echo "fields: $cases_all cases over ${#files[@]} files, covering $covered_all of $listed_all distinct (class, field path); $faults_all faults"
  for what in "${cases_without_verdict_list[@]}"; do
    echo "  ${what%%$'\t'*}: left no verdict (see $out/fields/errors.txt)"
    failed=1
  done
  exit "$failed"
fi

results="$out/results.txt"
: >"$results"
: >"$out/errors.txt"
: >"$out/playing.txt"
begin_cases
for file in "${files[@]}"; do
  for ((seed = first; seed < first + runs; ++seed)); do
    # The shell's own report of a run ended by a signal goes to errors.txt.
    start_case run_one "$file" "$seed" 2>>"$out/errors.txt"
  done
done
end_cases "$results"

failed=0
for file in "${files[@]}"; do
  count() { awk -F'|' -v f="$file" -v o="$1" '$1 == f && $3 == o' "$results" | wc -l; }
  playing=$(awk -F'|' -v f="$file" '$1 == f' "$out/playing.txt" | wc -l)
  echo "$file: $runs runs, $(count ok) played, $(count stuck) stuck, $(count refused) refused, $(count signal) crashed, $(count hang) hung; $playing reached Playing"
  while IFS='|' read -r f seed outcome detail; do
    if [ "$f" = "$file" ] && outcome_kept "$outcome"; then
      echo "  seed $seed: $outcome: $detail, kept in $out/$(slug "$file")/seed-$seed"
      [ "$outcome" = stuck ] || failed=1
    fi
  done <"$results"
  rmdir "$out/$(slug "$file")" 2>/dev/null || true
done
for what in "${cases_without_verdict_list[@]}"; do
  echo "  $what: left no verdict (see $out/errors.txt)"
  failed=1
done
exit "$failed"
