# What the campaign scripts (scripts/damage.sh, scripts/random-play.sh)
# share, sourced by them: the player's headless run with a time bound, the
# outcome of a run, the jobs that run at the same time, and the cases kept.
# It expects the sourcing script to be in the repository's top folder.

# The number of a whole-number option's value, or a refusal that names the
# script: check_whole <script> <option> <value>.
check_whole() {
  if ! [[ "$3" =~ ^[0-9]+$ ]]; then
    echo "$1: $2 needs a whole number" >&2
    exit 2
  fi
}

# Plays one headless run on virtual time, bounded by the timeout:
# run_player <seconds> <log> <player option ...>. Sets player_status to the
# run's status as the shell gives it (124 or 137 when the bound ended it).
player_status=0
run_player() {
  local limit="$1" log="$2"
  shift 2
  player_status=0
  # One rasterizer thread a player: campaigns run many players at once.
  (LP_NUM_THREADS="${LP_NUM_THREADS:-1}" timeout -k 5 "$limit" build/shell/quarn-player --virtual-time "$@" >"$log" 2>&1) || player_status=$?
}

# The outcome of a run, "<outcome>|<detail>" (scripts/damage-outcome.sh
# tells them apart): run_outcome <status> <log> <seconds>.
run_outcome() {
  scripts/damage-outcome.sh "$1" "$2" "$3"
}

# Whether an outcome is a failure that keeps its case: a crash or a hang
# (a stuck run is kept too, but is told apart, not failed).
outcome_fails() { [ "$1" = signal ] || [ "$1" = hang ]; }
outcome_kept() { outcome_fails "$1" || [ "$1" = stuck ]; }

# Keeps the files of a case in its folder, made anew:
# keep_case <folder> <file ...>.
keep_case() {
  local folder="$1"
  shift
  rm -rf "$folder"
  mkdir -p "$folder"
  cp -r "$@" "$folder/"
}

# Runs a command in the background, at most jobs_limit at a time:
# start_job <command ...>; wait_jobs once all are started.
jobs_limit=1
jobs_running=0
start_job() {
  "$@" &
  jobs_running=$((jobs_running + 1))
  if [ "$jobs_running" -ge "$jobs_limit" ]; then
    wait -n || true
    jobs_running=$((jobs_running - 1))
  fi
}
wait_jobs() {
  wait || true
  jobs_running=0
}

# Builds the player and the default data (and any other targets given).
build_player() {
  scripts/setup.sh
  cmake --preset default >/dev/null
  cmake --build --preset default --target quarn-player default-data "$@"
}
