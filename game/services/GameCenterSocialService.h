#pragma once
// The social service on the device: the fourteen platform operations mapped
// onto the game-service plugin, with silent sign-ins limited by a counter of
// failures kept in the player preferences, and a change of the signed-in
// player sent to analytics and stored in the save. The plugin's events reach
// the handlers on the main thread, from the plugin's pump in Update.
#include "game/services/SocialService.h"

namespace Game
{
struct GameCenterSocialServiceStatics
{
    mrt::String* AuthFailureCountKey;
    int32_t AuthFailureThreshold;
};

struct GameCenterSocialService : SocialService
{
    static GameCenterSocialServiceStatics& Statics();
    static void StaticConstructor();

    void Constructor() { SocialService::Constructor(); }
    void Awake();
    void Update();
    void OnDestroy();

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
    void DoShowAchievements() {}

    // The plugin's events.
    void OnPlayerAuthenticated();
    void OnPlayerFailedToAuthenticate(mrt::String* error);
    void OnReportScoreFinished(mrt::String* leaderboardId);
    void OnReportScoreFailed(mrt::String* error);
    void OnScoresRetrieved(ScoreRecordList* scores);
    void OnScoresRetrieveFailed(mrt::String* error);
};
} // namespace Game
