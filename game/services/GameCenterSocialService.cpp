/*
 * Connects the game's social service to the game-service plugin: the Do methods send requests
 * straight out, and the answers come back through the listener that Awake subscribes. Update pumps
 * the plugin recorded in the subscription list, and OnDestroy ends that subscription, so a service
 * without an entry there neither pumps nor has anything to undo. The two sign-in handlers write a
 * failure counter in the player preferences, which DoAuthenticate reads before an unforced
 * attempt. A successful sign-in also compares the player's id with the one in the main save before
 * the base class is told.
 */
#include "game/services/GameCenterSocialService.h"
#include "game/SaturatingSum.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/services/AnalyticsLogger.h"
#include "game/services/AppManager.h"
#include "game/services/GameLog.h"
#include "game/services/SaveData.h"
#include "game/services/SaveStream.h"
#include "game/services/StoredPreferences.h"
#include "platform/plugins/GameServicePlugin.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/device/PlayerPrefs.h"
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
plugins::GameServicePlugin& Plugin() { return plugins::GameServicePlugin::Get(); }

// A null managed text becomes an empty string, so the methods below can hand ids to the plugin
// without a check of their own.
std::string Utf8(mrt::String* text) { return text != nullptr ? ToUtf8(text) : std::string(); }

// Compares two managed texts by length, then by characters, with null counting as empty: null and
// "" are the same, while "ab" and "abc" differ at 2 against 3 before a character is read.
bool SameText(const mrt::String* a, const mrt::String* b)
{
    const int32_t na = a != nullptr ? a->length : 0;
    const int32_t nb = b != nullptr ? b->length : 0;
    // The na == 0 test comes before the pointers are used, because with two empty texts either one
    // may be null.
    return na == nb && (na == 0 || std::equal(a->chars, a->chars + na, b->chars));
}

// The plugin subscriptions of live services, so that a destroyed service
// stops hearing the plugin.
struct Subscription
{
    // Used only as an identity to find the entry again; it is compared with this and never
    // dereferenced.
    GameCenterSocialService* service;
    plugins::GameServicePlugin* plugin;
    // The number Subscribe returned; Unsubscribe needs it to end this listener.
    int id;
};
std::vector<Subscription>& Subscriptions()
{
    // Built on first use and shared by all services, so no order of static initialisation matters.
    static std::vector<Subscription> s_List;
    return s_List;
}
} // namespace

GameCenterSocialServiceStatics& GameCenterSocialService::Statics()
{
    return *mrt::StaticFields<GameCenterSocialServiceStatics>(mrt::GetClass<GameCenterSocialService>());
}

namespace
{
// The failed sign-ins in a row: 0 after a sign-in, one more after each
// failure.
int32_t StoredFailureCount()
{
    return StoredPreferenceInt(Utf8(GameCenterSocialService::Statics().AuthFailureCountKey), 0, INT32_MAX, 0);
}
} // namespace

void GameCenterSocialService::StaticConstructor()
{
    Statics().AuthFailureCountKey = ManagedText(L::kAuthFailureCountKey);
    // With a threshold of 1 a single failure is enough: a count of 0 passes the check in
    // DoAuthenticate (0 >= 1 is false), a count of 1 stops it. A threshold of 2 would allow one
    // more unforced attempt.
    Statics().AuthFailureThreshold = 1;
}

void GameCenterSocialService::Awake()
{
    SocialService::Awake();
    plugins::GameServicePlugin& plugin = Plugin();
    // A weak handle: answers for a service that is gone find nothing.
    const mrt::GCHandle handle = mrt::GCHandleNewWeak(this);
    // The listeners capture this lookup instead of the service itself and repeat it at each event,
    // so each of them must test the result for null before using it.
    auto target = [handle] { return static_cast<GameCenterSocialService*>(mrt::GCHandleGetTarget(handle)); };
    plugins::GameServicePlugin::Listener listener;
    listener.playerAuthenticated = [target] {
        if (auto* service = target())
            service->OnPlayerAuthenticated();
    };
    listener.playerFailedToAuthenticate = [target](const std::string& error) {
        if (auto* service = target())
            service->OnPlayerFailedToAuthenticate(ManagedText(error));
    };
    listener.reportScoreFinished = [target](const std::string& board) {
        if (auto* service = target())
            service->OnReportScoreFinished(ManagedText(board));
    };
    listener.reportScoreFailed = [target](const std::string& error) {
        if (auto* service = target())
            service->OnReportScoreFailed(ManagedText(error));
    };
    // Turns the plugin's entries into managed records in the order received, with the rank as text
    // and the score as a number. No entries give an empty list, not null, and the service is
    // looked up first so that nothing is built for one that is gone.
    listener.scoresRetrieved = [target](const std::vector<plugins::GameServiceScore>& entries) {
        auto* service = target();
        if (service == nullptr)
            return;
        ScoreRecordList* scores = NewList<ScoreRecord>();
        for (const plugins::GameServiceScore& entry : entries)
            ListAdd(scores, ScoreRecord::New(ManagedText(std::to_string(entry.rank)), ManagedText(entry.player), entry.value));
        service->OnScoresRetrieved(scores);
    };
    listener.scoresRetrieveFailed = [target](const std::string& error) {
        if (auto* service = target())
            service->OnScoresRetrieveFailed(ManagedText(error));
    };
    // The entry keeps the plugin beside the id, so Update and OnDestroy talk to the very plugin
    // that took the subscription.
    Subscriptions().push_back({this, &plugin, plugin.Subscribe(std::move(listener))});
}

