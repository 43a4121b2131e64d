#!/usr/bin/env python3
"""The campaign scripts run on a build folder of one's own (--build DIR) and
count every case's verdict, with jobs at once: a stand-in build folder (a
CMake project whose targets build nothing, with a player that plays a small
part) stands in for a build, and a case that fails among passing ones with
four jobs at once is counted and named; the verdicts' helper gathers every
case's line whole, and counts a case that left none. The power-loss check
(scripts/power-loss.py) holds a relaunch to what the session stated before
its last completed syncs."""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
sys.path.insert(0, HERE)
import CampaignCheckTests  # noqa: E402

POWER_LOSS = os.path.join(ROOT, "scripts", "power-loss.py")

# The stand-in player: the session writes a save of 62 coins and the user
# defaults, but for the planted case, which keeps 61 and says nothing; the
# counting session tells 8 operations. Every call is noted in calls.txt.
PLAYER = textwrap.dedent('''\
    #!/usr/bin/env python3
    import os, sys, time
    sys.path.insert(0, %(here)r)
    import CampaignCheckTests as fixtures
    args = sys.argv[1:]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "calls.txt"), "a") as f:
        f.write(" ".join(args) + "\\n")
    if os.environ.get("FAKE_PLAYER_STATUS"):
        sys.exit(int(os.environ["FAKE_PLAYER_STATUS"]))
    home = args[args.index("--data-home") + 1]
    faults = os.environ.get("QUARN_FILE_FAULTS", "")
    os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
    os.makedirs(os.path.join(home, "Library", "Preferences"), exist_ok=True)
    if "--input-script" in args:
        coins = 61 if faults == os.environ.get("FAKE_PLANTED_CASE") else 62
        with open(os.path.join(home, "Documents", fixtures.SAVE_NAME + ".sav"), "wb") as f:
            f.write(fixtures.save_bytes(coins, {"Glider": 1}, {}, {}, []))
        with open(os.path.join(home, "Library", "Preferences", "com.quarn.player.plist"), "w") as f:
            f.write(fixtures.plist("Ada", 0))
        print("Report: state Title")
        print("Report: state Playing")
        if faults == "count":
            print("File operations of the data home: 8", file=sys.stderr)
        elif faults:
            print("File fault: operation %%s, write of the save: Input/output error" %% faults.split(":")[0],
                  file=sys.stderr)
        # The jobs end at once.
        time.sleep(0.3)
    sys.exit(0)
    ''')

PROJECT = textwrap.dedent('''\
    cmake_minimum_required(VERSION 3.25)
    project(standin NONE)
    foreach(target quarn-player default-data serialized-dump)
      add_custom_target(${target})
    endforeach()
    ''')


