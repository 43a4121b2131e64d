#!/usr/bin/env bash
# Plays seeded random touch scripts as a player who tries to break things,
# quits each run at a random moment, launches again, and reports the seeds
# whose run lost what a player relies on.
#
#   scripts/random-play.sh [--runs N] [--first-seed N] [--jobs N] [--timeout SECONDS] [--build DIR]
#   scripts/random-play.sh --crawl [--runs N] [--first-seed N] [--jobs N] [--timeout SECONDS] [--build DIR]
#
#   --crawl            instead of random touches, press every button of every
#                      screen the game reaches (scripts/crawl.py): each once,
#                      twice quickly and with a second finger, from a fresh
#                      and a played home, each in a session of its own that
#                      quits and launches again; the same checks apply.
#                      --runs caps its sessions (default 1500)
#   --runs N           seeded runs (default 100)
#   --first-seed N     the first of the runs' seeds (default 1), so that a
#                      campaign can go on where an earlier one stopped; the
#                      crawl's seed, which orders its presses and their moments
#   --jobs N           runs at the same time (default 1)
#   --timeout SECONDS  a run still going after this long has hung (default 300)
#   --build DIR        the build folder to run from (default build, set up
#                      and built first); a configured build folder of your
#                      own is built first too, and the results go to
#                      DIR-random-play beside it (build-random-play for build)
#
# Each seed makes a touch script (scripts/campaign.py script): single taps
# anywhere and on the game's buttons, quick runs of taps, two fingers at
# once, holds that last across screen changes, and rides on the slope, up
# to a random moment. Half the seeds (by a draw of their own) play these
# along the default scripted run's touches, on fingers of their own and
# with that run's game seed (1), so that the screens after the run (the
# name entry, the shop and its Unlock) come too; the others play them alone
# with the seed as the game's seed. The run ends by the script's close (its
# last entry), by a quit signal (TERM, sent once the player's memory report
# shows that frame) or by the frame limit. Odd seeds play on a fresh data
# home, even ones on a played home (a copy of the home that one default
# session of the scripted run left: coins, an item bought, goals, a rank).
# The game is played headless on virtual time, drawing no pixels. Then the
# player is launched again on the same home, without touches, up to the
# title. A seed fails when
#   - either launch crashed, hung, or ended with a status other than 0 (3,
#     damaged data, is a fault too: the data is undamaged);
#   - either log holds an exception (an unhandled one of a script, logged as
#     "NAME: message" and its frames);
#   - the relaunch's loaded state ("Report: loaded ...": everything a
#     session keeps, from the coins, stocks, ranks, goals and items to the
#     name, the high-score rows and the settings) differs from the last
#     state the run stated ("Report: kept ..." or its own "loaded"), field by
#     field; only what a quit interrupted may be missing: the name being
#     typed while the name entry was open (the rows and last name as it
#     opened) and the mark of a popup still on screen (as it started);
#   - a high-score row the summary showed ("Report: high scores") is not
#     among the relaunch's rows, or a setting the run kept is not in the
#     user defaults file of the data home;
#   - after the relaunch, the coins in the save are fewer than the run's last
#     "Report: shop coins", "Report: coins" or "Report: shop opened, coins";
#     the rank ("Report: rank screen state S, rank R", and the relaunch's
#     first such line) or the best distance (the relaunch's "Report: stored
#     best distance", against the run's "Report: run over: distance") is
#     lower; or a goal, item or count the save held before the run is lower
#     (the stocks of boosts and forms, which play spends, aside), or an
#     item the run bought ("Report: shop unlocks") is not held;
#   - the run reported "Report: shop unlocks" of an item without a touch on
#     the Unlock button that began, at most 5 s before, while the shop's
#     details showed that item ("Report: shop category ... shows").
# A failing seed keeps its script, both logs and the saves before the run
# and after the relaunch (before/, after/) in build-random-play/seed-<N>/ and makes the script exit non-zero; the
# closing lines list the seeds and what they lost. A seed plays the same
# touches each time; a TERM lands near the same moment (virtual time runs
# hundreds of frames a second, so within a second or two of play).
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=scripts/player-jobs.sh
source scripts/player-jobs.sh

usage() { sed -n "2,$(($(grep -n '^set -euo' "$0" | cut -d: -f1) - 1))p" "$0" | sed 's/^# \{0,1\}//'; }

runs=100
crawl=0
first=1
limit=300
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --crawl) crawl=1; shift ;;
    --build)
      [ $# -ge 2 ] || { echo "random-play.sh: --build needs a build folder" >&2; exit 2; }
      take_build random-play.sh "$2"
      shift 2 ;;
    --runs|--first-seed|--jobs|--timeout)
      [ $# -ge 2 ] || { echo "random-play.sh: $1 needs a whole number" >&2; exit 2; }
      check_whole random-play.sh "$1" "$2"
      case "$1" in --runs) runs="$2" ;; --first-seed) first="$2" ;; --jobs) jobs_limit="$2" ;; --timeout) limit="$2" ;; esac
      shift 2 ;;
    *) echo "random-play.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
