#!/usr/bin/env python3
"""The crawl (scripts/crawl.py) checks what each press did against what its
button says, on small run logs written here; and its seed orders its presses
and draws their moments."""
import os
import shutil
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
import crawl  # noqa: E402

DIALOG = ("Results Dialog", 21, 217, 334, 277)
SIGN_IN = ("Service Sign In", 41, 364, 133, 47)
ABOUT = ("Service Dialog Button", 41, 283, 133, 47)
TOGGLE = ("Service Toggle(Clone)", 48, 14, 39, 39)
SOUND = ("Sound Toggle(Clone)", 134, 14, 39, 39)
CLOSE = ("Cloud Notice Close", 100, 400, 175, 40)
SERVICE = [TOGGLE, SOUND, ABOUT, SIGN_IN]


def listing(buttons, at):
    return "Report: buttons %s at %.2f s" % (", ".join('"%s" %d %d %d %d' % b for b in buttons), at)


def kept(at, name="Ada", sound=0, accepted=None, coins=62):
    return ('Report: kept coins=%d%s text."player_name"="%s" pref."sound_off"=%d at %.2f s' %
            (coins, ' int."GameServiceDialogAccepted"=%d' % accepted if accepted is not None else "", name, sound, at))


class CrawlPress(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="crawl-press.")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def faults(self, lines, press):
        path = os.path.join(self.folder, "run.log")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return crawl.press_faults(path, press)

    def test_each_press_does_what_its_button_says(self):
        about = SERVICE + [DIALOG]
        before = [kept(5.0), listing(about, 7.3)]
        cases = [
            ("a tap on About's card over Sign in closes it", ("once", SIGN_IN, 8.5, about),
             before + [kept(8.6, accepted=1), listing(SERVICE, 9.0)], []),
            ("a tap on the card that reaches Sign in beneath", ("once", SIGN_IN, 8.5, about),
             before + [kept(8.6, name="Simulated Player"), listing(about, 9.0)],
             ['a tap on the card of Results Dialog over "Service Sign In" left the dialog up',
              'a tap on the card of Results Dialog over "Service Sign In" changed text player_name']),
            ("a tap on the card that moves the coins beneath", ("once", SIGN_IN, 8.5, about),
             before + [kept(8.6, accepted=1, coins=40), listing(SERVICE, 9.0)],
             ['a tap on the card of Results Dialog over "Service Sign In" changed coins']),
            ("a second finger on Sign in under the card the first one's tap closes", ("beneath", DIALOG, 8.5, about, SIGN_IN),
             before + [kept(8.6, accepted=1), listing(SERVICE, 9.0)], []),
            ("a second finger that reaches Sign in under the card", ("beneath", DIALOG, 8.5, about, SIGN_IN),
             before + [kept(8.6, accepted=1), kept(10.6, accepted=1, name="Simulated Player"), listing(SERVICE, 9.0)],
             ['a tap on the card of Results Dialog over "Service Sign In" changed text player_name']),
            ("a toggle that opens its screen", ("once", TOGGLE, 5.5, [TOGGLE, SOUND]),
             before[:1] + [listing(SERVICE, 6.0)], []),
            ("a toggle that flips its setting", ("once", SOUND, 5.5, [TOGGLE, SOUND]),
             before[:1] + [kept(5.6, sound=1), listing([TOGGLE, SOUND], 6.0)], []),
            ("a toggle that does nothing", ("once", SOUND, 5.5, [TOGGLE, SOUND]),
             before[:1] + [listing([TOGGLE, SOUND], 6.0)],
             ['"Sound Toggle(Clone)" pressed once changed neither the screen nor a setting']),
            ("a close that closes", ("once", CLOSE, 5.5, [TOGGLE, CLOSE]), before[:1] + [listing([TOGGLE], 6.0)], []),
            ("a close that stays", ("once", CLOSE, 5.5, [TOGGLE, CLOSE]), before[:1] + [listing([TOGGLE, CLOSE], 6.0)],
             ['"Cloud Notice Close" pressed once is still on the next screen']),
            # A second quick tap may meet the screen coming in: no effect is
            # asked of it.
            ("a toggle tapped twice", ("twice", SOUND, 5.5, [TOGGLE, SOUND]), before[:1] + [listing([TOGGLE, SOUND], 6.0)],
             []),
        ]
        for name, press, lines, want in cases:
            with self.subTest(name):
                self.assertEqual(self.faults(lines, press), want)


class CrawlSeed(unittest.TestCase):
    """A crawl whose sessions are not played: each press answers the same
    screen, so the presses and their moments are what the seed makes."""

    class Dry(crawl.Crawl):
        def session(self, home_kind, entries, end, steps, press=None):
            self.sessions.append(" / ".join(steps))
            return ([(3.0, SERVICE)] if not steps else []), []

    def presses(self, seed):
        options = {"--player": "-", "--data": "-", "--played-home": "-", "--out": "-", "--runs": "60"}
        if seed is not None:
            options["--first-seed"] = str(seed)
        dry = self.Dry(options)
        dry.sessions = []
        dry.crawl()
        return dry.sessions

    def test_a_hold_and_a_finger_beneath_go_to_the_screens_next_button(self):
        about = SERVICE + [DIALOG]
        hold = crawl.tap("hold", ABOUT, 7.5, SIGN_IN)
        self.assertEqual(hold, [(7.25, "begin 1 107.5 387.5"), (7.5, "begin 0 107.5 306.5"), (7.58, "end 0"),
                                (9.0, "end 1")], "a hold from before the press to well after it")
        beneath = crawl.tap("beneath", DIALOG, 9.0, SIGN_IN)
        self.assertEqual([e[1] for e in beneath], ["begin 0 188.0 355.5", "begin 1 107.5 387.5", "end 0", "end 1"])
        sessions = self.presses(1)
        self.assertTrue(any(s.startswith("hold ") for s in sessions) and any(s.startswith("beneath ") for s in sessions))
        del about

    def test_a_seed_orders_the_presses_and_draws_their_moments(self):
        one, again, two = self.presses(1), self.presses(1), self.presses(2)
        self.assertEqual(one, again)
        self.assertEqual(self.presses(None), one, "the seed is 1 by default")
        self.assertNotEqual(one, two)
        self.assertEqual(sorted(s.split(" at ")[0] for s in one), sorted(s.split(" at ")[0] for s in two),
                         "the same presses")


if __name__ == "__main__":
    unittest.main()
