// Sessions ended at moments after their run is over: what the run earned and
// the screens showed is in the save, and the next launch starts from it.
#include "PlayerRun.h"
#include "StoredSave.h"
#include "game/GameLiterals.h"
#include "tests/support/RunProgram.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using playertest::Line;

namespace
{
// The default data's bonus for reaching rank 2, the rank the seeded run's
// first goals reach.
constexpr int32_t kRankTwoBonus = 250;

// The balance the run's log showed last: the balance before the session,
// the run's coins (the run-over line) and every credit or payment the
// screens counted after it ("coins N (+D)", "shop coins N (-D)").
int32_t ShownBalance(const std::string& output, int32_t before)
{
    int32_t balance = before;
    const std::string over = Line(output, "Report: run over: ");
    const size_t coins = over.find(", coins ");
    if (coins != std::string::npos)
        balance += std::stoi(over.substr(coins + 8));
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
    {
        const size_t sign = line.find(" coins ");
        if (line.rfind("Report: ", 0) != 0 || sign == std::string::npos || line.find("(") == std::string::npos ||
            line.find("run over") != std::string::npos)
            continue;
        const size_t open = line.find('(');
        balance += std::stoi(line.substr(open + 1));
    }
    return balance;
}

bool Credited(const std::string& output) { return output.find("Report: coins ") != std::string::npos; }

struct Stored
{
    int32_t coins = -1;
    float best = -1.0f;
    int rows = -1;
    int32_t rank = 0, paid = 0;
};

Stored ReadStored(const fs::path& home)
{
    Stored stored;
    std::map<std::string, float> floats;
    const fs::path documents = home / "Documents";
    if (!playertest::StoredValues(documents, &stored.coins, {GameLiterals::kBestDistanceKey}, &floats))
        return stored;
    stored.best = floats[GameLiterals::kBestDistanceKey];
    stored.rows = playertest::StoredHighScoreCount(documents, GameLiterals::kHighScoreTableKey);
    const auto ints = playertest::StoredInts(documents, {GameLiterals::kRankKey, GameLiterals::kPaidRankKey});
    stored.rank = ints.at(GameLiterals::kRankKey);
    stored.paid = ints.at(GameLiterals::kPaidRankKey);
    return stored;
}
} // namespace

