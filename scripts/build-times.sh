#!/usr/bin/env bash
# Prints where a build's time went, from ninja's log of its steps: the slowest
# compile steps, the totals per source folder and per kind of step.
#
#   scripts/build-times.sh [build folder] [how many slowest steps]
#
# The build folder defaults to build/, the count to 10. Only the last run of each
# step counts (ninja appends a line each time it runs one), so after a partial
# rebuild the totals mix that rebuild's steps with the earlier full build's.
# A batched unit (the .cxx files CMake writes for batches) is counted under the folder its
# sources share, and so named in the slowest list. Steps that ccache answered
# take almost no time.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
top="${2:-10}"
log="$build/.ninja_log"
if [ ! -f "$log" ]; then
  echo "build-times: no $log (build first: cmake --build $build)" >&2
  exit 1
fi
if ! [[ "$top" =~ ^[0-9]+$ ]]; then
  echo "build-times: the count must be a number, not '$top'" >&2
  exit 1
fi
source_dir="$(pwd -P)"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The rule of each output ("path: RULE__target_config"), which tells a compile
# step from a link step.
ninja -C "$build" -t targets all 2>/dev/null > "$scratch/rules" || true

# A batched unit's folder, one "unit<TAB>folder" line per unit: the deepest
# folder that holds all of the unit's sources, relative to the source tree.
while IFS= read -r -d '' unit; do
  rel="${unit#"$build"/}"
  sed -n 's/^#include "\(.*\)"$/\1/p' "$unit" | awk -v unit="$rel" -v src="$source_dir/" '
    { path = $0; if (index(path, src) == 1) path = substr(path, length(src) + 1)
      dir = path; if (!sub(/\/[^\/]*$/, "", dir)) dir = ""
      if (NR == 1) common = dir
      else {
        while (common != "" && dir != common && index(dir, common "/") != 1) {
          if (!sub(/\/[^\/]*$/, "", common)) common = ""
        }
      }
    }
    END { if (NR > 0) print unit "\t" (common == "" ? "." : common) }'
done < <(find "$build" -path '*/[U]nity/[u]nity_*' -type f -print0 2>/dev/null) > "$scratch/units"

awk -F'\t' -v top="$top" -v units="$scratch/units" -v rules="$scratch/rules" '
  BEGIN {
    while ((getline line < units) > 0) { split(line, u, "\t"); unitFolder[u[1]] = u[2] }
    while ((getline line < rules) > 0) {
      i = index(line, ": ")
      if (i > 0) { r = substr(line, i + 2); sub(/__.*/, "", r); rule[substr(line, 1, i - 1)] = r }
    }
  }
  /^#/ { next }
  { last[$4] = $0 }   # the last run of each output wins
  END {
    for (out in last) {
      split(last[out], f, "\t")
      ms = f[2] - f[1]
      if (count == 0 || f[1] < first) first = f[1]
      if (f[2] > end) end = f[2]
      r = (out in rule) ? rule[out] : ""
      folder = ""; label = out
      if (r ~ /_COMPILER$/ || (r == "" && out ~ /\.o$/)) {
        kind = "compile"
        rest = out; sub(/^.*CMakeFiles\/[^\/]*\.dir\//, "", rest)
        unitPath = out; sub(/\.o$/, "", unitPath)
        if (out ~ /cmake_pch/) {
          kind = "precompiled header"; folder = "(precompiled headers)"
        } else if (unitPath in unitFolder) {
          folder = unitFolder[unitPath]; label = out " (batch of " folder ")"
        } else {
          # A target keeps its objects below the CMakeFiles of the folder that
          # declares it, with paths relative to that folder.
          prefix = out; sub(/CMakeFiles\/.*$/, "", prefix)
          folder = prefix rest
          if (!sub(/\/[^\/]*$/, "", folder)) folder = "."
          if (folder ~ /(^|\/)__\//) folder = "(generated sources)"
        }
      } else if (r ~ /_EXECUTABLE_LINKER$|_SHARED_LIBRARY_LINKER$|_MODULE_LIBRARY_LINKER$/) {
        kind = "link"
      } else if (r ~ /_STATIC_LIBRARY_LINKER$/) {
        kind = "archive"
      } else {
        kind = "other (generators, data)"
      }
      kindTotal[kind] += ms; kindCount[kind]++
      total += ms; count++
      if (folder != "") { folderTotal[folder] += ms; folderCount[folder]++ }
      if (kind == "compile" || kind == "precompiled header") slow[++ns] = sprintf("%10.1f  %s", ms / 1000, label)
    }
    printf "Slowest %d compile steps (seconds):\n", top
    cmd = "sort -rn | head -n " top
    for (i = 1; i <= ns; i++) print slow[i] | cmd
    close(cmd)
    printf "\nCompile time per folder (seconds, steps):\n"
    cmd = "sort -rn"
    for (d in folderTotal) printf "%10.1f %6d  %s\n", folderTotal[d] / 1000, folderCount[d], d | cmd
    close(cmd)
    printf "\nTotals per kind of step (seconds, steps):\n"
    for (k in kindTotal) printf "%10.1f %6d  %s\n", kindTotal[k] / 1000, kindCount[k], k | cmd
    close(cmd)
    printf "%10.1f %6d  all steps (the sum of their times: near the CPU time when the machine is not overloaded)\n", total / 1000, count
    printf "%10.1f         from the first step'"'"'s start to the last one'"'"'s end\n", (end - first) / 1000
  }' "$log"
