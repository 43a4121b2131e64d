#!/usr/bin/env python3
"""The campaign's check (scripts/campaign.py check) names each fault planted in
a session's logs and saves: the fixtures are written here, a quit session's
log, its script, the save and user defaults its data home holds after the
relaunch and the relaunch's log, from one whole session that kept all, with
one fault planted at a time."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import campaign  # noqa: E402

SAVE_NAME = "D6212E46-2DED-484D-AF26-86C2FB46B476"


def text(value):
    data = value.encode("utf-8")
    out, length = bytearray(), len(data)
    while True:
        b = length & 0x7F
        length >>= 7
        out.append(b | (0x80 if length else 0))
        if not length:
            return bytes(out) + data


def save_bytes(coins, ints, floats, strings, rows):
    """A save file as the game writes it: the store's name, then the body,
    scrambled with the name."""
    body = bytearray(SAVE_NAME.encode("utf-8"))
    body += struct.pack("<i", coins)
    body += struct.pack("<i", len(ints))
    for key, value in ints.items():
        body += text(key) + struct.pack("<i", value)
    body += struct.pack("<i", len(floats))
    for key, value in floats.items():
        body += text(key) + struct.pack("<f", value)
    body += struct.pack("<i", len(strings))
    for key, value in strings.items():
        body += text(key) + text(value) + struct.pack("<q", 0)
    body += struct.pack("<i", 0)  # statistics
    body += struct.pack("<i", 1) + text("high_scores") + struct.pack("<i", len(rows))
    for name, score in rows:
        body += text(name) + struct.pack("<f", score) + struct.pack("<i", 1) + struct.pack("<B", 0)
    body += struct.pack("<i", 0) + struct.pack("<i", 0) + struct.pack("<q", 0)
    return bytes(campaign.scramble(SAVE_NAME, body))


def state(coins=62, stock=5, ride="456.940063", name="Ada", sound=0, kind="kept", at="150.00"):
    return ('Report: %s coins=%d int."Boost Stock"=%d int."Glider"=1 int."PlayerRank"=2 float."Goal Ride"=%s '
            'float."best_distance"=278 text."last_popup"="0001" scores."high_scores"=["%s" 890] '
            'pref."last_player_name"="%s" pref."sound_off"=%d at %s s' % (kind, coins, stock, ride, name, name, sound, at))


BEFORE = state(coins=0, stock=0, ride="0", name="", kind="loaded", at="2.05").replace(' int."Glider"=1', "")
# The quit session of a fresh home: it rode, typed "Ada", bought the Glider
# and the gift's boosts, and quit at the title.
RUN = [
    BEFORE,
    "Report: state Playing at 12.00 s",
    state(coins=0, stock=0, ride="100", name="", at="20.00").replace(' int."Glider"=1', ""),
    "Report: run over: distance 278.0, score 890, coins 62, stored best distance 278.0",
    state(coins=62, stock=0, name="", at="48.00").replace(' int."Glider"=1', ""),
    'Report: name entry "", score 890, keyboard open at 90.75 s',
    state(coins=62, stock=0, at="120.00").replace(' int."Glider"=1', ""),
    "Report: name entry saved at 135.27 s",
    "Report: high scores [Ada 890 new] at 135.28 s",
    state(coins=62, stock=0, at="136.00"),
    state(coins=62, stock=5, at="152.00"),
]
RELAUNCH = [state(kind="loaded", at="2.05"), "Report: state Title at 3.00 s"]
NULL_REFERENCE = [
    "NullReferenceException: Object reference not set to an instance of an object.",
    "  at GameServicePanel.ShowName()",
    "  at GameController.Update()",
    "",
    "Unhandled Exception: System.NullReferenceException: Object reference not set to an instance of an object.",
    "  at GameServicePanel.ShowName()",
    "  at GameController.Update()",
]


def plist(last_name, sound):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
            "\t<key>last_player_name</key>\n\t<string>%s</string>\n"
            "\t<key>sound_off</key>\n\t<integer>%d</integer>\n</dict>\n</plist>\n" % (last_name, sound))


def campaign_faults(folder, run):
    """The screen faults the check finds in a run log of the lines."""
    path = os.path.join(folder, "screens.log")
    with open(path, "w") as f:
        f.write("\n".join(run) + "\n")
    return campaign.screen_faults(campaign.read_events(path))


class CampaignCheck(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="campaign-check.")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def check(self, run=RUN, relaunch=RELAUNCH, save=None, defaults=None, extra_run=()):
        """The fault lines of the check on the fixtures, as the command prints them."""
        home = os.path.join(self.folder, "home")
        os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
        os.makedirs(os.path.join(home, "Library", "Preferences"), exist_ok=True)
        files = {
            "run.log": "\n".join(list(run) + list(extra_run)) + "\n",
            "relaunch.log": "\n".join(relaunch) + "\n",
            "script.txt": "2.5 begin 0 187.5 333.5\n2.6 end 0\n152.5 wait\n",
        }
        for name, body in files.items():
            with open(os.path.join(self.folder, name), "w") as f:
                f.write(body)
        after = os.path.join(home, "Documents", SAVE_NAME + ".sav")
        with open(after, "wb") as f:
            f.write(save or save_bytes(62, {"Boost Stock": 5, "Glider": 1, "PlayerRank": 2},
                                       {"Goal Ride": 456.94, "best_distance": 278.0}, {"last_popup": "0001"},
                                       [("Ada", 890.0)]))
        with open(os.path.join(home, "Library", "Preferences", "com.quarn.player.plist"), "w") as f:
            f.write(defaults or plist("Ada", 0))
        result = subprocess.run([sys.executable, os.path.join(ROOT, "scripts", "campaign.py"), "check",
                                 os.path.join(self.folder, "run.log"), os.path.join(self.folder, "script.txt"), "-",
                                 after, os.path.join(self.folder, "relaunch.log")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        return result.stdout.splitlines()

    def test_a_session_that_kept_all_has_no_fault(self):
        self.assertEqual(self.check(), [])

    def test_each_planted_fault_is_named_in_one_line(self):
        lost_name = [state(kind="loaded", at="2.05").replace('scores."high_scores"=["Ada" 890]',
                                                             'scores."high_scores"=["" 890]')]
        cases = [
            ("a lost name", dict(relaunch=lost_name),
             ["high scores high_scores is [(no name) 890] after the relaunch, the quit session kept [Ada 890]",
              "the high score [Ada 890] shown at 135.28 s is not kept: the relaunch holds [(no name) 890]"]),
            ("a lost stock", dict(relaunch=[state(stock=0, kind="loaded", at="2.05")]),
             ["Boost Stock is 0 after the relaunch, the quit session kept 5"]),
            ("a lost goal's progress", dict(relaunch=[state(ride="100", kind="loaded", at="2.05")]),
             ["Goal Ride is 100 after the relaunch, the quit session kept 456.940063"]),
            ("coins back at their value before the run", dict(relaunch=[state(coins=0, kind="loaded", at="2.05")]),
             ["coins 0 after the relaunch are back at their value before the run; the quit session kept 62"]),
            ("an exception", dict(extra_run=NULL_REFERENCE),
             ["the run's log has an exception: NullReferenceException in GameServicePanel.ShowName()"]),
            ("a setting the user defaults lost", dict(defaults=plist("Ada", 1)),
             ["setting sound_off is 1 in the user defaults, the quit session kept 0"]),
            ("a bought item missing from the relaunch", dict(relaunch=[state(kind="loaded", at="2.05").replace(
                ' int."Glider"=1', "")]),
             ["Glider is missing after the relaunch, the quit session kept 1"]),
            ("no loaded state", dict(relaunch=["Report: state Title at 3.00 s"]),
             ["the relaunch states no loaded state (no \"Report: loaded\" line)"]),
        ]
        for name, fixtures, faults in cases:
            with self.subTest(name):
                self.assertEqual(self.check(**fixtures), faults)

    def test_a_quit_may_lose_only_the_name_being_typed(self):
        # Quit with the name entry open: the rows and the last name may be
        # as they were when it opened; nothing else may differ.
        typing = RUN[:7]
        as_opened = state(kind="loaded", stock=0, name="", at="2.05").replace(' int."Glider"=1', "")
        defaults = plist("", 0)
        self.assertEqual(self.check(run=typing, relaunch=[as_opened], defaults=defaults), [])
        self.assertEqual(self.check(run=typing, relaunch=[as_opened.replace('"Boost Stock"=0', '"Boost Stock"=-1')],
                                    defaults=defaults),
                         ["Boost Stock is -1 after the relaunch, the quit session kept 0"])
        # Once Save was tapped, the typed name is what was shown as done.
        saved = RUN[:8]
        self.assertEqual(self.check(run=saved, relaunch=[as_opened], defaults=defaults),
                         ["high scores high_scores is [(no name) 890] after the relaunch, the quit session kept [Ada 890]",
                          "setting last_player_name is \"\" after the relaunch, the quit session kept \"Ada\"",
                          "setting last_player_name is \"\" in the user defaults, the quit session kept \"Ada\""])

    def test_what_the_screens_showed_is_what_the_store_kept(self):
        # Captured frames (their texts as the layout report gives them) among
        # the run's state lines: a rank-up's reward and its counter, then the
        # shop's balance and a pack bought in it.
        def frame(n, **texts):
            lines = ["Layout: screen 750 1334"]
            for obj, shown in texts.items():
                lines.append('Layout: text "%s" "%s" at 1.0 1.0 size 9.0 9.0 magnified 1.00 camera "Interface Camera" '
                             'ink 255 255 255' % (obj.replace("_", " "), shown))
            return lines + ["Captured frame %d to /tmp/frame-%d.png" % (n, n)]

        def kept(coins, stock=0, glider=False, at="40.00"):
            return state(coins=coins, stock=stock, at=at).replace(
                ' int."Glider"=1', ' int."Glider"=1' if glider else "")

        def session(reward_added=1, counter=None, pack_stock=5, glider=True, counters=None):
            run = RUN[:5] + frame(2400, Line_Text="New rank") + frame(2460, Line_Text="250 coins")
            run += [kept(62 + 250 * k) for k in range(1, reward_added + 1)]
            shown = counter if counter is not None else 62 + 250 * reward_added
            for n, value in zip((2520, 2580), counters or (shown, shown)):
                run += frame(n, Line_Text="250 coins", Line_Counter_Text=value)
            run += frame(2640, Title_Caption="Ski")
            coins = 62 + 250 * reward_added
            # The store's write comes just before the purchase's line.
            run += ['Report: shop category 1 (Worlds) shows "5 Boosts" at 137.62 s',
                    kept(coins - 100, stock=pack_stock, at="138.52"),
                    'Report: shop unlocks "5 Boosts" for 100 coins at 138.52 s']
            run += frame(8400, Shop_Coins=coins - 100, Stock_Count=pack_stock)
            run += frame(8460, Shop_Coins=coins - 100, Stock_Count=pack_stock)
            # Or in a frame after it.
            run += ['Report: shop unlocks "Glider" for 200 coins at 141.02 s',
                    kept(coins - 300, stock=pack_stock, glider=glider, at="141.04")]
            return run

        cases = [
            ("all shown was kept", session(), []),
            ("a reward shown and never added", session(reward_added=0, counter=312),
             ["Line Counter Text showed 312 coins at frame 2580; the store kept 62 then",
              "the reward of 250 coins shown at frame 2460 was not added: the store kept 62"]),
            ("a reward added twice", session(reward_added=2, counter=562),
             ["the reward of 250 coins shown at frame 2460 was added twice: the store kept 562 after 62"]),
            ("a pack that spends and adds no stock", session(pack_stock=0),
             ['the pack "5 Boosts" bought at 138.52 s: Boost Stock 0 after it, 0 before']),
            ("an item bought and not held", session(glider=False),
             ['"Glider" bought at 141.02 s is not held by the store after it']),
        ]
        for name, run, want in cases:
            with self.subTest(name):
                self.assertEqual(campaign_faults(self.folder, run), want)
        # A counter on its way to its value (shown by one capture) is at no
        # rest: no fault.
        self.assertEqual(campaign_faults(self.folder, session(counters=(200, 312))), [])

    def test_a_quit_before_the_store_loads_keeps_nothing_to_check(self):
        booting = ['Report: scene "Boot" started', 'Report: paused after 89 updates in scene "Boot"']
        self.assertEqual(self.check(run=booting), [])
        # Past the boot scene, a run that states no kept state is a fault.
        self.assertEqual(self.check(run=booting + ["Report: state Title at 3.00 s"]),
                         ['the run states no kept state (no "Report: loaded" or "Report: kept" line)'])

    def test_the_captures_stop_before_the_run_does(self):
        path = os.path.join(self.folder, "script.txt")
        for quit, frames, last in (("close", 0, 20.0), ("term", 1500, 30.0), ("frames", 400, 30.0)):
            with open(path, "w") as f:
                f.write("# random-play seed 1\n2.0 begin 0 1 1\n%.3f end 0\n" % (last - 1))
                if quit == "close":
                    f.write("%.3f wait\n" % last)
                f.write("# quit %s %d\n" % (quit, frames))
            got = campaign.capture_frames(path)
            end = frames if quit != "close" else int(last * 60)
            with self.subTest(quit):
                self.assertTrue(got and got[0] == campaign.CAPTURE_FROM and got[-1] < end, got)

    def test_texts_of_the_state_line_read_back_whole(self):
        fields = campaign.parse_state('coins=3 text."a\\x22b"="x\\x5cy \\x22z\\x22" scores."t"=["A, B" 5,"" 1.5]')
        self.assertEqual(fields["coins"], "3")
        self.assertEqual(campaign.unquote(fields['text.a"b']), 'x\\y "z"')
        self.assertEqual(campaign.rows_of(fields["scores.t"]), [("A, B", 5.0), ("", 1.5)])


if __name__ == "__main__":
    unittest.main()
