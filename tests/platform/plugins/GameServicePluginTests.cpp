// The game-service plugin over the shared local store: answers at a later
// pump only, the sign-in settings, the test control, a store shared by two
// devices and surviving restarts, kills while writing and damaged files.
#include "platform/plugins/GameServicePlugin.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "platform/ios/Host.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestHost.h"
#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using Plugin = plugins::GameServicePlugin;

class GameServicePluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gk::service::SetLogSink([this](const std::string& line) { m_Log.push_back(line); });
        m_Store = m_Folder / "store.json";
    }
    void TearDown() override
    {
        Plugin::SetCurrent(nullptr);
        Plugin::Get().Reset();
        gk::service::Close();
        gk::service::SetLogSink(nullptr);
    }

    // Configures the plugin as a device whose player signs in as given, and
    // records its events.
    void Device(Plugin& plugin, const std::string& id, const std::string& alias,
                Plugin::SignIn signIn = Plugin::SignIn::kSucceed)
    {
        Plugin::SetCurrent(&plugin);
        plugin.Reset();
        plugin.Configure({m_Store, id, alias, signIn, "The player cancelled the sign-in"});
        Plugin::Listener listener;
        listener.playerAuthenticated = [this] { m_Events.push_back("authenticated"); };
        listener.playerFailedToAuthenticate = [this](const std::string& e) { m_Events.push_back("auth failed: " + e); };
        listener.reportScoreFinished = [this](const std::string& b) { m_Events.push_back("reported " + b); };
        listener.reportScoreFailed = [this](const std::string& e) { m_Events.push_back("report failed: " + e); };
        listener.scoresRetrieved = [this](const std::vector<plugins::GameServiceScore>& scores) {
            std::string text = "scores";
            for (const auto& s : scores)
                text += " " + std::to_string(s.rank) + ":" + s.player + "=" + std::to_string(s.value);
            m_Events.push_back(text);
        };
        listener.scoresRetrieveFailed = [this](const std::string& e) { m_Events.push_back("retrieve failed: " + e); };
        plugin.Subscribe(listener);
    }
    // A pump once the service's worker has done what was asked: the pump
    // itself never waits for it.
    static void Served(Plugin& plugin)
    {
        ASSERT_TRUE(gk::service::WaitIdle());
        plugin.Pump();
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> events;
        events.swap(m_Events);
        return events;
    }

    TempFolder m_Folder;
    std::string m_Store;
    std::vector<std::string> m_Events;
    std::vector<std::string> m_Log;
};

TEST_F(GameServicePluginTest, AnswersArriveAtTheNextPumpInCallOrder)
{
    Plugin plugin;
    Device(plugin, "G:ann", "Ann");
    gk::service::AddLeaderboard("board", "Best runs");

    plugin.AuthenticateLocalPlayer(true);
    EXPECT_FALSE(plugin.IsPlayerAuthenticated());
    gk::service::WaitIdle();
    EXPECT_TRUE(Take().empty()) << "nothing answers within the call or before a pump";
    EXPECT_EQ(plugin.PlayerAlias(), "");
    Served(plugin);
    EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated"}));
    EXPECT_TRUE(plugin.IsPlayerAuthenticated());
    EXPECT_EQ(plugin.PlayerAlias(), "Ann");
    EXPECT_EQ(plugin.PlayerIdentifier(), "G:ann");

    plugin.ReportScore(500, 0, "board");
    plugin.ReportScore(300, 0, "board"); // lower: the best stays
    plugin.ReportScore(9, 0, "missing");
    plugin.ReportAchievement("first", 37.0f);
    plugin.ReportAchievement("first", 20.0f);
    plugin.RetrieveScores(false, 2, 1, 5, "board");
    plugin.ShowLeaderboard(2, "board");
    EXPECT_TRUE(Take().empty());
    Served(plugin);
    EXPECT_EQ(Take(), (std::vector<std::string>{"reported board", "reported board",
                                                "report failed: No such leaderboard", "scores 1:G:ann=500"}));
    EXPECT_EQ(gk::service::StoredScore("board", "G:ann"), 500);
    EXPECT_EQ(gk::service::StoredPercent("G:ann", "first"), 37.0) << "the highest percent is kept";
    EXPECT_EQ(plugin.Calls(),
              (std::vector<std::string>{"authenticate 1", "reportScore 500 0 board", "reportScore 300 0 board",
                                        "reportScore 9 0 missing", "reportAchievement first 37",
                                        "reportAchievement first 20", "retrieveScores 0 2 1 5 board",
                                        "showLeaderboard 2 board"}));
}