class StandInBuild(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="campaign-jobs.")
        source = os.path.join(cls.folder, "project")
        cls.build = os.path.join(cls.folder, "build")
        os.makedirs(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        subprocess.run(["cmake", "-S", source, "-B", cls.build, "-G", "Ninja"], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.makedirs(os.path.join(cls.build, "shell"))
        os.makedirs(os.path.join(cls.build, "Data"))
        with open(os.path.join(cls.build, "Data", "level0"), "wb") as f:
            f.write(bytes(range(64)))
        player = os.path.join(cls.build, "shell", "quarn-player")
        with open(player, "w") as f:
            f.write(PLAYER % {"here": HERE})
        os.chmod(player, os.stat(player).st_mode | stat.S_IXUSR)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        open(os.path.join(self.folder, "calls.txt"), "w").close()

    def run_script(self, *args, env=None):
        environment = dict(os.environ, **(env or {}))
        run = subprocess.run([os.path.join(ROOT, "scripts", args[0])] + list(args[1:]), cwd=ROOT, env=environment,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=240)
        return run.returncode, run.stdout

    def calls(self):
        with open(os.path.join(self.folder, "calls.txt")) as f:
            return f.read().splitlines()

    def test_a_failing_case_among_passing_ones_is_counted_with_four_jobs(self):
        cases = ["%d:EIO" % k for k in range(1, 13)]
        options = [a for k in cases for a in ("--case", k)]
        status, output = self.run_script("io-faults.sh", "--build", self.build, "--jobs", "4", *options,
                                         env={"FAKE_PLANTED_CASE": "7:EIO"})
        self.assertEqual(status, 1, output)
        self.assertIn("io faults: 12 chosen cases over 8 file operations of the session, 1 failed", output)
        self.assertIn("  7:EIO: operation 7, write of the save: Input/output error, status 0: status 0 but not kept: "
                      "save coins 62", output)
        with open(self.build + "-io-faults/results.txt") as f:
            lines = f.read().splitlines()
        self.assertEqual([line.split("|")[0] for line in lines], cases)
        self.assertEqual(sorted(line.split("|")[1] for line in lines), ["failed"] + ["ok"] * 11)
        # Every run was the stand-in's: two undisturbed sessions and their
        # relaunches, then a session and a relaunch for each case.
        self.assertEqual(len(self.calls()), 4 + 2 * len(cases))
        status, output = self.run_script("io-faults.sh", "--build", self.build, "--jobs", "4", *options)
        self.assertEqual(status, 0, output)
        self.assertIn("12 chosen cases over 8 file operations of the session, 0 failed", output)

    def test_every_campaign_runs_the_build_it_is_given(self):
        for script, args, said in [
            ("damage.sh", ["--runs", "2", "--jobs", "2", "level0"], "level0: 2 runs, 2 played"),
            ("random-play.sh", ["--runs", "1"], "the default session that makes the played home failed (status 7); "
                                                "see %s-random-play/played-home.log" % self.build),
            ("io-faults.sh", [], "the undisturbed session ended with status 7; see %s-io-faults/reference-1.log" %
             self.build),
        ]:
            with self.subTest(script):
                self.setUp()
                status, output = self.run_script(script, "--build", self.build, *args,
                                                 env={} if script == "damage.sh" else {"FAKE_PLAYER_STATUS": "7"})
                self.assertIn(said, output)
                self.assertEqual(status, 0 if script == "damage.sh" else 1, output)
                self.assertTrue(self.calls())
                self.assertIn("--build DIR", self.run_script(script, "--help")[1])
        status, output = self.run_script("damage.sh", "--build", self.folder)
        self.assertEqual(status, 2)
        self.assertIn("damage.sh: --build needs a configured build folder (with CMakeCache.txt)", output)


class CaseVerdicts(unittest.TestCase):
    """The verdicts' helper of scripts/player-jobs.sh: long lines, each
    written in pieces, of cases that end at once, and one that left none."""

    def test_every_line_is_whole_and_a_missing_one_is_counted(self):
        script = textwrap.dedent('''\
            source scripts/player-jobs.sh
            jobs_limit=4
            verdict() {
              [ "$1" != 13 ] || return 0
              printf '%s|' "$1"; sleep 0.05; printf '%s\\n' "$(printf 'x%.0s' $(seq 3000))"
            }
            begin_cases
            for i in $(seq 1 24); do start_case verdict "$i"; done
            end_cases "$1"
            echo "without: $cases_without_verdict ${cases_without_verdict_list[*]}"
            ''')
        with tempfile.TemporaryDirectory(prefix="case-verdicts.") as folder:
            results = os.path.join(folder, "results.txt")
            run = subprocess.run(["bash", "-c", script, "bash", results], cwd=ROOT, stdout=subprocess.PIPE,
                                 text=True, timeout=60)
            self.assertEqual(run.stdout, "without: 1 13\n")
            with open(results) as f:
                lines = f.read().splitlines()
        self.assertEqual([line.split("|")[0] for line in lines], [str(i) for i in range(1, 25) if i != 13])
        self.assertTrue(all(line.split("|")[1] == "x" * 3000 for line in lines))


def state(coins, name="Ada", at="1.00", kind="kept"):
    return 'Report: %s coins=%d int."Glider"=1 float."Goal Ride"=%s pref."last_player_name"="%s" at %s s' % (
        kind, coins, "%.1f" % (coins * 1.5), name, at)


class PowerLossCheck(unittest.TestCase):
    """What a relaunch after a power loss must hold: at least the state
    stated before the last completed sync of each copy's folder."""

    def check(self, run, loaded, reference=None):
        with tempfile.TemporaryDirectory(prefix="power-loss.") as folder:
            logs = []
            for name, lines in (("run.log", run), ("relaunch.log", [loaded])) + \
                    ((("reference.log", reference),) if reference else ()):
                logs.append(os.path.join(folder, name))
                with open(logs[-1], "w") as f:
                    f.write("\n".join(lines) + "\n")
            return subprocess.run([sys.executable, POWER_LOSS] + logs, stdout=subprocess.PIPE, text=True,
                                  check=True).stdout.splitlines()

    def test_the_relaunch_holds_what_was_synced(self):
        documents = "File synced: folder /h/Documents"
        preferences = "File synced: folder /h/Library/Preferences"
        run = [state(0, name="", kind="loaded"), state(10, name=""), documents, state(20, name="Ada"),
               preferences, state(30), "File synced: file /h/Documents/a.sav.tmp1.1"]
        cases = [
            ("the state before the last save sync", run, state(10), []),
            ("a later state", run, state(30), []),
            ("a goal's distance gone on past the last state line", run,
             state(30).replace('"Goal Ride"=45.0', '"Goal Ride"=47.5'), []),
            ("nothing synced: the first state", run[:2], state(0, name="", kind="loaded"), []),
            ("lost before the store was read", [documents], state(0), []),
            ("an older state than the synced one", run, state(0),
             ["coins is 0 after the power loss; the save stated 10 before the last sync of its folder",
              "Goal Ride is 0.0 after the power loss; the save stated 15.0 before the last sync of its folder"]),
            ("a setting lost though its folder was synced", run, state(30, name=""),
             ['setting last_player_name is "" after the power loss; the user defaults stated "Ada" before the last '
              'sync of its folder']),
        ]
        for what, lines, loaded, faults in cases:
            with self.subTest(what):
                self.assertEqual(self.check(lines, loaded.replace("kept", "loaded")), faults)
        # A write that lasted before the frame that states it: the undisturbed
        # session's later line counts, the lost session's own lines do not.
        bought = state(30).replace('coins=30 int."Glider"=1', 'coins=12 int."Glider"=2')
        lost = run[:4] + [preferences]
        self.assertEqual(len(self.check(lost, bought.replace("kept", "loaded"))), 2)
        self.assertEqual(self.check(lost, bought.replace("kept", "loaded"), reference=run[:4] + [state(30), bought]), [])
        self.assertEqual(self.check(run, "Report: state Title"),
                         ['the relaunch states no loaded state (no "Report: loaded" line)'])


if __name__ == "__main__":
    unittest.main()