// The seeded session is ended in play while paused after its first goal,
// and in each of the screens after its run: by the input script's end in the
// run-over pause, in the goal review before its goals are claimed, in the
// rank-up sequence before and after it credits its bonus, in the high-score
// and the summary screens (the name typed in the name entry is the row's),
// in the shop while a character bought is unlocking (it is the one chosen),
// and at the title while the news popup's gift is
// on screen (the next launch shows it again); by the frame limit; by a quit
// signal; and on a played home in the high-score screen. Each save after the run holds the
// balance the log showed last, the run's distance as the best and its
// high-score row; the next launch is no first launch (the rank reached, the
// stored best, no help), and a rank whose bonus the ended session did not
// credit is credited at that start, once. On the gift's home, taps on the
// gift as it comes in sound a click.
TEST_F(PlayerProgram, ASessionEndedAfterItsRunKeepsWhatTheRunEarned)
{
    DrawNoPixels();
    // A played home: the seeded session's course with the waits after the
    // run cut short.
    const ProgramRun played =
        RunPlayerAt("played", SmallScreen() + " " + playertest::ShortSessionOptions() + " --frames 12000");
    ASSERT_EQ(played.status, 0) << played.output;
    const Stored before = ReadStored(m_Root / "played");
    ASSERT_GE(before.coins, 0) << played.output;

    struct Case
    {
        const char* name;
        double cut;        // the input script ends here (0: it runs on)
        long frames;       // the frame limit (0: 12000)
        bool playedHome;
        const char* state; // the state the session ends in
        // Extra entries of the script: the pause button's tap.
        const char* extra = "";
        // A line the next launch shows (none: "").
        const char* nextShows = "";
        // The last-used name the played home's defaults hold before the
        // session (none: as the played session left them).
        const char* lastName = nullptr;
        // The name the run's high-score row and the last-used name hold
        // once the name entry's Save was tapped (none: not checked).
        const char* typed = nullptr;
        // The character the defaults hold as chosen (none: not checked).
        const char* chosen = nullptr;
    };
    const Case cases[] = {
        // The run's first goal completes at 19 s; the run is paused and the
        // session ends while paused.
        {"paused after a goal", 22.0, 0, false, "Paused", "19.2 begin 0 337 48\n19.3 end 0\n"},
        {"run over", 32.0, 0, false, "RunOver"},
        {"goal review", 34.5, 0, false, "GoalReview"},
        {"rank-up before its bonus", 40.0, 0, false, "GoalReview"},
        {"rank-up after its bonus", 43.0, 0, false, "GoalReview"},
        {"high score", 100.0, 0, false, "HighScore"},
        // The name "Ada" was typed and saved at 135.3 s; on a home whose last
        // name was "Bob", the keyboard opens on it and the typing adds to it.
        {"summary", 136.0, 0, false, "Summary", "", "", nullptr, "Ada"},
        {"played home, summary", 136.0, 0, true, "Summary", "", "", "Bob", "BobAda"},
        // The Glider was bought at 141.0 s and its unlock is still on screen:
        // it is the chosen character.
        {"character unlocking", 142.0, 0, false, "Menu", "", "", nullptr, nullptr, "Glider"},
        // The news popup's gift is on screen, not yet taken: the next launch
        // shows it again.
        {"gift on screen", 149.0, 0, false, "Title", "", "Report: popup GiftPopup started"},
        {"frame limit", 0.0, 5000, false, "GoalReview"},
        {"played home, high score", 100.0, 0, true, "HighScore"},
    };
    std::ifstream script(QUARN_DEFAULT_INPUT_SCRIPT);
    std::vector<std::pair<double, std::string>> entries;
    for (std::string line; std::getline(script, line);)
        if (!line.empty() && line[0] != '#')
            entries.emplace_back(std::stod(line), line);
    std::vector<std::string> homes, options;
    for (const Case& c : cases)
    {
        const fs::path home = m_Root / c.name;
        if (c.playedHome)
            fs::copy(m_Root / "played", home, fs::copy_options::recursive);
        if (c.lastName != nullptr)
        {
            ASSERT_TRUE(playertest::SetStoredDefaultsText(home, GameLiterals::kLastPlayerNameKey, c.lastName));
        }
        std::string option =
            SmallScreen() + " --seed 1 --virtual-time --frames " + std::to_string(c.frames ? c.frames : 12000);
        if (c.cut > 0)
        {
            const fs::path cut = m_Root / (std::string(c.name) + ".txt");
            std::ofstream out(cut);
            const double last = std::string(c.extra).empty() ? c.cut : 19.0;
            for (const auto& entry : entries)
                if (entry.first < last)
                    out << entry.second << "\n";
            out << c.extra << c.cut << " wait\n";
            option += " --input-script " + ShellQuote(cut);
        }
        else
            option += " --input-script " + ShellQuote(QUARN_DEFAULT_INPUT_SCRIPT);
        homes.push_back(home.string());
        options.push_back(option);
    }
    std::vector<ProgramRun> runs = RunPlayersAtOnce(homes, options);
    ASSERT_EQ(runs.size(), std::size(cases));

    // A quit signal in the high-score screen.
    const fs::path signalled = m_Root / "signal";
    const fs::path log = m_Root / "signal.log";
    const std::string player =
        PlayerCommand(signalled, SmallScreen() + " " + playertest::SeededRunOptions() + " --frames 12000");
    const ProgramRun signal =
        RunProgram(player + " > " + ShellQuote(log) + " 2>&1 & p=$!; i=0; until grep -q 'Report: state HighScore' " +
                   ShellQuote(log) + " || [ $i -ge 1200 ]; do sleep 0.05; i=$((i+1)); done; kill -TERM $p; " +
                   "wait $p; echo \"exit status $?\"; cat " + ShellQuote(log));
    ASSERT_NE(signal.output.find("-> SIGTERM received: the application is closed"), std::string::npos) << signal.output;
    homes.push_back(signalled.string());
    runs.push_back(signal);

    // What each session showed, then the next launch on its home.
    std::vector<int32_t> shown;
    std::vector<std::string> next;
    for (size_t i = 0; i < homes.size(); ++i)
    {
        const bool playedHome = i < std::size(cases) && cases[i].playedHome;
        const char* name = i < std::size(cases) ? cases[i].name : "quit signal";
        SCOPED_TRACE(name);
        const ProgramRun& run = runs[i];
        EXPECT_EQ(run.status, 0) << run.output;
        if (i < std::size(cases))
        {
            const std::string state = std::string("Report: state ") + cases[i].state;
            const size_t at = run.output.rfind("Report: state ");
            ASSERT_NE(at, std::string::npos) << run.output;
            EXPECT_EQ(run.output.compare(at, state.size(), state), 0) << "ends in " << run.output.substr(at, 40);
        }
        const Stored stored = ReadStored(homes[i]);
        if (i == 0)
        {
            // In play: the coins are the store's as they are collected; the
            // run has no results yet.
            ASSERT_GT(stored.coins, 0) << run.output;
            shown.push_back(stored.coins);
            next.push_back(SmallScreen() + " --seed 1 --virtual-time --frames 400");
            continue;
        }
        const int32_t balance = ShownBalance(run.output, playedHome ? before.coins : 0);
        shown.push_back(balance);
        EXPECT_EQ(stored.coins, balance) << run.output;
        EXPECT_FLOAT_EQ(stored.best, 278.0f);
        EXPECT_EQ(stored.rows, (playedHome ? before.rows : 0) + 1) << "the run's high-score row";
        if (i < std::size(cases) && cases[i].typed != nullptr)
        {
            // The run's 890 is the best row.
            const std::vector<std::string> names =
                playertest::StoredHighScoreNames(fs::path(homes[i]) / "Documents", GameLiterals::kHighScoreTableKey);
            ASSERT_FALSE(names.empty()) << run.output;
            EXPECT_EQ(names[0], cases[i].typed) << run.output;
            EXPECT_EQ(playertest::StoredDefaultsText(homes[i], GameLiterals::kLastPlayerNameKey), cases[i].typed);
        }
        if (i < std::size(cases) && cases[i].chosen != nullptr)
        {
            EXPECT_EQ(playertest::StoredDefaultsText(homes[i], std::string(GameLiterals::kItemSelectionPrefix) +
                                                                   GameLiterals::kCharactersGroupName),
                      cases[i].chosen)
                << run.output;
        }
        next.push_back(SmallScreen() + " --seed 1 --virtual-time --frames 400");
    }
    // Two more launches on copies of the home left with the gift on screen:
    // one untouched, one with two taps on the gift while it comes in, before
    // its Collect is there.
    const fs::path giftHome = m_Root / "gift on screen";
    const std::vector<std::string> giftHomes = {(m_Root / "gift untouched").string(), (m_Root / "gift tapped").string()};
    for (const std::string& copy : giftHomes)
        fs::copy(giftHome, copy, fs::copy_options::recursive);
    const std::vector<ProgramRun> nextRuns = RunPlayersAtOnce(homes, next);
    for (size_t i = 0; i < homes.size(); ++i)
    {
        const bool playedHome = i < std::size(cases) && cases[i].playedHome;
        SCOPED_TRACE(i < std::size(cases) ? cases[i].name : "quit signal");
        const ProgramRun& run = nextRuns[i];
        EXPECT_EQ(run.status, 0) << run.output;
        ExpectInOrder(run.output, {"Report: rank screen state 0, rank 2 at",
                                   i == 0 ? "Report: stored best distance 0.0" : "Report: stored best distance 278.0"});
        EXPECT_EQ(run.output.find("Report: help viewer opened (automatic, kind 0)"), std::string::npos)
            << "the next launch is a first launch";
        if (i < std::size(cases) && *cases[i].nextShows != '\0')
        {
            EXPECT_NE(run.output.find(cases[i].nextShows), std::string::npos) << run.output;
        }
        // The rank-up bonus is credited once: by the ended session when its
        // sequence came that far, else at the next start.
        const bool creditedBefore = playedHome || Credited(runs[i].output);
        const Stored stored = ReadStored(homes[i]);
        EXPECT_EQ(stored.coins, shown[i] + (creditedBefore ? 0 : kRankTwoBonus));
        EXPECT_EQ(stored.rank, 2);
        EXPECT_EQ(stored.paid, 2);
    }

    // The gift grows in at 5.1 s and shows its Collect some 4 s later. Each
    // tap on it meanwhile sounds the click that a button's tap makes: one
    // sound more a tap, nothing else.
    const std::vector<std::string> giftOptions = {"7.0 wait\n", "5.8 begin 0 187.5 200\n5.85 end 0\n"
                                                                 "6.6 begin 0 100 450\n6.65 end 0\n7.0 wait\n"};
    std::vector<std::string> giftNext;
    for (size_t i = 0; i < giftHomes.size(); ++i)
    {
        const fs::path script = m_Root / ("gift " + std::to_string(i) + ".txt");
        std::ofstream(script) << giftOptions[i];
        giftNext.push_back(SmallScreen() + " --seed 1 --virtual-time --frames 420 --input-script " + ShellQuote(script));
    }
    const std::vector<ProgramRun> giftRuns = RunPlayersAtOnce(giftHomes, giftNext);
    std::vector<int> sounds;
    for (const ProgramRun& run : giftRuns)
    {
        EXPECT_EQ(run.status, 0) << run.output;
        ExpectInOrder(run.output, {"Report: popup GiftPopup appeared at 5.", "Audio: "});
        EXPECT_EQ(run.output.find("Report: popup GiftPopup ended"), std::string::npos) << run.output;
        const std::string audio = Line(run.output, "Audio: ");
        sounds.push_back(audio.empty() ? -1 : std::stoi(audio.substr(7)));
    }
    EXPECT_EQ(sounds[1], sounds[0] + 2) << "the taps on the gift as it comes in give no sign\n" << giftRuns[1].output;
}