void GameCenterSocialService::Update()
{
    for (const Subscription& s : Subscriptions())
        if (s.service == this)
        {
            s.plugin->Pump();
            // Listeners run inside Pump and may add or remove subscriptions, which can invalidate
            // the loop's position in the vector. Returning at once means that position is not used
            // again.
            return;
        }
}

// Removes this service's entry. The plugin is told first, since erasing the entry makes the
// iterator that holds the id unusable, and the loop must end there for the same reason.
void GameCenterSocialService::OnDestroy()
{
    auto& list = Subscriptions();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->service == this)
        {
            it->plugin->Unsubscribe(it->id);
            list.erase(it);
            return;
        }
}

bool GameCenterSocialService::IsAuthenticated() { return Plugin().IsPlayerAuthenticated(); }
mrt::String* GameCenterSocialService::UserName() { return ManagedText(Plugin().PlayerAlias()); }
mrt::String* GameCenterSocialService::UserId() { return ManagedText(Plugin().PlayerIdentifier()); }

// A forced call skips the counter altogether; an unforced one returns without raising any event
// when the limit is reached, so callers get no success or failure answer from it.
void GameCenterSocialService::DoAuthenticate(bool force)
{
    // After a failed or cancelled sign-in the game stops asking on its own;
    // a button press asks again.
    if (!force && StoredFailureCount() >= Statics().AuthFailureThreshold)
        return;
    Plugin().AuthenticateLocalPlayer(true);
}

void GameCenterSocialService::DoReportScore(mrt::String* leaderboardId, int32_t value)
{
    Plugin().ReportScore(static_cast<int64_t>(value), 0, Utf8(leaderboardId));
}

void GameCenterSocialService::DoReportProgress(mrt::String* id, int32_t progress)
{
    Plugin().ReportAchievement(Utf8(id), static_cast<float>(progress));
}

void GameCenterSocialService::DoUnlock(mrt::String* id) { Plugin().ReportAchievement(Utf8(id), 1.0f); }

void GameCenterSocialService::DoLoadScores(mrt::String* leaderboardId, bool friendsOnly)
{
    // The first five all-time ranks.
    Plugin().RetrieveScores(friendsOnly, 2, 1, 5, Utf8(leaderboardId));
}

void GameCenterSocialService::DoShowLeaderboard(mrt::String* leaderboardId)
{
    Plugin().ShowLeaderboard(2, Utf8(leaderboardId));
}

// Runs after each successful sign-in. Without a main store the id comparison is skipped, but the
// counter is still reset and the base class still told.
void GameCenterSocialService::OnPlayerAuthenticated()
{
    SaveData* store = AppManager::get_MainStore();
    mrt::String* key = ManagedText(L::kLastPlayerIdKey);
    mrt::String* stored = store != nullptr ? store->GetString(key) : nullptr;
    mrt::String* current = UserId();
    // With "A" stored and "B" signed in, the event carries both ids and "B" is then stored. With
    // nothing stored, "B" is stored without an event, and with "B" already stored neither the
    // event nor a save happens.
    if (store != nullptr && !SameText(stored, current))
    {
        // The first sign-in on a device has nothing to compare with.
        if (stored != nullptr && stored->length > 0 && AnalyticsLogger::get_Instance() != nullptr)
            AnalyticsLogger::CallLogEvent(AnalyticsLogger::get_Instance(), ManagedText(L::kPlayerChangedEvent),
                                          ManagedText(L::kPlayerChangedOldId), stored, ManagedText(L::kPlayerChangedNewId), current,
                                          ManagedText(L::kPlayerChangedNewAlias), UserName());
        // Written only after the event has used the old id, and saved at once so that the next
        // sign-in compares with this player.
        store->SetString(key, current);
        AppManager::SaveIfDirty();
    }
    // Reset before the base class hears of the success, so code that runs from there already finds
    // a count of 0.
    QE::PlayerPrefs::SetInt(Statics().AuthFailureCountKey, 0);
    OnAuthenticationSucceeded();
}

