#pragma once
// The game's single front for the platform's game service: signing in,
// reporting scores (strictly one at a time, in queue order), achievement
// progress and unlocks, leaderboard loads and the platform's own views. The
// base class owns what does not depend on the platform; each variant
// implements the fourteen platform operations and answers the asynchronous
// ones later through the result operations.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
namespace SocialPlatforms
{
struct SocialLeaderboard;
}
} // namespace QuarnEngine

namespace Game
{
// A callback taking a result flag: sign-in results and score reports.
struct SocialResultHandler : mrt::MulticastDelegate
{
    void Invoke(bool success);
};

// One loaded leaderboard entry.
struct ScoreRecord : mrt::Object
{
    mrt::String* Rank;
    mrt::String* Player;
    int64_t Value;

    static ScoreRecord* New(mrt::String* rank, mrt::String* player, int64_t value);
};
using ScoreRecordList = mrt::corlib::List<ScoreRecord*>;

struct ScoresLoadedHandler : mrt::MulticastDelegate
{
    void Invoke(bool success, ScoreRecordList* scores);
};

// A score waiting to be sent.
struct PendingScore : mrt::Object
{
    mrt::String* LeaderboardId;
    int32_t Value;
    SocialResultHandler* Callback;

    static PendingScore* New(mrt::String* leaderboardId, int32_t value, SocialResultHandler* callback);
};
using PendingScoreList = mrt::corlib::List<PendingScore*>;

// The achievement component: its identifier, and the two operations the
// social service calls on it (re-examine the condition; it was unlocked).
struct AchievementInfo : QuarnEngine::MonoBehaviour
{
    mrt::String* Id;

    mrt::String* get_Id() { return Id; }
    void set_Id(mrt::String* value) { Id = value; }
    static void CallEvaluate(AchievementInfo* achievement);
    static void CallOnUnlocked(AchievementInfo* achievement);
};
using AchievementList = mrt::corlib::List<AchievementInfo*>;

struct AchievementDefinition : mrt::Object
{
    mrt::String* Id;
    AchievementInfo* Prefab;
};

struct SocialService;
struct SocialServiceStatics
{
    SocialService* Instance;
    mrt::String* DefaultLeaderboardId;
};

struct SocialService : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<AchievementDefinition*>* Definitions;
    SocialResultHandler* AuthenticationFinished;
    PendingScoreList* PendingScores;
    PendingScore* CurrentScore;
    ScoresLoadedHandler* ScoresCallback;
    AchievementList* Achievements;

    static SocialServiceStatics& Statics();
    static void StaticConstructor();
    static SocialService* get_Instance() { return Statics().Instance; }

    void Constructor();
    void Awake();

    // The platform operations, through the class's virtual table.
    bool IsAvailable();
    bool IsAuthenticated();
    mrt::String* UserName();
    mrt::String* UserId();

    void add_AuthenticationFinished(SocialResultHandler* handler);
    void remove_AuthenticationFinished(SocialResultHandler* handler);
    void Authenticate(bool force);
    void SignOut();
    void QueueScore(mrt::String* leaderboardId, int32_t value, SocialResultHandler* callback);
    void ReportScore(int32_t value);
    // Sends the next queued score when none is waiting for its answer.
    void FlushPending();
    void ReportAchievementProgress(AchievementInfo* achievement, int32_t progress);
    void UnlockAchievement(AchievementInfo* achievement);
    void LoadScores(mrt::String* leaderboardId, bool friendsOnly, ScoresLoadedHandler* callback);
    void ShowLeaderboard(mrt::String* leaderboardId);
    void ShowAchievements();
    void ExtraActionOne();
    void ExtraActionTwo();
    void RefreshAchievements();
    AchievementInfo* FindAchievement(mrt::String* id);

    // Results, called by the variants.
    void OnAuthenticationSucceeded();
    void OnAuthenticationFailed();
    void OnSignedOut();
    void OnScoreReported();
    void OnScoreReportFailed(mrt::String* reason);
    void OnScoresLoaded(ScoreRecordList* scores);
    void OnScoresLoadFailed(mrt::String* reason);

    void SendNextScore();
    void RaiseAuthenticationFinished(bool success);
};

// For platforms without a game service: every request fails at once.
struct InertSocialService : SocialService
{
    void Constructor() { SocialService::Constructor(); }
    bool IsAvailable() { return false; }
    bool IsAuthenticated() { return false; }
    mrt::String* UserName();
    mrt::String* UserId();
    void DoAuthenticate(bool) { OnAuthenticationFailed(); }
    void DoSignOut() {}
    void DoReportScore(mrt::String* leaderboardId, int32_t value);
    void DoReportProgress(mrt::String*, int32_t) {}
    void DoUnlock(mrt::String*) {}
    void DoLoadScores(mrt::String* leaderboardId, bool friendsOnly);
    void DoExtraActionOne() {}
    void DoExtraActionTwo() {}
    void DoShowLeaderboard(mrt::String*) {}
    void DoShowAchievements() {}
};

// Timed simulated answers: a forced sign-in succeeds after a delay, a
// leaderboard load answers after another with one fixed entry.
struct SimulatedSocialService : SocialService
{
    bool IgnoreUnforced;
    float AuthenticationDelay;
    float ScoreLoadDelay;
    bool SignedIn;

    // The one entry of a simulated leaderboard.
    static constexpr int64_t kSimulatedScore = 10000000;

    void Constructor();
    bool IsAvailable() { return true; }
    bool IsAuthenticated() { return SignedIn; }
    mrt::String* UserName();
    mrt::String* UserId();
    void DoAuthenticate(bool force);
    void DoSignOut();
    void DoReportScore(mrt::String* leaderboardId, int32_t value);
    void DoReportProgress(mrt::String* id, int32_t progress);
    void DoUnlock(mrt::String* id);
    void DoLoadScores(mrt::String* leaderboardId, bool friendsOnly);
    void DoExtraActionOne();
    void DoExtraActionTwo();
    void DoShowLeaderboard(mrt::String* leaderboardId);
    void DoShowAchievements();
    void FinishAuthentication();
    void FinishLoadScores();
};

// Over the engine's social API: the local user, score and progress reports,
// leaderboard objects and the engine's views.
struct EngineSocialService : SocialService
{
    QuarnEngine::SocialPlatforms::SocialLeaderboard* CurrentLeaderboard;

    void Constructor() { SocialService::Constructor(); }
    bool IsAvailable() { return true; }
    bool IsAuthenticated();
    mrt::String* UserName();
    mrt::String* UserId();
    void DoAuthenticate(bool force);
    void DoSignOut() {}
    void DoReportScore(mrt::String* leaderboardId, int32_t value);
    void DoReportProgress(mrt::String* id, int32_t progress);
    void DoUnlock(mrt::String* id);
    void DoLoadScores(mrt::String* leaderboardId, bool friendsOnly);
    void DoExtraActionOne() {}
    void DoExtraActionTwo() {}
    void DoShowLeaderboard(mrt::String* leaderboardId);
    void DoShowAchievements();

    void OnAuthenticateResult(bool success);
    void OnReportScoreResult(bool success);
    void OnReportProgressResult(bool /*success*/) {}
    void OnLoadScoresResult(bool success);
};
} // namespace Game
