#!/usr/bin/env bash
# The outcome of one damaged run, as scripts/damage.sh counts it.
#
#   scripts/damage-outcome.sh STATUS LOG [TIMEOUT]
#   scripts/damage-outcome.sh --field FILE CLASS PATH STATUS LOG REFERENCE-LOG RUN-DIR REFERENCE-DIR [TIMEOUT [KIND [OBJECT]]]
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
#
# With --field, the outcome of one case of scripts/damage.sh --fields: one
# field (CLASS, PATH) of FILE set to a damaging value, the run compared with
# the undamaged one (REFERENCE-LOG; the captures and the mix the runs wrote,
# in RUN-DIR and REFERENCE-DIR, by the names of the reference's). The logs'
# folders are named alike in both. KIND is the value's: hostile (out of any
# range a sane file holds; the default) or plain (0, 1 or -1, or a text
# shortened within its padding, which a sane file may hold). OBJECT is the
# field's object (its path ID), which a line may name an object table entry
# by; for a type's layout, the objects of its class, apart by blanks. The
# outcome is hang, signal or stuck as above, or
#   unchanged  status 0, and the Report lines, every capture and the mix are
#              the undamaged run's
#   changed    status 0, a hostile value, and what was played differs (which
#              is told): the damage changed the run without a word
#   played     status 0, a plain value, and what was played differs: the
#              data's own choice played as such (told, not a fault)
#   named      status 1 or 3, and a line of its own (one the undamaged run
#              has not) names the file and the field
#   unnamed    status 1 or 3 without such a line, or a status the player
#              never ends with
# hang, signal, stuck, changed and unnamed are faults.
set -euo pipefail

exception_limit=5
# The unhandled script exceptions the log shows: the first line of each
# report ("NullReferenceException: ...", "System.IO.IOException").
exceptions_in() { grep -cE '^([A-Za-z_][A-Za-z0-9_]*\.)*[A-Za-z_][A-Za-z0-9_]*Exception(: |$)' "$1" || true; }

