#!/usr/bin/env bash
# Checks that source files include what they use: each one is compiled on its
# own (syntax only), without the batched units and the precompiled headers of
# the default build, which otherwise lend it the includes of its neighbours.
#
#   scripts/check-includes.sh [--jobs N] [--base REV | --all | FILE ...]
#
#   FILE ...     the C++ sources and headers to check
#   --base REV   the sources and headers changed since REV (the default:
#                HEAD~1, the last commit or the last merge's whole branch)
#   --all        every source and header of the engine, the game, the tools,
#                the tests and the benchmarks
#   --jobs N     compile N files at a time (default: the processors, at most 4)
#
# A header is checked through a unit that includes it and nothing else. The
# compile flags are each source's own, from an unbatched configuration in
# build-includes/ (configured once; only its generated files are built). Exits non-zero when a file
# does not compile on its own, and prints the compiler's first errors for it.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; }

jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
base="HEAD~1"
all=0
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    -h|--help) usage; exit 0 ;;
    --all) all=1; shift ;;
    --base|--jobs)
      if [ $# -lt 2 ]; then echo "check-includes: $1 needs a value" >&2; exit 2; fi
      if [ "$1" = --base ]; then base="$2"; else jobs="$2"; fi
      shift 2 ;;
    -*) echo "check-includes: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) files+=("$1"); shift ;;
  esac
done
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then echo "check-includes: --jobs needs a whole number" >&2; exit 2; fi

# The folders whose files are checked.
checked='^(animation|animator|audio|bench|core|files|game|gfx|gui|net|particles|physics|platform|render|scene|scriptapi|scripting|serialize|shell|tests|text|tools)/.*\.(cpp|h)$'
if [ ${#files[@]} -eq 0 ]; then
  if [ "$all" -eq 1 ]; then
    mapfile -t files < <(git ls-files | grep -E "$checked" || true)
  else
    if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
      echo "check-includes: no commit $base to compare with; nothing checked"
      exit 0
    fi
    mapfile -t files < <(git diff --name-only --diff-filter=AMR "$base" -- | grep -E "$checked" || true)
  fi
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "check-includes: no changed source or header to check"
  exit 0
fi

# The configuration folder; CHECK_INCLUDES_BUILD names another (with CC and
# CXX set at its first configuration for another compiler, e.g. clang, which
# also configures the fuzzers).
out="${CHECK_INCLUDES_BUILD:-build-includes}"
mkdir -p "$out"
if [ ! -f "$out/compile_commands.json" ] || [ CMakeLists.txt -nt "$out/compile_commands.json" ]; then
  cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARN_BATCH_SOURCES=OFF \
    -DQUARN_PRECOMPILED_HEADERS=OFF -DQUARN_BUILD_BENCH=ON -DQUARN_SPLIT_DEBUG_INFO=OFF >"$out/check-includes.log" 2>&1 ||
    { cat "$out/check-includes.log" >&2; exit 1; }
fi

# The generated sources and headers (parsers, message formats) that some
# files include.
mapfile -t generated < <(ninja -C "$out" -t targets all 2>/dev/null | awk -F': ' '$2 == "CUSTOM_COMMAND" {print $1}' |
  grep -E '\.(h|hpp|c|cc|cpp)$' | grep -v '^/' || true)
if [ ${#generated[@]} -gt 0 ]; then
  ninja -C "$out" "${generated[@]}" >"$out/check-includes.log" 2>&1 || { cat "$out/check-includes.log" >&2; exit 1; }
fi

# One line per file: the command that compiles it on its own (syntax only).
commands="$(mktemp)"
trap 'rm -f "$commands"' EXIT
python3 - "$out/compile_commands.json" "$(pwd -P)" "$out/units" "${files[@]}" >"$commands" <<'EOF'
import json, os, re, shlex, sys
database, root, units = sys.argv[1], sys.argv[2], sys.argv[3]
entries = {}
for entry in json.load(open(database)):
    path = os.path.relpath(entry["file"], root)
    if path.startswith(".."):
        continue
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    entries[path] = (entry["directory"], words)
def flags_for(path):
    # A source's own flags; a header's are those of a source in its folder
    # or below it, or else in the nearest folder above that has one.
    if path in entries:
        return entries[path]
    folder = os.path.dirname(path)
    while folder:
        near = sorted(p for p in entries if p.startswith(folder + "/"))
        if near:
            return entries[min(near, key=lambda p: p.count("/"))]
        folder = os.path.dirname(folder)
    return None
os.makedirs(units, exist_ok=True)
for path in sys.argv[4:]:
    if not os.path.isfile(path):
        continue
    # A source that this configuration does not build (the fuzzers, clang's
    # only) is left to the build that does.
    if not path.endswith(".h") and path not in entries:
        print(f"{path}\techo 'check-includes: {path} is not built here; not checked'")
        continue
    found = flags_for(path)
    if found is None:
        print(f"{path}\techo 'no compile flags found for {path}' >&2; false")
        continue
    directory, words = found
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-MD", "-MMD") or word.startswith("-gsplit-dwarf") or word.endswith((".cpp", ".cxx", ".cc")):
            continue
        if word == "-include" or re.search(r"cmake_pch", word):
            continue
        kept.append(word)
    # Launchers (ccache, cmake -E env ...) go: the compiler is the first word
    # that is not one of them.
    while kept and (os.path.basename(kept[0]) in ("ccache", "cmake", "env", "-E") or "=" in kept[0]):
        kept.pop(0)
    if path.endswith(".h"):
        unit = os.path.join(units, re.sub(r"[^A-Za-z0-9_]", "_", path) + ".cpp")
        with open(unit, "w") as f:
            f.write(f'#include "{path}"\n')
        target = os.path.abspath(unit)
    else:
        target = os.path.join(root, path)
    command = " ".join(shlex.quote(w) for w in kept + ["-fsyntax-only", "-w", target])
    print(f"{path}\tcd {shlex.quote(directory)} && {command}")
EOF

check_one() {
  local path="${1%%$'\t'*}" command="${1#*$'\t'}"
  local log
  if log=$(bash -c "$command" 2>&1); then
    return 0
  fi
  printf 'check-includes: %s does not compile on its own:\n%s\n' "$path" "$(printf '%s\n' "$log" | grep -m 5 -E 'error' || printf '%s\n' "$log" | head -5)"
  return 1
}
export -f check_one
total=$(wc -l <"$commands")
if tr '\n' '\0' <"$commands" | xargs -0 -P "$jobs" -I{} bash -c 'check_one "$1"' _ {}; then
  echo "check-includes: $total files include what they use"
else
  echo "check-includes: some of $total files do not include what they use (see above)" >&2
  exit 1
fi
