# What the campaign scripts (scripts/damage.sh, scripts/random-play.sh,
# scripts/io-faults.sh) share, sourced by them: the build folder they run
# from, the player's headless run with a time bound, the outcome of a run,
# the jobs that run at the same time, each case's verdict, and the cases
# kept. It expects the sourcing script to be in the repository's top folder.

# The build folder the player and the data come from (--build DIR): build,
# set up and built by the script, or a tester's own, configured already,
# which the script builds (its outputs go beside it, DIR-<campaign>).
build=build
# take_build <script> <folder>: the value of --build.
take_build() {
  if [ "${2%/}" = build ]; then
    build=build
    return
  fi
  if [ -z "$2" ] || [ ! -f "$2/CMakeCache.txt" ]; then
    echo "$1: --build needs a configured build folder (with CMakeCache.txt)" >&2
    exit 2
  fi
  build="${2%/}"
}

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
  (LP_NUM_THREADS="${LP_NUM_THREADS:-1}" timeout -k 5 "$limit" "$build/shell/quarn-player" --virtual-time "$@" >"$log" 2>&1) || player_status=$?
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

# Builds the player and the default data (and any other targets given) in
# the build folder: build is set up and configured first.
build_player() {
  if [ "$build" = build ]; then
    scripts/setup.sh
    cmake --preset default >/dev/null
    cmake --build --preset default --target quarn-player default-data "$@"
  else
    cmake --build "$build" --target quarn-player default-data "$@"
  fi
}

# Each case's verdict, one line that the case's job prints, goes to a file
# of its own, so that the lines of jobs ending at once never merge; once
# every case ended they are gathered in the cases' order, and a case that
# left no line (or more than one) is counted apart.
#   begin_cases; start_case <command ...> (as start_job); end_cases <results>
# end_cases sets cases_without_verdict to their number and lists them (the
# command's arguments) in cases_without_verdict_list.
case_folder=""
case_total=0
cases_without_verdict=0
cases_without_verdict_list=()
begin_cases() {
  case_folder=$(mktemp -d "${TMPDIR:-/tmp}/quarn-cases.XXXXXX")
  case_total=0
}
run_case() {
  local file="$1"
  shift
  "$@" >"$file"
}
start_case() {
  case_total=$((case_total + 1))
  printf '%s\n' "${*:2}" >"$case_folder/$case_total.case"
  start_job run_case "$case_folder/$case_total" "$@"
}
end_cases() {
  wait_jobs
  : >"$1"
  cases_without_verdict=0
  cases_without_verdict_list=()
  local i
  for ((i = 1; i <= case_total; ++i)); do
    if [ -f "$case_folder/$i" ] && [ "$(wc -l <"$case_folder/$i")" -eq 1 ]; then
      cat "$case_folder/$i" >>"$1"
    else
      cases_without_verdict=$((cases_without_verdict + 1))
      cases_without_verdict_list+=("$(cat "$case_folder/$i.case")")
    fi
  done
  rm -rf "$case_folder"
}