// Counts forced and unforced failures alike; the error text is not used.
void GameCenterSocialService::OnPlayerFailedToAuthenticate(mrt::String*)
{
    // The saturating sum keeps a count of INT32_MAX where it is. A wrap to a negative number would
    // fall below the threshold and let unforced sign-ins through again.
    QE::PlayerPrefs::SetInt(Statics().AuthFailureCountKey,
                            SaturatingAdd(StoredFailureCount(), 1));
    OnAuthenticationFailed();
}

// The answer always belongs to the current record of the score queue.
void GameCenterSocialService::OnReportScoreFinished(mrt::String*) { OnScoreReported(); }
void GameCenterSocialService::OnReportScoreFailed(mrt::String* error) { OnScoreReportFailed(error); }
void GameCenterSocialService::OnScoresRetrieved(ScoreRecordList* scores) { OnScoresLoaded(scores); }
void GameCenterSocialService::OnScoresRetrieveFailed(mrt::String* error) { OnScoresLoadFailed(error); }

namespace
{
// For methods that replace one of the base class; the plugin handlers and the Update and OnDestroy
// messages are registered as private instead.
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(GameCenterSocialService, SocialService, GameLiterals::kImage, "", "GameCenterSocialService")
{
    c.StaticField("AuthFailureCountKey", &GameCenterSocialServiceStatics::AuthFailureCountKey);
    c.StaticField("AuthFailureThreshold", &GameCenterSocialServiceStatics::AuthFailureThreshold);
    c.StaticConstructor<&GameCenterSocialService::StaticConstructor>();
    c.Method<&GameCenterSocialService::Constructor>(".ctor", kCtor);
    c.Method<&GameCenterSocialService::Awake>("Awake", kOverride);
    c.Method<&GameCenterSocialService::Update>("Update", mrt::kMethodPrivate);
    c.Method<&GameCenterSocialService::OnDestroy>("OnDestroy", mrt::kMethodPrivate);
    c.Method<&GameCenterSocialService::IsAvailable>("IsAvailable", kOverride);
    c.Method<&GameCenterSocialService::IsAuthenticated>("IsAuthenticated", kOverride);
    c.Method<&GameCenterSocialService::UserName>("UserName", kOverride);
    c.Method<&GameCenterSocialService::UserId>("UserId", kOverride);
    c.Method<&GameCenterSocialService::DoAuthenticate>("DoAuthenticate", kOverride);
    // This operation, the two extra actions and DoShowAchievements have empty bodies in the
    // header. They are registered as overrides all the same, so a virtual call ends in a method
    // that does nothing.
    c.Method<&GameCenterSocialService::DoSignOut>("DoSignOut", kOverride);
    c.Method<&GameCenterSocialService::DoReportScore>("DoReportScore", kOverride);
    c.Method<&GameCenterSocialService::DoReportProgress>("DoReportProgress", kOverride);
    c.Method<&GameCenterSocialService::DoUnlock>("DoUnlock", kOverride);
    c.Method<&GameCenterSocialService::DoLoadScores>("DoLoadScores", kOverride);
    c.Method<&GameCenterSocialService::DoExtraActionOne>("DoExtraActionOne", kOverride);
    c.Method<&GameCenterSocialService::DoExtraActionTwo>("DoExtraActionTwo", kOverride);
    c.Method<&GameCenterSocialService::DoShowLeaderboard>("DoShowLeaderboard", kOverride);
    c.Method<&GameCenterSocialService::DoShowAchievements>("DoShowAchievements", kOverride);
    c.Method<&GameCenterSocialService::OnPlayerAuthenticated>("OnPlayerAuthenticated", mrt::kMethodPrivate);
    c.Method<&GameCenterSocialService::OnPlayerFailedToAuthenticate>("OnPlayerFailedToAuthenticate",
                                                                     mrt::kMethodPrivate);
    c.Method<&GameCenterSocialService::OnReportScoreFinished>("OnReportScoreFinished", mrt::kMethodPrivate);
    c.Method<&GameCenterSocialService::OnReportScoreFailed>("OnReportScoreFailed", mrt::kMethodPrivate);
    c.Method<&GameCenterSocialService::OnScoresRetrieved>("OnScoresRetrieved", mrt::kMethodPrivate);
    c.Method<&GameCenterSocialService::OnScoresRetrieveFailed>("OnScoresRetrieveFailed", mrt::kMethodPrivate);
}
} // namespace Game
