#!/usr/bin/env python3
"""The check of a power-loss case of scripts/io-faults.sh:

    power-loss.py RUN_LOG RELAUNCH_LOG [REFERENCE_LOG]

prints one line per fault, nothing when the relaunch holds what lasted.

The session's log holds its state lines ("Report: loaded" as it found the
store, "Report: kept" at each change, scripts/campaign.py reads them) among
the file layer's lines of each sync that completed ("File synced: folder
PATH"). What a state line states was in memory then; the copy of it that
lasts a power loss is the one whose folder was synced after it. So the
relaunch's loaded state must hold, for the save's fields, at least the last
state line before the last completed sync of the save's folder (Documents)
and, for the settings (pref.*), at least the last one before the last
completed sync of the user defaults' folder (Library/Preferences): each
field as that line or a later one states it (the session may have saved
more before the power went), and a number with a fraction (told at most
once a second) no lower than that line's. A write that made its state last
just before the loss may come before the frame that states it: the states
the undisturbed session (REFERENCE_LOG, the same session, which states the
same lines up to the loss) stated after the lost session's last line count
as later ones too. A session lost before it read the store stated nothing,
and holds the relaunch to nothing."""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import campaign  # noqa: E402

SYNCED = re.compile(r"^File synced: folder (.*)$")
# The folders whose syncs make each kind of field last.
GROUPS = (("the save", "Documents", lambda field: not field.startswith("pref.")),
          ("the user defaults", "Library/Preferences", lambda field: field.startswith("pref.")))


def states_and_syncs(path):
    """The session's state lines [(position, fields)], its first loaded
    line first, and the positions of its completed folder syncs by folder."""
    states, syncs = [], {}
    for position, line in enumerate(open(path, encoding="utf-8", errors="replace")):
        line = line.rstrip("\n")
        m = SYNCED.match(line)
        if m:
            syncs.setdefault(m.group(1), []).append(position)
            continue
        if not line.startswith("Report: "):
            continue
        m = campaign.STATE.match(line[8:])
        if m and (m.group(1) == "kept" or not states):
            states.append((position, campaign.parse_state(m.group(2))))
    return states, syncs


def loaded_state(path):
    for line in open(path, encoding="utf-8", errors="replace"):
        if line.startswith("Report: "):
            m = campaign.STATE.match(line[8:].rstrip("\n"))
            if m and m.group(1) == "loaded":
                return campaign.parse_state(m.group(2))
    return None


def number(value):
    try:
        return float(value)
    except (TypeError, ValueError):
        return None


def check(run_log, relaunch_log, reference_log=None):
    faults = []
    states, syncs = states_and_syncs(run_log)
    loaded = loaded_state(relaunch_log)
    following = states_and_syncs(reference_log)[0][len(states):] if reference_log else []
    if not states:
        return []  # lost before the store was read: nothing was stated
    if loaded is None:
        return ["the relaunch states no loaded state (no \"Report: loaded\" line)"]
    for what, folder, belongs in GROUPS:
        last_sync = max((p for f, positions in syncs.items() if f.endswith("/" + folder) for p in positions),
                        default=-1)
        # The last state line before that sync (the loaded one when none).
        required = 0
        for i, (position, _) in enumerate(states):
            if position < last_sync:
                required = i
        later = [fields for _, fields in states[required:] + following]
        for field in sorted(set(loaded) | {f for fields in later for f in fields}):
            if not belongs(field):
                continue
            have = loaded.get(field)
            values = [fields.get(field) for fields in later]
            if any(have == v or (have is not None and v is not None and campaign.same_number(have, v)) for v in values):
                continue
            low = [number(v) for v in values]
            if field.startswith("float.") and number(have) is not None and None not in low and \
                    number(have) >= min(low) - 1e-4 * max(1.0, abs(min(low))):
                continue
            faults.append("%s is %s after the power loss; %s stated %s before the last sync of its folder%s" %
                          (campaign.field_name(field), campaign.shown_value(field, have), what,
                           campaign.shown_value(field, values[0]),
                           "" if last_sync >= 0 else " (none completed)"))
    return faults


def main(argv):
    if len(argv) not in (3, 4) or argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0 if len(argv) == 2 else 2
    for fault in check(*argv[1:]):
        print(fault)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
