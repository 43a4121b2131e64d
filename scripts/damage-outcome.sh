#!/usr/bin/env bash
# The outcome of one damaged run, as scripts/damage.sh counts it.
#
#   scripts/damage-outcome.sh STATUS LOG [TIMEOUT]
#
# STATUS is the player's exit status as the shell gives it (124 or 137 when
# timeout ended it, 128 + N when signal N did), LOG its output, TIMEOUT the
# seconds it was given. Prints "<outcome>|<detail>"; the outcome is
#   hang     it did not end in time
#   signal   a signal ended it (a crash)
#   stuck    it ended with status 0 but never reached the title ("Report:
#            state Title") or logged more than 5 unhandled script exceptions
#   ok       it ended with status 0 and played
#   refused  it ended with a status of its own: the player refused the data
#            (1), or played on and named a damaged or missing file (3)
set -euo pipefail

if [ $# -lt 2 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: damage-outcome.sh STATUS LOG [TIMEOUT]" >&2
  exit 2
fi
status="$1"
log="$2"
limit="${3:-120}"
exception_limit=5

# The unhandled script exceptions the log shows: the first line of each
# report ("NullReferenceException: ...", "System.IO.IOException").
exceptions_in() { grep -cE '^([A-Za-z_][A-Za-z0-9_]*\.)*[A-Za-z_][A-Za-z0-9_]*Exception(: |$)' "$1" || true; }

if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "hang|did not end in $limit s"
elif [ "$status" -gt 128 ]; then
  echo "signal|ended by signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))"
elif [ "$status" -eq 0 ]; then
  thrown=$(exceptions_in "$log")
  if ! grep -q "Report: state Title" "$log"; then
    echo "stuck|status 0, never reached the title, $thrown unhandled exceptions"
  elif [ "$thrown" -gt "$exception_limit" ]; then
    echo "stuck|status 0, $thrown unhandled exceptions"
  else
    echo "ok|status 0"
  fi
else
  echo "refused|status $status: $( (grep -m1 -E "is damaged|could not|failed" "$log" || tail -n 1 "$log") | tr -d '|')"
fi