done
[ "$jobs_limit" -ge 1 ] || jobs_limit=1
[ "$first" -ge 1 ] || { echo "random-play.sh: --first-seed starts at 1" >&2; exit 2; }
[ "$limit" -ge 1 ] || limit=1

build_player
data="$build/Data"
out="$build-random-play"
mkdir -p "$out"
# Only the captured frames fill pixels; the checks read the log (with the
# texts of those frames), the saves and the user defaults.
export QUARN_FILL_CAPTURED_FRAMES_ONLY=1

# The played home: one whole default session on a fresh home.
base="$out/played-home"
rm -rf "$base" "$out/played-home.log"
run_player "$limit" "$out/played-home.log" --data "$data" --data-home "$base" --seed 1 \
  --input-script tools/make-data/default-input.txt
if [ "$player_status" -ne 0 ] || ! ls "$base"/Documents/*.sav >/dev/null 2>&1; then
  echo "random-play.sh: the default session that makes the played home failed (status $player_status); see $out/played-home.log" >&2
  exit 1
fi

if [ "$crawl" -eq 1 ]; then
  [ "$runs" -ne 100 ] || runs=1500
  exec python3 scripts/crawl.py --player "$build/shell/quarn-player" --data "$data" --played-home "$base" \
    --out "$out/crawl" --jobs "$jobs_limit" --timeout "$limit" --runs "$runs" --first-seed "$first"
fi

save_of() { ls "$1"/Documents/*.sav 2>/dev/null | head -n 1; }

# One seed: prints "<seed>|<verdict>|<detail>", verdict ok or failed.
play_one() {
  local seed="$1"
  local work
  work=$(mktemp -d "${TMPDIR:-/tmp}/quarn-random-play.XXXXXX")
  local home="$work/home" kind=fresh
  if [ $((seed % 2)) -eq 0 ]; then
    cp -r "$base" "$home"
    rm -f "$home/Library/.data-home-lock"
    kind=played
  fi
  local plan quit frames
  plan=$(python3 scripts/campaign.py script "$seed" "$work/script.txt" tools/make-data/default-input.txt)
  local along
  read -r quit frames _ along <<<"$plan"
  local before=""
  if [ "$kind" = played ]; then
    # Kept under its own name: the name unscrambles the save.
    mkdir -p "$work/before"
    before="$work/before/$(basename "$(save_of "$home")")"
    cp "$(save_of "$home")" "$before"
  fi
  # Along the default run, the game's seed is that run's, so that its
  # touches meet the screens they were made for.
  local game_seed="$seed"
  [ "$along" != along ] || game_seed=1
  local options=(--data "$data" --data-home "$home" --seed "$game_seed")
  # A frame a second is captured with its texts, which the check reads:
  # what the screens showed against what the store kept.
  # The pictures are thrown away: in memory when it can be.
  local captures frames_at="$work"
  [ -d /dev/shm ] && [ -w /dev/shm ] && frames_at=/dev/shm
  local pictures
  pictures=$(mktemp -d "$frames_at/quarn-frames.XXXXXX")
  mapfile -t captures < <(python3 scripts/campaign.py captures "$work/script.txt" "$pictures")
  local status=0
  case "$quit" in
    frames)
      # The script's touches up to the limit; its own end comes later.
      echo "$(tail -n 2 "$work/script.txt" | head -n 1 | awk '{ printf "%.3f wait\n", $1 + 60 }')" >>"$work/script.txt"
      QUARN_REPORT_TEXT_LAYOUT=1 run_player "$limit" "$work/run.log" "${options[@]}" --input-script "$work/script.txt" \
        "${captures[@]}" --frames "$frames"
      status=$player_status ;;
    close)
      QUARN_REPORT_TEXT_LAYOUT=1 run_player "$limit" "$work/run.log" "${options[@]}" --input-script "$work/script.txt" \
        "${captures[@]}"
      status=$player_status ;;
    term)
      echo "$(tail -n 2 "$work/script.txt" | head -n 1 | awk '{ printf "%.3f wait\n", $1 + 60 }')" >>"$work/script.txt"
      # The frames run are read from the memory report's lines, every 6
      # frames; the TERM goes to the player itself, once: the bound's own
      # process would pass it on to the player's whole group, and a second
      # quit signal ends the player at once.
      QUARN_REPORT_TEXT_LAYOUT=1 timeout -k 5 "$limit" "$build/shell/quarn-player" --virtual-time "${options[@]}" \
        --input-script "$work/script.txt" "${captures[@]}" --memory-report 6 >"$work/run.log" 2>&1 &
      local pid=$! player=""
      while kill -0 "$pid" 2>/dev/null; do
        [ -n "$player" ] || player=$(pgrep -P "$pid" -x quarn-player || true)
        if [ -n "$player" ] && [ "$(awk '/^-> peak resident memory after [0-9]+ frames/ { n = $6 } END { print n + 0 }' \
          "$work/run.log" 2>/dev/null)" -ge "$frames" ]; then
          kill -TERM "$player" 2>/dev/null || true
          break
        fi
        sleep 0.05
      done
      wait "$pid" || status=$?
      ;;
  esac
  rm -rf "$pictures"
  # The state the run was quit in (the last "Report: state").
  local state
  state=$(awk '/^Report: state / { s = $3 } END { print s }' "$work/run.log")
  local verdict=ok detail="$kind home, ${along:-random} touches, quit by $quit in ${state:-no state}"
  local faults=""
  # Status 3 (damaged data) is a fault too: the data is undamaged.
  if [ "$status" -ne 0 ]; then
    faults="the run ended with $(run_outcome "$status" "$work/run.log" "$limit" | tr '|' ' ')"
  else
    run_player "$limit" "$work/relaunch.log" --data "$data" --data-home "$home" --seed "$game_seed" --frames 300
    if [ "$player_status" -ne 0 ]; then
      faults="the relaunch ended with $(run_outcome "$player_status" "$work/relaunch.log" "$limit" | tr '|' ' ')"
    else
      faults=$(python3 scripts/campaign.py check "$work/run.log" "$work/script.txt" "${before:--}" \
        "$(save_of "$home")" "$work/relaunch.log" | paste -sd ';' -)
    fi
  fi
  if [ -n "$faults" ]; then
    verdict=failed
    detail="$detail: $faults"
    local keep=("$work/script.txt" "$work/run.log")
    [ -f "$work/relaunch.log" ] && keep+=("$work/relaunch.log")
    [ -n "$before" ] && keep+=("$work/before")
    if [ -n "$(save_of "$home")" ]; then
      mkdir -p "$work/after"
      cp "$(save_of "$home")" "$work/after/"
      keep+=("$work/after")
    fi
    keep_case "$out/seed-$seed" "${keep[@]}"
    echo "$detail" >"$out/seed-$seed/fault.txt"
  else
    rm -rf "$out/seed-$seed"
  fi
  # What the run came to, for the closing counts.
  local reached=""
  grep -q '^Report: state Playing' "$work/run.log" && reached+=" playing"
  grep -q '^Report: state RunOver' "$work/run.log" && reached+=" run-over"
  grep -q '^Report: shop opened' "$work/run.log" && reached+=" shop"
  grep -q '^Report: shop unlocks' "$work/run.log" && reached+=" unlock"
  rm -rf "$work"
  printf '%s\n' "$(printf '%s|%s|%s|%s' "$seed" "$verdict" "$detail" "${reached# }" | tr -d '\n')"
}

results="$out/results.txt"
begin_cases
for ((seed = first; seed < first + runs; ++seed)); do
  start_case play_one "$seed" 2>>"$out/errors.txt"
done
end_cases "$results"

# Every seed counts: one that passed says ok, any other (or none) failed.
failed=$((runs - $(awk -F'|' '$2 == "ok"' "$results" | wc -l)))
reached() { awk -F'|' -v w="$1" '(" " $4 " ") ~ (" " w " ")' "$results" | wc -l; }
echo "random play: $runs runs from seed $first, $failed failed; $(reached playing) reached the run," \
  "$(reached run-over) its end, $(reached shop) the shop, $(reached unlock) an unlock"
awk -F'|' '$2 != "ok" { print "  seed " $1 ": " $3 ", kept in '"$out"'/seed-" $1 }' "$results" | sort -t' ' -k4,4n
for what in "${cases_without_verdict_list[@]}"; do
  echo "  seed $what: left no verdict (see $out/errors.txt)"
done
# Each kind of fault (its numbers aside) with how many seeds met it and the first.
if [ "$failed" -gt 0 ]; then
  echo "faults by kind:"
  awk -F'|' '$2 == "failed" { d = $3; sub(/^[^:]*: /, "", d); n = split(d, f, ";"); for (i = 1; i <= n; ++i) {
      k = f[i]; gsub(/[0-9]+(\.[0-9]+)?/, "N", k); if (!(k in c)) first[k] = $1; ++c[k] } }
    END { for (k in c) print "  " c[k] " x " k " (first seed " first[k] ")" }' "$results" | sort -t' ' -k3,3nr
fi
[ "$failed" -eq 0 ]
