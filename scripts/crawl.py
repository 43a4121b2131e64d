#!/usr/bin/env python3
"""Presses every button of every screen the game reaches (scripts/random-play.sh --crawl).

  crawl.py --player PROGRAM --data DIR --played-home DIR --out DIR
           [--jobs N] [--timeout SECONDS] [--runs N] [--depth N] [--first-seed N]

The player lists the live screen's buttons (QUARN_REPORT_BUTTONS=1: "Report:
buttons "NAME" X Y W H, ... at T s" once a screen is at rest, in screen
points). A screen is the set of its buttons' names. From the title of a
fresh and of a played home, each screen found is crawled: each of its
buttons is tapped once, twice quickly and with a second finger (a first
finger holds it while a second taps it), each in a session of its own that
plays the taps that led to the screen, the new tap, waits a few seconds
and ends by its script's close; then the player is launched again on the
home and the session is checked as a random-play run is (campaign.py
check, the status of both launches: 0 only). The screens a single tap
leads to are crawled in turn, and so are those that come by themselves
while a screen is left alone (the run's end, the results, a popup's
button). After a press the session checks what it did: a tap on an open
dialog's card, over whatever lies beneath it, closes the dialog (as the
card says) and presses nothing beneath; a toggle pressed once toggles (its
screen comes or goes, or its setting flips); a close pressed once closes (it
is gone from the next screen). A seed (--first-seed, 1 by default) orders
the presses and draws their moments. A session that fails keeps its
script, logs and saves in OUT/case-N/; the closing lines count the screens
and buttons reached and list each fault with its home, its taps and the
button.
"""
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import campaign  # noqa: E402

BUTTONS = re.compile(r'^Report: buttons (.*) at ([0-9.]+) s$')
BUTTON = re.compile(r'"([^"]*)" (-?\d+) (-?\d+) (\d+) (\d+)')
# Each button is pressed once, twice quickly, with a second finger landing
# beside the first, with another finger held on the screen's next button
# from before the press to well after it (across a card the press opens), and
# with a second finger landing on the screen's next button while the press
# holds (on a button beneath the card the press opens or taps).
MODES = ("once", "twice", "second", "hold", "beneath")
# After the last tap a session goes on this long before its close; a screen
# left alone, this long.
SETTLE, LEFT_ALONE = 10.0, 60.0


def listings(log, after):
    """[(time, [(name, x, y, w, h)])] of the button lines after the moment."""
    out = []
    with open(log, encoding="utf-8", errors="replace") as f:
        lines = f.readlines()
    for line in lines:
        m = BUTTONS.match(line.rstrip("\n"))
        if m and float(m.group(2)) > after:
            buttons = [(campaign.unquote('"%s"' % b.group(1)), int(b.group(2)), int(b.group(3)), int(b.group(4)),
                        int(b.group(5))) for b in BUTTON.finditer(m.group(1))]
            out.append((float(m.group(2)), buttons))
    return out


def inside(point, button):
    _, x, y, w, h = button
    return x <= point[0] <= x + w and y <= point[1] <= y + h


def centre(button):
    _, x, y, w, h = button
    return x + w / 2.0, y + h / 2.0


