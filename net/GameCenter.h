#pragma once
// The game-service bridge: the operations the managed GameCenterPlatform
// reaches through its internal calls, and the queue of answers that the
// player loop hands to scripts one per frame. Answers go to static methods
// of GameCenterPlatform by name, at once ("direct") or through the queue.
// Without the platform's game-service framework the bridge is unavailable:
// authentication answers 0 at once, the user is empty, the user image is a
// default texture and friends answer 0.
#include "scripting/ScriptingTypes.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An entry value meaning "call the method without an argument".
enum { kCallbackNoArgument = -1000 };

class GameCenter
{
public:
    static void Authenticate();
    static bool IsAuthenticated();
    static std::string GetUserName();
    static std::string GetUserID();
    static bool IsUnderage();
    // The stored image while authenticated; otherwise the stored default
    // image (made once, 76 x 76).
    static ScriptingObjectPtr GetUserImage();
    static void LoadFriends();
    static void LoadUsers(const std::vector<std::string>& playerIDs);
    static void LoadAchievementDescriptions();
    static void LoadAchievements();
    static void ReportProgress(const std::string& identifier, double percent);
    static void ReportScore(int64_t score, const std::string& board);
    static void LoadScores(const std::string& board);
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
    static void ShowSpecificLeaderboardUI(const std::string& board, int32_t timeScope);
    static void ResetAllAchievements();
    static void ShowDefaultAchievementBanner(bool flag);
    static bool IsAvailable();

    // Appends an answer; any thread.
    static void QueueCallback(const char* method, int32_t argument);
    // Delivers the oldest queued answer, if any (one per frame).
    static void DeliverQueuedCallbacks();
    static size_t QueuedCallbackCount();
};

// The native record behind a managed GcLeaderboard load. The platform's
// leaderboard object lives with the framework; without it there is none.
struct GameCenterLeaderboard
{
    void* platformLeaderboard = nullptr;
    ScriptingObjectPtr owner = nullptr;
    // Cleared by Dispose: a load still under way then delivers nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    static GameCenterLeaderboard* LoadScores(ScriptingObjectPtr owner);
    static GameCenterLeaderboard* LoadScoresWithUsers(ScriptingObjectPtr owner, const std::vector<std::string>& ids);
    void SetupAndLoad(const std::string& board, int32_t start, int32_t length, int32_t playerScope, int32_t timeScope);
    bool IsLoading() const;
    // Releases the platform's leaderboard; the record stays.
    void Dispose();
    // Disposes and frees a record (null: nothing).
    static void Destroy(GameCenterLeaderboard* record);
};

// The four forms of a by-name call of a GameCenterPlatform static method.
void InvokeGameCenterCallback(const char* method);
void InvokeGameCenterCallback(const char* method, int32_t argument);
void InvokeGameCenterCallback(const char* method, ScriptingArrayPtr array);
void InvokeGameCenterCallback(const char* method, void* objectOrRecord, int32_t index, bool isRecord);
// Test hook: forgets the framework load, the bridge, its caches and the queue.
void GameCenterBridgeResetForTests();
