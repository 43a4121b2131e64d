#!/usr/bin/env bash
# Plays the seeded session while the disk of its data home fails, one file
# operation at a time and for windows of them, or loses its power at each
# operation, launches again after each and reports the cases where the
# session lost what it accepted without saying so, or where no whole copy
# loads.
#
#   scripts/io-faults.sh [--jobs N] [--window N] [--step N] [--timeout SECONDS] [--build DIR] [--case SETTING ...]
#   scripts/io-faults.sh --power-loss [--jobs N] [--timeout SECONDS] [--build DIR] [--case SETTING ...]
#
#   --jobs N           cases at the same time (default 1)
#   --window N         the operations a window of failures lasts (default 12)
#   --step N           a window starts every N operations (default 8)
#   --timeout SECONDS  a run still going after this long has hung (default 300)
#   --power-loss       the power goes at each of the session's operations
#                      instead (the cases K:POWERLOSS, K from 1 to N)
#   --build DIR        the build folder to run from (default build, set up
#                      and built first); a configured build folder of your
#                      own is built first too, and the cases' results go to
#                      DIR-io-faults beside it (build-io-faults for build)
#   --case SETTING     play only this case (repeatable), a QUARN_FILE_FAULTS
#                      setting such as 17:EIO, 40-51:ENOSPC or 90:POWERLOSS
#
# The failures are made inside the player: its file layer counts each open,
# write, sync, rename, removal and folder made in the data home
# (QUARN_FILE_FAULTS, platform/ios/DataHomeFiles.h) and fails the chosen
# ones as a full (ENOSPC), failing (EIO) or read-only (EROFS) disk would. A
# first session on a fresh home counts its operations (N) and keeps what it
# saved, read after a relaunch as each case's is: the save's values
# (scripts/campaign.py save-values) and the user defaults. Then each case
# plays the same session on a fresh home: the k-th operation fails, for k
# from 1 to N (the error turning through the three kinds), and again a
# window of operations fails and the disk recovers after it. The player is
# launched again on the home, without faults nor touches, up to the title.
# A case fails when
#   - either launch crashed, hung, or the session ended with a status other
#     than 0, 1 and 3, or the relaunch with one other than 0 and 3;
#   - the relaunch refused a save copy, or a save under the home does not
#     read whole;
#   - the session ended with status 0 and its save or its user defaults
#     after it hold other values than the undisturbed session's (what it
#     accepted was not all kept, yet it said nothing);
#   - the session ended with status 1 or 3 without a last line
#     ("quarn-player: ...") naming what was not kept.
# In the power-loss mode the layer keeps what the disk made durable
# (platform/ios/PowerLoss.h): at operation K every file's data not synced
# since it was written goes back to its last synced bytes (a file never
# synced is empty, or gone where its entry goes), every folder entry made,
# renamed or removed since the folder's last sync goes back, and the player
# ends at once. A case fails when the session did not end so, when the
# relaunch crashed, hung, ended with a status other than 0 and 3, refused a
# save copy or found one that does not read whole, or when its loaded state
# ("Report: loaded") holds less than the session's state line ("Report:
# loaded" or "Report: kept") last stated before the last sync of the save's
# folder that completed (of the user defaults' folder for the settings), or
# than a later state line of the session's, or of the undisturbed session's
# after the lost one's last (scripts/power-loss.py).
# A failing case keeps its logs and home in build-io-faults/<case>/ and makes
# the script exit non-zero, as does a case that left no verdict; the closing
# lines list the cases and the faults.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/player-jobs.sh
source scripts/player-jobs.sh
# The values' lines are compared sorted, byte by byte.
export LC_ALL=C

usage() { sed -n "2,$(($(grep -n '^set -euo' "$0" | cut -d: -f1) - 1))p" "$0" | sed 's/^# \{0,1\}//'; }

window=12
step=8
limit=300
chosen=()
power_loss=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --power-loss) power_loss=1; shift ;;
    --build)
      [ $# -ge 2 ] || { echo "io-faults.sh: --build needs a build folder" >&2; exit 2; }
      take_build io-faults.sh "$2"
      shift 2 ;;
    --case)
      [ $# -ge 2 ] && [[ "$2" =~ ^([0-9]+(-[0-9]+)?:(ENOSPC|EIO|EROFS)|[0-9]+:POWERLOSS)$ ]] ||
        { echo "io-faults.sh: --case needs K:ERROR, K-L:ERROR (ENOSPC, EIO, EROFS) or K:POWERLOSS" >&2; exit 2; }
      chosen+=("$2")
      shift 2 ;;
    --jobs|--window|--step|--timeout)
      [ $# -ge 2 ] || { echo "io-faults.sh: $1 needs a whole number" >&2; exit 2; }
      check_whole io-faults.sh "$1" "$2"
      case "$1" in --jobs) jobs_limit="$2" ;; --window) window="$2" ;; --step) step="$2" ;; --timeout) limit="$2" ;; esac
      shift 2 ;;
    *) echo "io-faults.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ "$jobs_limit" -ge 1 ] || jobs_limit=1