TEST_F(GameServicePluginTest, APumpNeverWaitsForTheServicesWorker)
{
    Plugin plugin;
    Device(plugin, "G:ann", "Ann");
    gk::service::AddLeaderboard("board", "Best runs");
    plugin.AuthenticateLocalPlayer(true);
    Served(plugin);
    ASSERT_EQ(Take(), (std::vector<std::string>{"authenticated"}));

    // The worker is kept busy until the test lets it go (or 3 s pass, so a
    // pump that waits for it shows as an answer at the first pump).
    std::mutex mutex;
    std::condition_variable wake;
    bool letGo = false;
    gk::LoadAchievements([&](std::vector<gk::AchievementRef>, gk::ErrorRef) {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait_for(lock, std::chrono::seconds(3), [&] { return letGo; });
    });
    plugin.ReportScore(300, 0, "board");
    plugin.SetNextAnswer(Plugin::Answer::kFail, "Network down");
    plugin.ReportScore(5, 0, "board");
    plugin.Pump();
    plugin.Pump();
    EXPECT_TRUE(Take().empty()) << "the answers wait for the worker, the failure behind the report with them";
    {
        std::lock_guard<std::mutex> lock(mutex);
        letGo = true;
    }
    wake.notify_all();
    Served(plugin);
    EXPECT_EQ(Take(), (std::vector<std::string>{"reported board", "report failed: Network down"}));
}

// On virtual time a frame takes no wall time, so a pump waits for the worker
// there: the answers come at the first pump after the call, however slow the
// worker is, and a run is the same each time.
TEST_F(GameServicePluginTest, OnVirtualTimeAPumpWaitsForTheServicesWorker)
{
    TempFolder hostFolder;
    std::string error;
    ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(hostFolder), &error), nullptr) << error;
    Plugin plugin;
    Device(plugin, "G:ann", "Ann");
    gk::service::AddLeaderboard("board", "Best runs");
    plugin.AuthenticateLocalPlayer(true);
    plugin.Pump();
    EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated"}));
    // The worker is slow: a load keeps it busy for a while first.
    gk::LoadAchievements([](std::vector<gk::AchievementRef>, gk::ErrorRef) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    });
    plugin.ReportScore(300, 0, "board");
    plugin.SetNextAnswer(Plugin::Answer::kFail, "Network down");
    plugin.ReportScore(5, 0, "board");
    plugin.Pump();
    EXPECT_EQ(Take(), (std::vector<std::string>{"reported board", "report failed: Network down"}));
    ios::Host::Shutdown();
}

TEST_F(GameServicePluginTest, TwoProcessesReportingToOneStoreLoseNoScore)
{
    const int kBoards = 10;
    gk::service::Open(m_Store);
    for (int b = 0; b < kBoards; ++b)
        gk::service::AddLeaderboard("board" + std::to_string(b), "Board");
    gk::service::Close();
    // Each child opens the store and signs in as its own player; once both
    // have, each reports a score on every board while the other does the
    // same on the same store.
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            Plugin plugin;
            Device(plugin, "G:p" + std::to_string(p), "P");
            plugin.AuthenticateLocalPlayer(true);
            char byte = 'r';
            if (!gk::service::WaitIdle(20) || write(ready[1], &byte, 1) != 1 || read(go[0], &byte, 1) != 1)
                _exit(2);
            for (int b = 0; b < kBoards; ++b)
                plugin.ReportScore(100 * (p + 1) + b, 0, "board" + std::to_string(b));
            const bool idle = gk::service::WaitIdle(20);
            plugin.Pump();
            size_t reported = 0;
            for (const std::string& event : Take())
                reported += event.rfind("reported ", 0) == 0 ? 1 : 0;
            _exit(idle && reported == kBoards ? 0 : 1);
        }
        children.push_back(child);
    }
    // Both ready (or gone: the write ends close with the children).
    close(ready[1]);
    close(go[0]);
    char bytes[2];
    size_t got = 0;
    for (ssize_t n = 1; got < 2 && n > 0; got += n > 0 ? size_t(n) : 0)
        n = read(ready[0], bytes + got, 2 - got);
    EXPECT_EQ(got, 2u);
    if (got == 2)
    {
        EXPECT_EQ(write(go[1], "gg", 2), 2);
    }
    close(ready[0]);
    close(go[1]);
    for (pid_t child : children)
    {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    gk::service::Open(m_Store);
    EXPECT_TRUE(m_Log.empty()) << m_Log.front();
    for (int p = 0; p < 2; ++p)
        for (int b = 0; b < kBoards; ++b)
            EXPECT_EQ(gk::service::StoredScore("board" + std::to_string(b), "G:p" + std::to_string(p)), 100 * (p + 1) + b)
                << "player " << p << ", board " << b;
}

