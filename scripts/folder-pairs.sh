#!/usr/bin/env bash
# Lists the pairs of top-level folders that include each other both ways
# (a file of each folder includes a header of the other), then their count.
#
#   scripts/folder-pairs.sh [--count]
#
#   --count   prints the count alone
#
# Includes are read as the tree writes them, from the repository root
# ("scene/Transform.h"); the build trees (build*/) are left out.
set -euo pipefail
cd "$(dirname "$0")/.."

count_only=0
case "${1:-}" in
  --count) count_only=1 ;;
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "folder-pairs: unknown option $1 (see --help)" >&2; exit 2 ;;
esac

folders=()
for dir in */; do
  dir=${dir%/}
  case "$dir" in build*) continue ;; esac
  folders+=("$dir")
done

# "from to" for every include of one top-level folder by a file of another.
pairs=$(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) -print0 |
  xargs -0 grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' |
  sed -E 's|^([^/]+)/[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"/]+)/.*$|\1 \2|' |
  awk -v tops="${folders[*]}" '
    BEGIN { n = split(tops, list, " "); for (i = 1; i <= n; ++i) top[list[i]] = 1 }
    ($2 in top) && $1 != $2 { edge[$1 " " $2] = 1 }
    END {
      for (e in edge) {
        split(e, ab, " ")
        if (ab[1] < ab[2] && ((ab[2] " " ab[1]) in edge)) print ab[1], ab[2]
      }
    }' | sort)
count=0
[ -z "$pairs" ] || count=$(printf '%s\n' "$pairs" | wc -l)

if [ "$count_only" = 1 ]; then
  echo "$count"
else
  [ -z "$pairs" ] || printf '%s\n' "$pairs"
  echo "$count two-way folder pairs"
fi