[ "$window" -ge 1 ] || window=1
[ "$step" -ge 1 ] || step=1
[ "$limit" -ge 1 ] || limit=1

build_player
data="$build/Data"
out="$build-io-faults"
mkdir -p "$out"
export QUARN_FILL_CAPTURED_FRAMES_ONLY=1
session=(--data "$data" --seed 1 --input-script tools/make-data/default-input.txt)

save_of() { ls "$1"/Documents/*.sav 2>/dev/null | head -n 1; }
# What a home kept that the player relies on: the save's values and the
# user defaults, one "key value" line each (sorted).
kept_values() {
  local save
  save=$(save_of "$1")
  if [ -n "$save" ]; then
    python3 scripts/campaign.py save-values "$save" | sed 's/^/save /' || echo "save unreadable"
  else
    echo "save none"
  fi
  python3 - "$1/Library/Preferences/com.quarn.player.plist" <<'EOF' || echo "defaults unreadable"
import plistlib, sys
try:
    with open(sys.argv[1], "rb") as f:
        values = plistlib.load(f)
except FileNotFoundError:
    print("defaults none")
    sys.exit(0)
for key in sorted(values):
    print("defaults", key, values[key])
EOF
}

# The undisturbed session, twice: what both kept alike is what every case
# that ends with status 0 must keep (a value that differs between the two,
# such as a time, is not compared).
for which in 1 2; do
  rm -rf "$out/reference-$which"
  QUARN_FILE_FAULTS=count run_player "$limit" "$out/reference-$which.log" "${session[@]}" \
    --data-home "$out/reference-$which"
  if [ "$player_status" -ne 0 ]; then
    echo "io-faults.sh: the undisturbed session ended with status $player_status; see $out/reference-$which.log" >&2
    exit 1
  fi
  # What a case keeps is read after its relaunch, which goes on from the
  # save (it may count what the session unlocked): so is the reference.
  run_player "$limit" "$out/reference-$which-relaunch.log" --data "$data" --seed 1 \
    --data-home "$out/reference-$which" --frames 300
  kept_values "$out/reference-$which" | sort >"$out/reference-$which.values"
done
comm -12 "$out/reference-1.values" "$out/reference-2.values" >"$out/reference.values"
comm -3 "$out/reference-1.values" "$out/reference-2.values" | awk '{ print $1, $2 }' | sort -u >"$out/varying.keys"
operations=$(awk '/^File operations of the data home: / { n = $NF } END { print n + 0 }' "$out/reference-1.log")
[ "$operations" -ge 1 ] || { echo "io-faults.sh: the session made no file operation in its home" >&2; exit 1; }

errors=(ENOSPC EIO EROFS)
cases=()
if [ "$power_loss" -eq 1 ]; then
  for ((k = 1; k <= operations; ++k)); do
    cases+=("$k:POWERLOSS")
  done
else
  for ((k = 1; k <= operations; ++k)); do
    cases+=("$k:${errors[$((k % 3))]}")
  done
  for ((k = 1; k <= operations; k += step)); do
    cases+=("$k-$((k + window - 1)):${errors[$(((k / step) % 3))]}")
  done
fi
[ "${#chosen[@]}" -eq 0 ] || cases=("${chosen[@]}")

# One case: prints "<setting>|<verdict>|<detail>".
play_one() {
  local setting="$1"
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/quarn-io-faults.XXXXXX")
  local home="$work/home" faults=()
  QUARN_FILE_FAULTS="$setting" run_player "$limit" "$work/run.log" "${session[@]}" --data-home "$home"
  local status=$player_status
  local failed lost=0
  failed=$(grep -m 1 '^File fault: ' "$work/run.log" | sed 's/^File fault: //' || true)
  if [[ "$setting" == *:POWERLOSS ]]; then
    lost=1
    failed=$(grep -m 1 '^Power lost at ' "$work/run.log" | sed 's/^Power lost at //' || true)
  fi
  if [ "$lost" -eq 1 ] && { [ "$status" -ne 137 ] || [ -z "$failed" ]; }; then
    faults+=("the session did not end at the power loss: $(run_outcome "$status" "$work/run.log" "$limit" | tr '|' ' ')")
  elif [ "$lost" -eq 0 ] && [ "$status" -ne 0 ] && [ "$status" -ne 1 ] && [ "$status" -ne 3 ]; then
    faults+=("the session ended with $(run_outcome "$status" "$work/run.log" "$limit" | tr '|' ' ')")
  else
    # The last line of the player's own (the switch tells its count after it).
    if [ "$lost" -eq 0 ] && [ "$status" -ne 0 ] && ! grep -v '^File operations of the data home: ' "$work/run.log" | tail -n 1 |
      grep -q '^quarn-player: '; then
      faults+=("status $status without a last line that names what was not kept")
    fi
    if [ -d "$home" ]; then
      rm -f "$home/Library/.data-home-lock"
      run_player "$limit" "$work/relaunch.log" --data "$data" --seed 1 --data-home "$home" --frames 300
      if [ "$player_status" -ne 0 ] && [ "$player_status" -ne 3 ]; then
        faults+=("the relaunch ended with $(run_outcome "$player_status" "$work/relaunch.log" "$limit" | tr '|' ' ')")
      fi
      if grep -q 'Refused the save copy \|The save file is damaged: ' "$work/relaunch.log"; then
        faults+=("the relaunch refused a save copy: $(grep -m 1 'Refused the save copy \|The save file is damaged: ' "$work/relaunch.log")")
      fi
      kept_values "$home" | sort >"$work/kept.values"
      if grep -q '^save unreadable\|^defaults unreadable' "$work/kept.values"; then
        faults+=("a copy under the home does not read whole")
      elif [ "$lost" -eq 1 ]; then
        # What the relaunch loaded against what the session stated before
        # its last completed syncs.
        local short
        short=$(python3 scripts/power-loss.py "$work/run.log" "$work/relaunch.log" "$out/reference-1.log" | paste -sd ';' -)
        [ -z "$short" ] || faults+=("$short")
      elif [ "$status" -eq 0 ]; then
        # Everything compared that the undisturbed session kept.
        local lost
        lost=$(grep -v -F -f <(sed 's/$/ /' "$out/varying.keys") "$out/reference.values" |
          comm -23 - "$work/kept.values" | head -n 3 | paste -sd ',' -)
        [ -z "$lost" ] || faults+=("status 0 but not kept: $lost")
      fi
    fi
  fi
  local verdict=ok detail="${failed:-no operation failed}, status $status"
  if [ "${#faults[@]}" -gt 0 ]; then
    verdict=failed
    detail="$detail: $(printf '%s; ' "${faults[@]}")"
    local name="case-${setting//[:]/-}"
    keep_case "$out/$name" "$work/run.log" "$work"/relaunch.log "$home" 2>/dev/null || keep_case "$out/$name" "$work/run.log"
    echo "$detail" >"$out/$name/fault.txt"
  fi
  rm -rf "$work"
  printf '%s\n' "$(printf '%s|%s|%s' "$setting" "$verdict" "$detail" | tr -d '\n')"
}

results="$out/results.txt"
: >"$out/errors.txt"
begin_cases
for setting in "${cases[@]}"; do
  start_case play_one "$setting" 2>>"$out/errors.txt"
done
end_cases "$results"

# Every case counts: one that passed says ok, any other (or none) failed.
passed=$(awk -F'|' '$2 == "ok"' "$results" | wc -l)
failed=$((${#cases[@]} - passed))
if [ "${#chosen[@]}" -gt 0 ]; then
  echo "io faults: ${#cases[@]} chosen cases over $operations file operations of the session, $failed failed"
elif [ "$power_loss" -eq 1 ]; then
  echo "io faults: ${#cases[@]} cases over $operations file operations of the session" \
    "(the power lost at each), $failed failed"
else
  echo "io faults: ${#cases[@]} cases over $operations file operations of the session" \
    "($operations single failures, windows of $window every $step), $failed failed"
fi
awk -F'|' '$2 != "ok" { print "  " $1 ": " $3 }' "$results"
for what in "${cases_without_verdict_list[@]}"; do
  echo "  $what: left no verdict (see $out/errors.txt)"
done
[ "$failed" -eq 0 ]
