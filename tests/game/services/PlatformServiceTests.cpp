// The platform services over their plugins: the social service over the
// game-service plugin (silent sign-ins limited by the failure counter, a
// change of player sent to analytics and saved, reports and loads as the
// plugin's calls) and interstitial advertising on virtual time.
#include "ItemTestSupport.h"
#include "game/frontend/menus/PopupManager.h"
#include "game/services/GameCenterSocialService.h"
#include "game/services/InterstitialAdManager.h"
#include "net/GameCenter.h"
#include "platform/ios/DamagedHomeFiles.h"
#include "platform/ios/RunLoop.h"
#include "platform/ios/UserDefaults.h"
#include "platform/plugins/AdvertisingSdk.h"
#include "platform/plugins/GameServicePlugin.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "scriptapi/social/GameCenterPlatform.h"
#include <filesystem>
#include <fstream>

namespace servicetest
{
namespace
{
// Keeps the three-pair events (the change of player).
struct PlayerEvents : AnalyticsLogger
{
    static inline std::vector<std::string> events;
    void LogEvent0(Text) {}
    void LogEvent1(Text, Text, Text) {}
    void LogEvent2(Text, Text, Text, Text, Text) {}
    void LogEvent3(Text name, Text k1, Text v1, Text k2, Text v2, Text k3, Text v3)
    {
        events.push_back(U(name) + " " + U(k1) + "=" + U(v1) + " " + U(k2) + "=" + U(v2) + " " + U(k3) + "=" + U(v3));
    }
    void LogEvent4(Text, Text, Text, Text, Text, Text, Text, Text, Text) {}
};

// An achievement whose condition and unlock do nothing.
struct QuietAchievement : AchievementInfo
{
    void Evaluate() {}
    void OnUnlocked() {}
};

std::vector<std::string> g_Results;
struct SignInResults : mrt::Object
{
    static void Signed(bool ok) { g_Results.push_back(ok ? "signed in" : "not signed in"); }
    static void Scores(bool ok, ScoreRecordList* scores)
    {
        std::string text = ok ? "scores" : "no scores";
        for (int32_t i = 0; scores != nullptr && i < ListCount(scores); ++i)
            text += " " + U(ListAt(scores, i)->Rank) + ":" + U(ListAt(scores, i)->Player) + "=" +
                    std::to_string(ListAt(scores, i)->Value);
        g_Results.push_back(text);
    }
};
} // namespace

MRT_CLASS(PlayerEvents, AnalyticsLogger, "Game.dll", "", "PlayerEvents")
{
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Method<&PlayerEvents::LogEvent0>("LogEvent", kOverride);
    c.Method<&PlayerEvents::LogEvent1>("LogEvent", kOverride);
    c.Method<&PlayerEvents::LogEvent2>("LogEvent", kOverride);
    c.Method<&PlayerEvents::LogEvent3>("LogEvent", kOverride);
    c.Method<&PlayerEvents::LogEvent4>("LogEvent", kOverride);
}
MRT_CLASS(QuietAchievement, AchievementInfo, "Game.dll", "", "QuietAchievement")
{
    constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
    c.Method<&QuietAchievement::Evaluate>("Evaluate", kOverride);
    c.Method<&QuietAchievement::OnUnlocked>("OnUnlocked", kOverride);
}
MRT_CLASS(SignInResults, mrt::Object, "Game.dll", "", "SignInResults")
{
    c.Method<&SignInResults::Signed>("Signed");
    c.Method<&SignInResults::Scores>("Scores");
}

namespace
{
using Plugin = plugins::GameServicePlugin;
namespace L = GameLiterals;

class GameCenterSocialTest : public ItemTest
{
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        NewLocalStore(m_Folder / "saves");
        PlayerEvents::events.clear();
        g_Results.clear();
        m_StoreFile = m_Folder / "gameservice.json";
        Plugin::Get().Reset();
        Configure("G:ann", "Ann", Plugin::SignIn::kSucceed);
        gk::service::AddLeaderboard(L::kDefaultLeaderboardId, "Best runs");
    }
    void TearDown() override
    {
        Plugin::Get().Reset();
        gk::service::Close();
        ItemTest::TearDown();
    }
    void Configure(const std::string& id, const std::string& alias, Plugin::SignIn signIn)
    {
        Plugin::Get().Configure({m_StoreFile, id, alias, signIn, "Cancelled"});
    }
    GameCenterSocialService* Service()
    {
        New<PlayerEvents>("Analytics");
        auto* service = New<GameCenterSocialService>("Social");
        service->add_AuthenticationFinished(static_cast<SocialResultHandler*>(mrt::DelegateNew(
            mrt::GetClass<SocialResultHandler>(), nullptr,
            mrt::ClassFindMethod(mrt::GetClass<SignInResults>(), "Signed", 1, 0))));
        return service;
    }
    // A frame once the service's worker has done what was asked: the
    // service's Update pumps the plugin, which never waits for the worker.
    void Frame()
    {
        ASSERT_TRUE(gk::service::WaitIdle());
        Run(0.1, 0.1);
    }
    static int32_t Failures() { return QE::PlayerPrefs::GetInt(S(L::kAuthFailureCountKey), 0); }
    std::string StoredPlayer() { return U(m_Store->GetString(S(L::kLastPlayerIdKey))); }
    // The identifier in the save file on disk.
    static std::string SavedPlayer()
    {
        SaveData* saved = SaveData::Load(S("device"), true);
        return saved != nullptr ? U(saved->GetString(S(L::kLastPlayerIdKey))) : "no save";
    }