def press_faults(run_log, press):
    """What a press did, against what its button says. press: (mode, the
    button, the moment, the buttons of the screen it was pressed on[, the
    button a hold or a second finger beneath goes to])."""
    mode, button, t, screen = press[:4]
    # A second finger beneath lands on this button of the screen.
    other = press[4] if len(press) > 4 and mode == "beneath" else None
    name = button[0]
    after = listings(run_log, t)
    nxt = after[0][1] if after else None
    states = campaign.read_states(campaign.read_report(run_log))
    before = [f for when, _, f in states if when <= t]
    later = [f for when, _, f in states if when > t]
    kept_before = before[-1] if before else {}
    kept_after = later[-1] if later else kept_before
    faults = []
    # An open dialog's card takes every tap on it: the dialog closes, and
    # no button beneath it is pressed (nothing of the kept state but what
    # the dialog's closing sets differs from a tap on the dialog itself).
    # A finger beneath is checked as a tap on the card over its button.
    touched = [button] + ([other] if other else [])
    covered = [(b, pressed[0]) for pressed in touched for b in screen
               if "Dialog" in b[0] and b[0] != pressed[0] and inside(centre(pressed), b)]
    dialogs = [b for b, _ in covered]
    for dialog, name in covered[:1]:
        if nxt is not None and any(b[0] == dialog[0] for b in nxt):
            faults.append('a tap on the card of %s over "%s" left the dialog up' % (dialog[0], name))
        for field in sorted(set(kept_before) | set(kept_after)):
            if kept_before.get(field) != kept_after.get(field) and field not in DIALOG_FIELDS:
                faults.append('a tap on the card of %s over "%s" changed %s' % (dialog[0], name, campaign.field_name(field)))
    if mode != "once" or dialogs:
        return faults
    # A toggle toggles: its screen comes or goes, or its setting flips.
    if "Toggle" in name and nxt is not None and signature(nxt) == signature(screen) and \
            all(kept_before.get(f) == kept_after.get(f) for f in kept_after if f.startswith("pref.")):
        faults.append('"%s" pressed once changed neither the screen nor a setting' % name)
    # A close closes.
    if re.search(r"\b(Close|Exit)\b", name) and nxt is not None and any(b[0] == name for b in nxt):
        faults.append('"%s" pressed once is still on the next screen' % name)
    return faults


# What a dialog's closing sets of the kept state: About's accepted mark, a
# popup's own mark.
DIALOG_FIELDS = ("text.last_popup", "int.GameServiceDialogAccepted")


def signature(buttons):
    return tuple(sorted(name for name, *_ in buttons))


def tap(mode, button, t, other=None):
    """The script lines of one press of the button at the moment; other is
    the button a hold or a second finger beneath goes to."""
    _, x, y, w, h = button
    cx, cy = x + w / 2.0, y + h / 2.0
    if mode in ("hold", "beneath"):
        ox, oy = centre(other or button)
        if mode == "hold":
            return [(t - 0.25, "begin 1 %.1f %.1f" % (ox, oy)), (t, "begin 0 %.1f %.1f" % (cx, cy)),
                    (t + 0.08, "end 0"), (t + 1.5, "end 1")]
        return [(t, "begin 0 %.1f %.1f" % (cx, cy)), (t + 0.05, "begin 1 %.1f %.1f" % (ox, oy)),
                (t + 0.1, "end 0"), (t + 0.2, "end 1")]
    if mode == "once":
        return [(t, "begin 0 %.1f %.1f" % (cx, cy)), (t + 0.08, "end 0")]
    if mode == "twice":
        return [(t, "begin 0 %.1f %.1f" % (cx, cy)), (t + 0.06, "end 0"),
                (t + 0.14, "begin 0 %.1f %.1f" % (cx, cy)), (t + 0.2, "end 0")]
    return [(t, "begin 0 %.1f %.1f" % (cx, cy)), (t + 0.03, "begin 1 %.1f %.1f" % (cx + 3, cy + 3)),
            (t + 0.1, "end 1"), (t + 0.12, "end 0")]