# The words that name a field in a line: the parts of its path but for the
# layout's own (Array, data, the pair and reference parts), with the keys
# of a save's entries, and the words the save's lines use for its sections.
field_words() {
  local class="$1" path="$2" object="${3:-}" part key
  local -a words=()
  IFS='.' read -ra parts <<<"$path"
  for part in "${parts[@]}"; do
    while [[ "$part" =~ \[([^]]*)\] ]]; do
      key="${BASH_REMATCH[1]}"
      [[ "$key" =~ ^[0-9]*$ ]] || words+=("$key")
      part="${part/"[$key]"/}"
    done
    case "$part" in
      ''|Array|data|first|second|key|name|m_FileID|m_PathID) continue ;;
    esac
    # A serialized file's fields are named as they are; the words below
    # are those of the save's and the user defaults' lines.
    # A file's word by its offset ("word@16") is named by the offset.
    if [[ "$part" =~ ^word@([0-9]+)$ ]]; then
      words+=("offset ${BASH_REMATCH[1]}")
      continue
    fi
    # A serialized file's header and metadata are named as such (the reader
    # refuses the file at the first check a wrong number fails, which may
    # lie past it: "its header or metadata is damaged") or by the parts the
    # reader's lines give ("the object table gives a count", "its byte order
    # mark", "past its 1 external files").
    if [[ "$path" == header.* || "$path" == metadata.* ]]; then
      case "$part" in
        metadataSize) words+=("metadata size") ;;
        fileSize) words+=("file size") ;;
        dataOffset) words+=("data offset") ;;
        endianess) words+=("byte order") ;;
        targetPlatform) words+=("build target") ;;
        hasTypeTrees|typeTree|nodeCount|stringSize) words+=("type tree") ;;
        types) words+=("type table") ;;
        objects) words+=("object table") ;;
        classID) words+=(classID "class ID") ;;
        scriptReferences) words+=("script reference") ;;
        externals) words+=("external") ;;
        *) words+=("$part") ;;
      esac
      continue
    fi
    # A sound header's fields are named in words ("sample rate").
    if [[ "$class" == WAVE* ]]; then
      case "$part" in
        sampleRate) words+=("sample rate") ;;
        bitsPerSample) words+=("bits per sample") ;;
        *) words+=("$part") ;;
      esac
      continue
    fi
    if [ "$class" != SaveData ] && [ "$class" != plist ]; then
      words+=("$part")
      continue
    fi
    case "$part" in
      Ints) words+=(ints) ;;
      Floats) words+=(floats) ;;
      Strings) words+=(texts) ;;
      Stats|ByName) words+=(statistic) ;;
      HighScores|Entries) words+=("high score") ;;
      MergedDevices) words+=(device) ;;
      CreationMark|Created) words+=(creation) ;;
      "xml header") words+=("XML declaration") ;;
      *) words+=("$part") ;;
    esac
  done
  # A type's layout or an object's table entry is the class's: a line that
  # names an object of that class ("object 462 (RenderSettings)") names it.
  if [[ "$path" == metadata.* && "$class" != SerializedFile ]]; then words+=("($class)"); fi
  # The metadata is read within the header's sizes: a text of another
  # length moves what follows it, which the header's sizes then say.
  if [[ "$path" == metadata.* ]]; then words+=("header"); fi
  # An object table entry places and types one object: a line that names
  # that object ("object 7, field ...", "object 8 of the class ID -1")
  # names the entry.
  # A type's layout likewise, by any object of its class (OBJECT then lists
  # them).
  if [[ "$path" == metadata.objects\[* || "$path" == metadata.types\[* ]]; then
    for o in $object; do [[ "$o" =~ ^[0-9]+$ ]] && words+=("object $o"); done
  fi
  [ "${#words[@]}" -gt 0 ] || [ "$class" = "-" ] || words+=("$class")
  printf '%s\n' "${words[@]}"
}

if [ "${1:-}" = --field ]; then
  if [ $# -lt 9 ] || ! [[ "$5" =~ ^[0-9]+$ ]]; then
    echo "usage: damage-outcome.sh --field FILE CLASS PATH STATUS LOG REFERENCE-LOG RUN-DIR REFERENCE-DIR [TIMEOUT [KIND [OBJECT]]]" >&2
    exit 2
  fi
  file="$2" class="$3" path="$4" status="$5" log="$6" reference_log="$7" run_dir="$8" reference_dir="$9"
  limit="${10:-120}"
  kind="${11:-hostile}"
  object="${12:-}"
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
      changed=""
      if ! cmp -s <(grep '^Report: ' "$log" || true) <(grep '^Report: ' "$reference_log" || true); then
        first=$( (diff <(grep '^Report: ' "$reference_log" || true) <(grep '^Report: ' "$log" || true) || true) |
          grep -m1 '^[<>]' | cut -c1-120 | tr -d '|')
        changed="its Report lines ($first)"
      fi
      for reference in "$reference_dir"/*; do
        [ -f "$reference" ] || continue
        name=$(basename "$reference")
        if ! cmp -s "$reference" "$run_dir/$name"; then
          [ -f "$run_dir/$name" ] || name="$name (not written)"
          changed="${changed:+$changed, }$name"
        fi
      done
      if [ -z "$changed" ]; then
        echo "unchanged|status 0"
      elif [ "$kind" = plain ]; then
        echo "played|status 0, a value a sane file may hold, $changed differ from the undamaged run's"
      else
        echo "changed|status 0, no damage named, $changed differ from the undamaged run's"
      fi
    fi
  elif [ "$status" -eq 1 ] || [ "$status" -eq 3 ]; then
    # The run's own lines: those the undamaged run has not.
    own=$(grep -vxF -f "$reference_log" "$log" || true)
    base=$(basename "$file")
    names=("$base")
    # A save's copies are named as the store's file too, or as the store.
    [[ "$base" != *.previous ]] || names+=("${base%.previous}")
    [[ "$base" != *.sav && "$base" != *.sav.previous ]] || names+=("store ${base%%.sav*}")
    mapfile -t words < <(field_words "$class" "$path" "$object")
    named=""
    while IFS= read -r line; do
      of_file=0
      for n in "${names[@]}"; do [[ "$line" != *"$n"* ]] || of_file=1; done
      [ "$of_file" -eq 1 ] || continue
      if [ "${#words[@]}" -eq 0 ]; then named="$line"; break; fi
      for w in "${words[@]}"; do
        # An object is named by its whole number ("object 8", not "object 80").
        if [[ "$w" =~ ^object\ [0-9]+$ ]]; then
          if [[ "${line,,}" =~ (^|[^a-z])${w}([^0-9]|$) ]]; then named="$line"; break 2; fi
        elif [[ "${line,,}" == *"${w,,}"* ]]; then named="$line"; break 2; fi
      done
    done <<<"$own"
    if [ -n "$named" ]; then
      echo "named|status $status: $(printf '%s' "$named" | cut -c1-200 | tr -d '|')"
    else
      # (Read from a here-string: a pipe into grep -m1 could fail its writer.)
      shown=$(grep -m1 -E "damaged|corrupt|refused|invalid|unreadable|out of (its|their) range|cannot|could not|failed" \
        <<<"$own" || tail -n 1 <<<"$own")
      echo "unnamed|status $status, no line of its own names $base and ${words[*]:-the file}: $(head -n 1 <<<"$shown" | cut -c1-200 | tr -d '|')"
    fi
  else
    echo "unnamed|status $status, a status the player never ends with"
  fi
  exit 0
fi

if [ $# -lt 2 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: damage-outcome.sh STATUS LOG [TIMEOUT]" >&2
  exit 2
fi
status="$1"
log="$2"
limit="${3:-120}"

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