    std::string m_StoreFile;
};

TEST_F(GameCenterSocialTest, SilentSignInsStopAfterAFailureUntilAForcedOneSucceeds)
{
    GameCenterSocialService* service = Service();
    Configure("G:ann", "Ann", Plugin::SignIn::kFail);
    ASSERT_EQ(Failures(), 0);
    service->Authenticate(false);
    EXPECT_EQ(Plugin::Get().Calls(), (std::vector<std::string>{"authenticate 1"}));
    EXPECT_TRUE(g_Results.empty()) << "nothing answers within the call";
    Frame();
    EXPECT_EQ(Failures(), 1);
    EXPECT_EQ(g_Results, (std::vector<std::string>{"not signed in"}));

    Plugin::Get().ClearCalls();
    service->Authenticate(false);
    EXPECT_TRUE(Plugin::Get().Calls().empty()) << "an unforced sign-in asks nothing after a failure";
    service->Authenticate(true);
    service->Authenticate(true);
    Frame();
    EXPECT_EQ(Failures(), 3);

    Configure("G:ann", "Ann", Plugin::SignIn::kSucceed);
    service->Authenticate(true);
    Frame();
    EXPECT_EQ(Failures(), 0);
    EXPECT_TRUE(service->IsAuthenticated());
    EXPECT_EQ(U(service->UserName()), "Ann");
    EXPECT_EQ(U(service->UserId()), "G:ann");
    EXPECT_EQ(U(m_Store->GetString(S(L::kPlayerNameKey))), "Ann") << "the base stores the display name";
}

// The failure count is 0 or more (0 after a sign-in, one more after each
// failure): a negative count, or one past the 32-bit integers the game
// writes, is damage of the user defaults file, named once with the key and
// the value, and counts as no failure, so a silent sign-in asks again.
TEST_F(GameCenterSocialTest, AStoredFailureCountOutOfItsRangeIsDamageAndCountsNoFailure)
{
    struct Case
    {
        int64_t stored;
        bool asks;
        std::string damage; // what the note says of the file (empty: none)
    };
    const std::string key = L::kAuthFailureCountKey;
    const Case cases[] = {
        {0, true, ""},
        {1, false, ""},
        {2147483647, false, ""},
        {-1, true, "holds the key '" + key + "' as -1, which is outside 0 to 2147483647: it reads as 0"},
        {4294967297LL, true,
         "holds the key '" + key + "' as 4294967297, which is past the 32-bit integers the game stores: it reads as 0"},
    };
    GameCenterSocialService* service = Service();
    Configure("G:ann", "Ann", Plugin::SignIn::kFail);
    ios::UserDefaults* defaults = ios::UserDefaults::Standard();
    ASSERT_NE(defaults, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ios::ResetDamagedHomeFiles();
        defaults->SetInteger(key, c.stored);
        Plugin::Get().ClearCalls();
        service->Authenticate(false);
        EXPECT_EQ(Plugin::Get().Calls().size(), c.asks ? 1u : 0u);
        const std::vector<ios::DamagedHomeFile> noted = ios::GetDamagedHomeFiles();
        ASSERT_EQ(noted.size(), c.damage.empty() ? 0u : 1u);
        if (!c.damage.empty())
        {
            EXPECT_EQ(noted[0].what, c.damage);
        }
        Frame();
    }
    ios::ResetDamagedHomeFiles();
}

TEST_F(GameCenterSocialTest, AChangeOfPlayerIsSentOnceStoredAndSaved)
{
    GameCenterSocialService* service = Service();
    // First sign-in on the device: stored, no event.
    service->Authenticate(true);
    Frame();
    EXPECT_EQ(StoredPlayer(), "G:ann");
    EXPECT_TRUE(PlayerEvents::events.empty());
    EXPECT_EQ(SavedPlayer(), "G:ann");

    // The same player again: nothing sent or stored.
    Configure("G:ann", "Ann", Plugin::SignIn::kSucceed);
    service->Authenticate(true);
    Frame();
    EXPECT_TRUE(PlayerEvents::events.empty());

    // Another player on the device.
    Configure("G:bob", "Bob", Plugin::SignIn::kSucceed);
    service->Authenticate(true);
    Frame();
    EXPECT_EQ(PlayerEvents::events,
              (std::vector<std::string>{std::string(L::kPlayerChangedEvent) + " " + L::kPlayerChangedOldId +
                                        "=G:ann " + L::kPlayerChangedNewId + "=G:bob " + L::kPlayerChangedNewAlias +
                                        "=Bob"}));
    EXPECT_EQ(StoredPlayer(), "G:bob");
    EXPECT_EQ(SavedPlayer(), "G:bob");
    EXPECT_EQ(g_Results, (std::vector<std::string>{"signed in", "signed in", "signed in"}));
}

TEST_F(GameCenterSocialTest, ReportsAndLoadsBecomeThePluginsCallsAndHighScoresReachTheStore)
{
    GameCenterSocialService* service = Service();
    service->Authenticate(true);
    Frame();
    Plugin::Get().ClearCalls();

    auto* achievement = New<QuietAchievement>("First");
    achievement->set_Id(S("first_run"));
    service->ReportAchievementProgress(achievement, 37);
    service->UnlockAchievement(achievement);
    service->LoadScores(S(L::kDefaultLeaderboardId), true, static_cast<ScoresLoadedHandler*>(mrt::DelegateNew(
                                                               mrt::GetClass<ScoresLoadedHandler>(), nullptr,
                                                               mrt::ClassFindMethod(mrt::GetClass<SignInResults>(),
                                                                                    "Scores", 2, 0))));
    service->ShowLeaderboard(S(L::kDefaultLeaderboardId));
    const std::string board = L::kDefaultLeaderboardId;
    EXPECT_EQ(Plugin::Get().Calls(),
              (std::vector<std::string>{"reportAchievement first_run 37", "reportAchievement first_run 1",
                                        "retrieveScores 1 2 1 5 " + board, "showLeaderboard 2 " + board}));

    // A high score while signed in goes through the queue to the store.
    HighScoreEntry* entry = AppManager::AddHighScore(S(board), S("Ann"), 1, 890.5f);
    ASSERT_NE(entry, nullptr);
    // The service's worker may store the score at any time; its answer only
    // reaches the game on the main thread, at the next frame.
    EXPECT_FALSE(entry->Submitted) << "nothing answers within the call";
    Frame();
    EXPECT_EQ(gk::service::StoredScore(board, "G:ann"), 890);
    EXPECT_TRUE(entry->Submitted);
    EXPECT_EQ(service->CurrentScore, nullptr) << "the queue moved on after the answer";
    ASSERT_FALSE(g_Results.empty());
    EXPECT_EQ(g_Results.back(), "scores") << "friends only, before the score: an empty page";
}

// The engine variant over the engine's social platform, itself over the
// game-service stand-in.
class EngineSocialTest : public ItemTest
{
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        // A device whose system has the game-service framework.
        ios::Host::Shutdown();
        std::string error;
        ASSERT_NE(ios::Host::Start(VirtualTimeHostOptions(m_Folder, "gamekit.framework = true\n"), &error), nullptr)
            << error;
        ResetPlatform();
        const std::filesystem::path folder = std::filesystem::path(m_Folder / "home") / "gameservice";
        std::filesystem::create_directories(folder);
        gk::service::Open((folder / "store.json").string());
        gk::service::SetLocalPlayer("G:me", "Me", false, "");
        gk::service::AddPlayer("G:ann", "Ann", true, "");
        gk::service::AddLeaderboard("board", "Best runs");
        g_Results.clear();
    }
    void TearDown() override
    {
        gk::service::Close();
        ResetPlatform();
        ItemTest::TearDown();
    }
    static void ResetPlatform()
    {
        GameCenterBridgeResetForTests();
        *QE::SocialPlatforms::GameCenter::GetGameCenterPlatformStatics() =
            QE::SocialPlatforms::GameCenter::GameCenterPlatformStatics{};
        QE::SocialPlatforms::GameCenter::GameCenterPlatform::StaticConstructor();
    }
    // Lets the service answer and the frame's end deliver the answers.
    void Settle()
    {
        for (int i = 0; i < 8; ++i)
        {
            ASSERT_TRUE(gk::service::WaitIdle());
            ios::Host::Current()->MainRunLoop().RunUntilIdle();
            while (::GameCenter::QueuedCallbackCount() > 0)
                ::GameCenter::DeliverQueuedCallbacks();
        }
    }
    EngineSocialService* Service()
    {
        auto* service = New<EngineSocialService>("Social");
        service->add_AuthenticationFinished(static_cast<SocialResultHandler*>(mrt::DelegateNew(
            mrt::GetClass<SocialResultHandler>(), nullptr,
            mrt::ClassFindMethod(mrt::GetClass<SignInResults>(), "Signed", 1, 0))));
        return service;
    }
    static ScoresLoadedHandler* Scores()
    {
        return static_cast<ScoresLoadedHandler*>(
            mrt::DelegateNew(mrt::GetClass<ScoresLoadedHandler>(), nullptr,
                             mrt::ClassFindMethod(mrt::GetClass<SignInResults>(), "Scores", 2, 0)));
    }
};