TEST_F(GameServicePluginTest, SignInSettingsAndTheTestControl)
{
    // Failure and silence, as the settings say.
    Plugin plugin;
    Device(plugin, "G:ann", "Ann", Plugin::SignIn::kFail);
    plugin.AuthenticateLocalPlayer(true);
    Served(plugin);
    EXPECT_EQ(Take(), (std::vector<std::string>{"auth failed: The player cancelled the sign-in"}));
    EXPECT_FALSE(plugin.IsPlayerAuthenticated());

    Device(plugin, "G:ann", "Ann", Plugin::SignIn::kNoAnswer);
    plugin.AuthenticateLocalPlayer(true);
    for (int i = 0; i < 5; ++i)
        Served(plugin);
    EXPECT_TRUE(Take().empty()) << "off the device nothing answers";
    EXPECT_EQ(plugin.PendingAnswers(), 0u);

    // Reports before signing in fail; held-back answers wait their pumps;
    // a failure carries its text; a dropped answer never comes.
    Device(plugin, "G:ann", "Ann");
    gk::service::AddLeaderboard("board", "Best runs");
    plugin.ReportScore(1, 0, "board");
    Served(plugin);
    EXPECT_EQ(Take(), (std::vector<std::string>{"report failed: The local player is not authenticated"}));
    plugin.SetNextAnswer(Plugin::Answer::kHoldBack, "", 2);
    plugin.AuthenticateLocalPlayer(true);
    Served(plugin);
    Served(plugin);
    EXPECT_TRUE(Take().empty());
    Served(plugin);
    EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated"}));
    plugin.SetNextAnswer(Plugin::Answer::kFail, "Network down");
    plugin.SetNextAnswer(Plugin::Answer::kNever);
    plugin.ReportScore(2, 0, "board");
    plugin.ReportScore(3, 0, "board");
    plugin.RetrieveScores(true, 2, 1, 5, "board");
    Served(plugin);
    EXPECT_EQ(Take(), (std::vector<std::string>{"report failed: Network down", "scores"}));
    EXPECT_EQ(gk::service::StoredScore("board", "G:ann"), -1) << "neither the failed nor the dropped report reached the store";
}

TEST_F(GameServicePluginTest, TwoDevicesShareTheStoreAndScoresOutliveARestart)
{
    {
        Plugin first;
        Device(first, "G:ann", "Ann");
        gk::service::AddLeaderboard("board", "Best runs");
        gk::service::AddPlayer("G:bob", "Bob", true, "");
        first.AuthenticateLocalPlayer(true);
        Served(first);
        first.ReportScore(500, 0, "board");
        Served(first);
        EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated", "reported board"}));
    }
    Plugin second;
    Device(second, "G:bob", "Bob");
    second.AuthenticateLocalPlayer(false);
    Served(second);
    second.ReportScore(700, 0, "board");
    second.RetrieveScores(false, 2, 1, 5, "board");
    second.RetrieveScores(false, 2, 2, 1, "board");
    Served(second);
    EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated", "reported board", "scores 1:G:bob=700 2:G:ann=500",
                                                "scores 2:G:ann=500"}));

    // A restart of the plugin and the service: the scores are on disk. A
    // third player sees the whole board, or only the friends of the file
    // (Bob) beside the player.
    gk::service::Close();
    Plugin again;
    Device(again, "G:cat", "Cat");
    again.AuthenticateLocalPlayer(true);
    again.ReportScore(100, 0, "board");
    again.RetrieveScores(true, 2, 1, 5, "board");
    again.RetrieveScores(false, 2, 1, 5, "board");
    Served(again);
    EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated", "reported board", "scores 1:G:bob=700 2:G:cat=100",
                                                "scores 1:G:bob=700 2:G:ann=500 3:G:cat=100"}));
}

