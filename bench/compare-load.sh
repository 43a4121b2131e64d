#!/usr/bin/env bash
# Runs bench/SceneLoadBench of several builds in turn on the same cores, a
# few rounds, and prints each round's medians and the median of the rounds
# per build, with each build's ratio to the first one given.
#
#   bench/compare-load.sh [-r ROUNDS] [-c CORES] [-f] BUILD_DIR...
#
#   -r ROUNDS  rounds of alternation (default 3)
#   -c CORES   the cores for taskset (default 2,3)
#   -f         also run ScriptedRunBench's BM_PlayingFrames once a round
#              (its steady_allocs, steady_alloc_frames), where the build has it
#
# Example, release builds side by side:
#   bench/compare-load.sh /work/wt/base-ed0/build-release build-release
# Each build folder needs bench/SceneLoadBench built
# (cmake --build BUILD --target SceneLoadBench).
set -euo pipefail

rounds=3
cores=2,3
frames=0
while getopts "r:c:f" option; do
    case "$option" in
        r) rounds="$OPTARG" ;;
        c) cores="$OPTARG" ;;
        f) frames=1 ;;
        *) sed -n '2,16p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -eq 0 ]; then
    sed -n '2,16p' "$0"
    exit 2
fi
for build in "$@"; do
    if [ ! -x "$build/bench/SceneLoadBench" ]; then
        echo "no $build/bench/SceneLoadBench" >&2
        exit 1
    fi
done

results=$(mktemp)
trap 'rm -f "$results"' EXIT

# One line per figure: build, round, measure, value.
for round in $(seq 1 "$rounds"); do
    for build in "$@"; do
        taskset -c "$cores" "$build/bench/SceneLoadBench" --benchmark_repetitions=5 \
            --benchmark_report_aggregates_only=true 2>/dev/null |
            awk -v build="$build" -v round="$round" '
                /_median/ {
                    name = $1; sub(/\/.*/, "", name); sub(/^BM_/, "", name)
                    for (i = 2; i <= NF; ++i)
                        if ($i ~ /^(ms|ns_per_object)=/) {
                            split($i, kv, "="); value = kv[2]
                            if (value ~ /k$/) { sub(/k$/, "", value); value *= 1000 }
                            print build, round, name "." kv[1], value
                        }
                }' >>"$results"
        if [ "$frames" = 1 ] && [ -x "$build/bench/ScriptedRunBench" ]; then
            taskset -c "$cores" "$build/bench/ScriptedRunBench" --benchmark_filter='^BM_PlayingFrames/' \
                --benchmark_report_aggregates_only=true 2>/dev/null |
                awk -v build="$build" -v round="$round" '
                    /^BM_PlayingFrames\/.*_median/ {
                        for (i = 2; i <= NF; ++i)
                            if ($i ~ /^(steady_allocs|steady_alloc_frames)=/) {
                                split($i, kv, "="); value = kv[2]
                                if (value ~ /k$/) { sub(/k$/, "", value); value *= 1000 }
                                print build, round, "PlayingFrames." kv[1], value
                            }
                    }' >>"$results"
        fi
    done
done

first="$1"
awk -v first="$first" '
    { key = $1 SUBSEP $3; values[key] = values[key] " " $4; measures[$3] = 1
      if (!($1 in order)) { order[$1] = ++count; names[count] = $1 } }
    function median(list,    n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    END {
        for (m in measures) {
            printf "%s\n", m
            base = median(values[first SUBSEP m])
            for (b = 1; b <= count; ++b) {
                key = names[b] SUBSEP m
                if (!(key in values)) continue
                med = median(values[key])
                printf "  %-45s rounds:%s  median %.4g  vs first %.3f\n", names[b], values[key], med, (base > 0 ? med / base : 0)
            }
        }
    }' "$results"