TEST_F(EngineSocialTest, SignsInReportsAndLoadsThroughTheEnginesPlatform)
{
    EngineSocialService* service = Service();
    EXPECT_FALSE(service->IsAuthenticated());
    service->Authenticate(false);
    Settle();
    EXPECT_EQ(g_Results, (std::vector<std::string>{"signed in"}));
    EXPECT_TRUE(service->IsAuthenticated());
    EXPECT_EQ(U(service->UserName()), "Me");
    EXPECT_EQ(U(service->UserId()), "G:me");

    // Scores: one at a time, a refused one logged with the fixed text.
    service->QueueScore(S("missing"), 5, nullptr);
    service->QueueScore(S("board"), 300, nullptr);
    Settle();
    EXPECT_EQ(gk::service::StoredScore("board", "G:me"), 300);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(L::kScoreReportFailed) + L::kEngineScoreReportFailed));
    EXPECT_EQ(service->CurrentScore, nullptr);

    // Progress as doubles; an unlock reports 1.0.
    auto* achievement = New<QuietAchievement>("First");
    achievement->set_Id(S("first_run"));
    service->ReportAchievementProgress(achievement, 37);
    achievement->set_Id(S("second_run"));
    service->UnlockAchievement(achievement);
    Settle();
    EXPECT_EQ(gk::service::StoredPercent("G:me", "first_run"), 37.0);
    EXPECT_EQ(gk::service::StoredPercent("G:me", "second_run"), 1.0);

    // A leaderboard load keeps its board: all time, friends only as asked,
    // the entries in the board's order.
    service->LoadScores(S("board"), true, Scores());
    ASSERT_NE(service->CurrentLeaderboard, nullptr);
    EXPECT_EQ(service->CurrentLeaderboard->get_timeScope(), 2);
    EXPECT_EQ(service->CurrentLeaderboard->get_userScope(), 1);
    EXPECT_EQ(U(service->CurrentLeaderboard->get_id()), "board");
    Settle();
    EXPECT_EQ(g_Results.back(), "scores 1:G:me=300");
    service->LoadScores(S("board"), false, Scores());
    EXPECT_EQ(service->CurrentLeaderboard->get_userScope(), 0);
    Settle();
    EXPECT_EQ(g_Results.back(), "scores 1:G:me=300");
    service->LoadScores(S("missing"), false, Scores());
    Settle();
    EXPECT_EQ(g_Results.back(), "no scores");
    EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(L::kScoresLoadFailed) + L::kEngineScoresLoadFailed));
}

