#!/usr/bin/env bash
# Runs the network fault campaign: peers of the kit's UDP layer talk through a
# lossy, duplicating, reordering or blocking proxy on 127.0.0.1, and every
# message that Send accepted is checked at the connection's end.
#
#   scripts/net-faults.sh [--jobs N] [--seeds 1,2] [--rates 0,5,10,20,30] [--messages N]
#                         [--traffic mixed,window] [--window-messages N] [--build DIR]
#
#   --jobs N        cases at the same time (default 2), one process per group
#                   of cases of one seed and one end
#   --seeds LIST    seeds of the proxy's chances and of the messages (default 1,2)
#   --rates LIST    loss and duplication in percent; reordering (1-40 ms) is
#                   twice the rate, at most 60 (default 0,5,10,20,30)
#   --messages N    messages each side sends per connection (default 800)
#   --traffic LIST  mixed: the cases of split and small messages below;
#                   window: the cases that fill the send window (default both)
#   --window-messages N
#                   messages each side sends per connection in the window
#                   cases (default 2000)
#   --build DIR     the build folder holding tools/net-faults/quarn-net-faults
#                   (default build; it is built first)
#
# Every seed plays every end (one side closes with notification, both close at
# once, the peer vanishes as the proxy blocks both ways, and the first two
# right after both sides sent a split message of 20-120 KB) at every rate, for
# a pair and for a hub with three clients. Each side sends its messages over
# 0.6 s, ordered on channels 0-3 (one in 40 split, 20-120 KB) and reliable on
# channel 5; the end comes at 0.3 s, and the other side goes on sending until
# Send refuses. A case passes when every accepted message was handed to the
# other user once, intact and in its channel's order, or counted in the
# sender's report with the end 20 at a receiver that did not close; when a
# side that did not close got the clean end 19 only with everything in both
# directions arrived; and when every connection ended within its bound.
#
# The window cases fill the reliable send window (512 datagrams in flight,
# which the mixed cases never reach: each split message holds the later
# reliable ones back until it is acknowledged). Each side sends small
# messages only (14-300 bytes, the same channels), in bursts of 600 over
# 0.6 s, faster than they are acknowledged, at every end, rate and group,
# with three stalls from 100 ms to 600 ms: none, the proxy holding back
# everything the hub sends (its messages and its acknowledgements) and then
# sending it on, and the clients not calling Receive. The same check holds,
# and a window case whose send window never filled is a fault too.
#
# The script prints one line per case, the faults of each, and exits 1 when
# any case found one. Nothing leaves 127.0.0.1; every wait is bounded.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=2
seeds=1,2
rates=0,5,10,20,30
messages=800
traffic=mixed,window
window_messages=2000
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --jobs) jobs="$2"; shift 2 ;;
    --seeds) seeds="$2"; shift 2 ;;
    --rates) rates="$2"; shift 2 ;;
    --messages) messages="$2"; shift 2 ;;
    --traffic) traffic="$2"; shift 2 ;;
    --window-messages) window_messages="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "net-faults.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

cmake --build "$build" --target quarn-net-faults -- -j "$jobs" >/dev/null
tool="$build/tools/net-faults/quarn-net-faults"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

ends="one-closes both-close vanishes one-closes-in-split both-close-in-split"
n=0
for kind in ${traffic//,/ }; do
  case "$kind" in
    mixed) shape=(--traffic mixed --stalls none --messages "$messages") ;;
    window) shape=(--traffic window --stalls none,holds,pauses --messages "$window_messages") ;;
    *) echo "net-faults.sh: unknown traffic $kind" >&2; exit 2 ;;
  esac
  for seed in ${seeds//,/ }; do
    for end in $ends; do
      n=$((n + 1))
      # A case group never runs past 20 minutes.
      ( timeout 1200 "$tool" --seeds "$seed" --ends "$end" --rates "$rates" --groups 1,3 "${shape[@]}" \
          > "$out/$n.txt" 2>&1; echo $? > "$out/$n.status" ) &
      while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done
  done
done
wait

status=0
cases=0
failed=0
for i in $(seq 1 "$n"); do
  grep -v ' cases, ' "$out/$i.txt" || true
  c=$(sed -n 's/^\([0-9]*\) cases, \([0-9]*\) with faults$/\1/p' "$out/$i.txt")
  f=$(sed -n 's/^\([0-9]*\) cases, \([0-9]*\) with faults$/\2/p' "$out/$i.txt")
  cases=$((cases + ${c:-0}))
  failed=$((failed + ${f:-1}))
  [ "$(cat "$out/$i.status")" = 0 ] || status=1
done
echo "$cases cases, $failed with faults"
exit $status