TEST_F(GameServicePluginTest, AStoreKilledWhileWritingReadsBackWhole)
{
    // Children write the store over and over and are killed at growing
    // moments; each time the file holds the old or a new store, whole.
    for (int round = 0; round < 6; ++round)
    {
        gk::service::Close();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            gk::service::Open(m_Store);
            for (int i = 0;; ++i)
                gk::service::AddPlayer("G:p" + std::to_string(i), std::string(200, 'x'), false, "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 15 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        m_Log.clear();
        gk::service::Open(m_Store);
        EXPECT_TRUE(m_Log.empty()) << "round " << round << ": " << (m_Log.empty() ? "" : m_Log[0]);
        EXPECT_FALSE(std::filesystem::exists(m_Store + ".damaged"));
    }
}

TEST_F(GameServicePluginTest, ADamagedStoreIsSetAsideAndReplacedByAnEmptyOne)
{
    const std::vector<std::string> damaged = {
        "{\"players\": [", // cut short
        "[1, 2, 3]",       // not an object
        "{\"players\": [{\"id\": 5, \"alias\": \"Ann\"}]}",                          // a number for a text
        "{\"leaderboards\": [{\"id\": \"b\", \"scores\": [{\"value\": \"high\"}]}]}", // a text for a score
        "{\"progress\": {\"G:ann\": [1]}}",
        std::string(10000, '[') + std::string(10000, ']'), // nesting far too deep
    };
    for (const std::string& text : damaged)
    {
        gk::service::Close();
        std::filesystem::remove(m_Store + ".damaged");
        std::ofstream(m_Store, std::ios::binary | std::ios::trunc) << text;
        m_Log.clear();
        Plugin plugin;
        Device(plugin, "G:ann", "Ann");
        ASSERT_EQ(m_Log.size(), 1u) << text.substr(0, 60);
        EXPECT_NE(m_Log[0].find("damaged"), std::string::npos);
        std::ifstream aside(m_Store + ".damaged", std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>()), text);
        // The service works on from an empty store.
        gk::service::AddLeaderboard("board", "Best runs");
        plugin.AuthenticateLocalPlayer(true);
        plugin.ReportScore(10, 0, "board");
        Served(plugin);
        EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated", "reported board"}));
        for (const std::string& line : m_Log)
            EXPECT_EQ(line.find("G:ann"), std::string::npos) << "no alias or identifier in the log: " << line;
    }
}

// What stands in place of the store and is no file (a FIFO, whose blocking
// open waited for a writer for ever; a folder) is never waited on: it is
// set aside as a damaged store at once, and the service works on from an
// empty one.
TEST_F(GameServicePluginTest, WhatStandsInPlaceOfTheStoreIsSetAsideAtOnce)
{
    const std::vector<std::function<void(const std::string&)>> makers = {
        [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
        [](const std::string& path) { std::filesystem::create_directory(path); },
    };
    for (const auto& make : makers)
    {
        gk::service::Close();
        std::filesystem::remove_all(m_Store + ".damaged");
        std::filesystem::remove_all(m_Store);
        make(m_Store);
        m_Log.clear();
        Plugin plugin;
        Device(plugin, "G:ann", "Ann");
        ASSERT_EQ(m_Log.size(), 1u);
        EXPECT_NE(m_Log[0].find("damaged"), std::string::npos) << m_Log[0];
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(m_Store + ".damaged")));
        EXPECT_TRUE(std::filesystem::is_regular_file(m_Store));
        gk::service::AddLeaderboard("board", "Best runs");
        plugin.AuthenticateLocalPlayer(true);
        plugin.ReportScore(10, 0, "board");
        Served(plugin);
        EXPECT_EQ(Take(), (std::vector<std::string>{"authenticated", "reported board"}));
    }
    gk::service::Close();
    std::filesystem::remove_all(m_Store + ".damaged");
}
} // namespace