class InterstitialAdManagerTest : public ItemTest
{
protected:
    void SetUp() override
    {
        ItemTest::SetUp();
        plugins::AdvertisingSdk::Get().Reset();
    }
    void TearDown() override
    {
        plugins::AdvertisingSdk::Get().Reset();
        ItemTest::TearDown();
    }
    InterstitialAdManager* Manager(bool credentials)
    {
        const std::filesystem::path data = std::filesystem::path(m_Folder / "bundle") / "Data";
        std::filesystem::create_directories(data);
        if (credentials)
            std::ofstream(data / L::kAdvertisingConfigFile) << "app_id = id-123\napp_signature = sig-456\n";
        return New<InterstitialAdManager>("Ads");
    }
    plugins::AdvertisingSdk& Sdk() { return plugins::AdvertisingSdk::Get(); }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Run(0.1, 0.1);
    }
};

TEST_F(InterstitialAdManagerTest, TheStatesFollowRequestsAndTheSdksEvents)
{
    InterstitialAdManager* ads = Manager(true);
    EXPECT_EQ(Sdk().Calls(), (std::vector<std::string>{"start id-123 1"}));
    Sdk().SetTiming(1, 3, plugins::AdvertisingSdk::FinishReason::kDismissed);
    Sdk().ClearCalls();

    EXPECT_FALSE(ads->TryShowInterstitial()) << "the first request only caches";
    EXPECT_EQ(ads->State, 1);
    EXPECT_EQ(Sdk().Calls(), (std::vector<std::string>{"cache "}));
    EXPECT_FALSE(ads->TryShowInterstitial());
    Frames(2);
    EXPECT_EQ(ads->State, 2);

    // Granted: the show follows 2.0 s later; a second request schedules
    // nothing more.
    EXPECT_TRUE(ads->TryShowInterstitial());
    EXPECT_EQ(ads->State, 3);
    Frames(10);
    EXPECT_TRUE(ads->TryShowInterstitial());
    Frames(9);
    EXPECT_EQ(Sdk().Calls(), (std::vector<std::string>{"cache "})) << "no show before 2.0 s";
    Frames(2);
    EXPECT_EQ(Sdk().Calls(), (std::vector<std::string>{"cache ", "show "}));
    EXPECT_TRUE(ads->TryShowInterstitial()) << "showing";

    // A cached event while showing changes nothing.
    ads->OnInterstitialCached();
    EXPECT_EQ(ads->State, 3);
    // The finished event caches the next one; requests answer false until it
    // is cached.
    Frames(4);
    EXPECT_EQ(ads->State, 1);
    EXPECT_EQ(Sdk().Calls().back(), "cache ");
    ads->State = 1;
    EXPECT_FALSE(ads->TryShowInterstitial());

    // Load failures: while caching back to idle, otherwise nothing.
    ads->OnInterstitialFailedToLoad();
    EXPECT_EQ(ads->State, 0);
    ads->State = 2;
    ads->OnInterstitialFailedToLoad();
    EXPECT_EQ(ads->State, 2);
    ads->State = 0;
    ads->OnInterstitialCached();
    EXPECT_EQ(ads->State, 2) << "idle to cached";
}

TEST_F(InterstitialAdManagerTest, TheCheckAfterAFinishedInterstitialGetsFalse)
{
    InterstitialAdManager* ads = Manager(true);
    auto* popups = New<PopupManager>("Popups");
    // Showing: the popup check's request during the close is refused (a
    // request while showing would answer true and count as shown).
    ads->State = 3;
    ads->OnInterstitialFinished();
    EXPECT_FALSE(popups->IsAutomatic);
    EXPECT_EQ(ads->State, 1);
    EXPECT_EQ(Sdk().Calls().back(), "cache ");
    EXPECT_FALSE(ads->TryShowInterstitial());
}

TEST_F(InterstitialAdManagerTest, WithoutCredentialsTheSdkNeverStartsAndEveryRequestIsFalse)
{
    InterstitialAdManager* ads = Manager(false);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FALSE(ads->TryShowInterstitial());
        Frames(3);
    }
    EXPECT_FALSE(Sdk().IsStarted());
    EXPECT_EQ(ads->State, 1);
    EXPECT_EQ(Sdk().Calls(), (std::vector<std::string>{"cache "}));
}
} // namespace
} // namespace servicetest