class Crawl:
    def __init__(self, options):
        self.player = options["--player"]
        self.data = options["--data"]
        self.played = options["--played-home"]
        self.out = options["--out"]
        self.jobs = int(options.get("--jobs", 1))
        self.timeout = int(options.get("--timeout", 300))
        self.runs = int(options.get("--runs", 1500))
        self.depth = int(options.get("--depth", 14))
        # The seed orders the presses of each round and draws their moments.
        self.rng = random.Random(int(options.get("--first-seed", 1)))
        self.started = 0
        self.cases = 0
        self.lock = threading.Lock()
        self.faults = []  # (home, steps, faults, case folder)
        self.pressed = set()  # (home, screen, button, mode)
        self.screens = {}  # (home, screen) -> the steps that reached it

    def session(self, home_kind, entries, end, steps, press=None):
        """Plays the entries to the end, launches again and checks; returns
        (the button listings of the run, its faults)."""
        work = tempfile.mkdtemp(prefix="quarn-crawl.")
        try:
            home = os.path.join(work, "home")
            before = "-"
            if home_kind == "played":
                shutil.copytree(self.played, home, symlinks=True)
                lock = os.path.join(home, "Library", ".data-home-lock")
                if os.path.exists(lock):
                    os.remove(lock)
                saves = [f for f in os.listdir(os.path.join(home, "Documents")) if f.endswith(".sav")]
                if saves:
                    os.makedirs(os.path.join(work, "before"))
                    before = os.path.join(work, "before", saves[0])
                    shutil.copy(os.path.join(home, "Documents", saves[0]), before)
            script = os.path.join(work, "script.txt")
            with open(script, "w") as f:
                f.write("# crawl: %s home, %s\n" % (home_kind, " / ".join(steps) or "the title"))
                for t, text in sorted(entries, key=lambda e: e[0]):
                    f.write("%.3f %s\n" % (t, text))
                f.write("%.3f wait\n" % end)
            env = dict(os.environ, QUARN_REPORT_BUTTONS="1", QUARN_FILL_CAPTURED_FRAMES_ONLY="1")
            common = [self.player, "--virtual-time", "--data", self.data, "--data-home", home, "--seed", "1"]
            faults = []
            run_log, relaunch_log = os.path.join(work, "run.log"), os.path.join(work, "relaunch.log")
            # A frame a second is captured with its texts, which the check
            # reads: what the screens showed against what the store kept.
            # The pictures are thrown away: in memory when it can be.
            memory = "/dev/shm" if os.access("/dev/shm", os.W_OK) else None
            frames = tempfile.mkdtemp(prefix="quarn-crawl-frames.", dir=memory)
            captures = []
            for frame in campaign.capture_frames(script):
                captures += ["--capture-at", "%d:%s" % (frame, os.path.join(frames, "frame-%d.png" % frame))]
            status = self.play(common + ["--input-script", script] + captures, run_log,
                               dict(env, QUARN_REPORT_TEXT_LAYOUT="1"))
            shutil.rmtree(frames, ignore_errors=True)
            if status != 0:
                faults.append("the run ended with status %d%s" % (status, " (a hang)" if status in (124, 137) else ""))
            else:
                status = self.play(common + ["--frames", "300"], relaunch_log, env)
                if status != 0:
                    faults.append("the relaunch ended with status %d" % status)
                else:
                    saves = sorted(os.path.join(home, "Documents", f) for f in os.listdir(os.path.join(home, "Documents"))
                                   if f.endswith(".sav")) if os.path.isdir(os.path.join(home, "Documents")) else []
                    faults += campaign.check(run_log, script, before, saves[0] if saves else "", relaunch_log)
                    if press is not None:
                        faults += press_faults(run_log, press)
            found = listings(run_log, -1.0) if os.path.exists(run_log) else []
            if faults:
                with self.lock:
                    self.cases += 1
                    folder = os.path.join(self.out, "case-%d" % self.cases)
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                for name in ("script.txt", "run.log", "relaunch.log", "before"):
                    path = os.path.join(work, name)
                    if os.path.isdir(path):
                        shutil.copytree(path, os.path.join(folder, name))
                    elif os.path.exists(path):
                        shutil.copy(path, folder)
                if os.path.isdir(os.path.join(home, "Documents")):
                    shutil.copytree(os.path.join(home, "Documents"), os.path.join(folder, "after"))
                with open(os.path.join(folder, "fault.txt"), "w") as f:
                    f.write("%s home: %s\n" % (home_kind, " / ".join(steps)))
                    f.write("\n".join(faults) + "\n")
                with self.lock:
                    self.faults.append((home_kind, steps, faults, folder))
            return found, faults
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def play(self, command, log, env):
        with open(log, "w") as out:
            try:
                return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT, env=env,
                                      timeout=self.timeout).returncode
            except subprocess.TimeoutExpired:
                return 124

    def crawl(self):
        pool = concurrent.futures.ThreadPoolExecutor(max_workers=self.jobs)
        # A node: a screen at rest, the taps that led to it and when it showed.
        frontier = []
        for kind in ("fresh", "played"):
            found, _ = self.session(kind, [], LEFT_ALONE, [])
            self.started += 1
            frontier += self.nodes(kind, [], [], found, -1.0)
        depth = 0
        while frontier and depth < self.depth and self.started < self.runs:
            work = []
            for kind, entries, steps, when, screen, buttons in frontier:
                # Left alone: what comes by itself.
                work.append((kind, entries, when + LEFT_ALONE, steps + ["left alone at %.2f s" % when], when, None, None))
                for button in buttons:
                    for mode in MODES:
                        key = (kind, screen, button[0], mode)
                        if key in self.pressed:
                            continue
                        self.pressed.add(key)
                        # A moment once the screen is at rest, drawn by the seed.
                        t = when + round(self.rng.uniform(0.3, 1.0), 2)
                        _, x, y, w, h = button
                        # The screen's next button, for a hold or a finger beneath.
                        other = buttons[(buttons.index(button) + 1) % len(buttons)]
                        work.append((kind, entries + tap(mode, button, t, other), t + SETTLE,
                                     steps + ["%s %s (%.1f, %.1f) at %.2f s" % (mode, button[0], x + w / 2.0,
                                                                               y + h / 2.0, t)], t,
                                     mode == "once", (mode, button, t, buttons, other)))
            self.rng.shuffle(work)
            work = work[: max(0, self.runs - self.started)]
            self.started += len(work)
            futures = [(pool.submit(self.session, kind, entries, end, steps, press), kind, entries, steps, after, follow)
                       for kind, entries, end, steps, after, follow, press in work]
            frontier = []
            for future, kind, entries, steps, after, follow in futures:
                found, _ = future.result()
                if follow is not False:
                    frontier += self.nodes(kind, entries, steps, found, after)
            depth += 1
        pool.shutdown()

    def nodes(self, kind, entries, steps, found, after):
        out = []
        for when, buttons in found:
            if when <= after or not buttons:
                continue
            screen = signature(buttons)
            if (kind, screen) in self.screens:
                continue
            self.screens[(kind, screen)] = steps
            out.append((kind, entries, steps, when, screen, buttons))
        return out

    def summary(self):
        buttons = {(kind, screen, button) for kind, screen, button, _ in self.pressed}
        names = {button for _, _, button in buttons}
        print("crawl: %d sessions; %d screens reached (%d fresh, %d played), %d buttons of them pressed (%d by name) "
              "in %d presses; %d sessions failed" %
              (self.started, len(self.screens), sum(1 for k, _ in self.screens if k == "fresh"),
               sum(1 for k, _ in self.screens if k == "played"), len(buttons), len(names), len(self.pressed),
               len(self.faults)))
        for kind, screen in sorted(self.screens):
            print("  screen (%s): %s" % (kind, ", ".join(screen)))
        kinds = {}
        for kind, steps, faults, folder in self.faults:
            for fault in faults:
                kinds.setdefault(re.sub(r"\d+(\.\d+)?", "N", fault), []).append((kind, steps, fault, folder))
        for pattern, cases in sorted(kinds.items(), key=lambda k: -len(k[1])):
            kind, steps, fault, folder = cases[0]
            print("  %d x %s\n      e.g. %s home: %s (%s)" % (len(cases), fault, kind, " / ".join(steps), folder))
        return 0 if not self.faults else 1


def main(argv):
    if len(argv) < 2 or argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
    options = dict(zip(argv[1::2], argv[2::2]))
    for needed in ("--player", "--data", "--played-home", "--out"):
        if needed not in options:
            print("crawl.py: %s is needed (see --help)" % needed, file=sys.stderr)
            return 2
    os.makedirs(options["--out"], exist_ok=True)
    crawl = Crawl(options)
    crawl.crawl()
    return crawl.summary()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
