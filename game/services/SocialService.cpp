/*
 * Connects the game to a social platform: sign-in, leaderboard scores and achievements. The base
 * service holds the shared state and calls the platform's operations through the runtime's virtual
 * methods; a backend answers by calling the base's On... methods, either inside the call or later,
 * and these inform the waiting callbacks. Scores go out one at a time from a queue, and each
 * answer sends the next. The three backends refuse scores outright, simulate answers with logs and
 * delays, or forward to the engine's social API. The registrations must agree with the names used
 * for lookup.
 */
#include "game/services/SocialService.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/services/AppManager.h"
#include "game/services/GameLog.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/social/GameCenterPlatform.h"
#include <algorithm>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;

namespace
{
// The platform operations in slot order, with their parameter counts.
enum Slot
{
    // These values index the kSlots table in SlotMethod, so an operation added or moved here has
    // to be added or moved there too.
    kIsAvailable,
    kIsAuthenticated,
    kUserName,
    kUserId,
    kDoAuthenticate,
    kDoSignOut,
    kDoReportScore,
    kDoReportProgress,
    kDoUnlock,
    kDoLoadScores,
    kDoExtraActionOne,
    kDoExtraActionTwo,
    kDoShowLeaderboard,
    kDoShowAchievements,
    // Sizes both the name table and the method cache, so it has to stay last.
    kSlotCount
};

// Finds the base class's method for an operation by name and parameter count, and remembers it, so
// the search runs once per slot. A name or count that matches no registered method raises
// MissingMethodException instead of calling through null.
const mrt::MethodInfo* SlotMethod(Slot slot)
{
    static const struct
    {
        const char* name;
        int parameters;
    } kSlots[kSlotCount] = {{"IsAvailable", 0},       {"IsAuthenticated", 0},  {"UserName", 0},
                            {"UserId", 0},            {"DoAuthenticate", 1},   {"DoSignOut", 0},
                            {"DoReportScore", 2},     {"DoReportProgress", 2}, {"DoUnlock", 1},
                            {"DoLoadScores", 2},      {"DoExtraActionOne", 0}, {"DoExtraActionTwo", 0},
                            {"DoShowLeaderboard", 1}, {"DoShowAchievements", 0}};
    static const mrt::MethodInfo* s_Methods[kSlotCount] = {};
    if (s_Methods[slot] == nullptr)
    {
        s_Methods[slot] =
            mrt::ClassFindMethod(mrt::GetClass<SocialService>(), kSlots[slot].name, kSlots[slot].parameters, 1 | 8);
        if (s_Methods[slot] == nullptr)
            mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", kSlots[slot].name);
    }
    return s_Methods[slot];
}

// Calls the override belonging to the service's actual class. Nothing here checks the arguments or
// the result type against the operation, so they must agree with its registered signature:
// kDoReportScore takes a text and a 32-bit integer, and kIsAvailable needs R to be bool.
template<class R = void, class... A>
R CallSlot(Slot slot, SocialService* service, A... args)
{
    return mrt::CallVirtual<R>(SlotMethod(slot), service, args...);
}

// Looks up a method without parameters on the achievement base class. It keeps no cache of its
// own; its callers hold the result in a function static.
const mrt::MethodInfo* AchievementMethod(const char* name)
{
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<AchievementInfo>(), name, 0, 1 | 8);
    if (method == nullptr)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "MissingMethodException", name);
    return method;
}

// Lets log messages be put together from texts that may be null.
std::string Utf8(mrt::String* text) { return text != nullptr ? ToUtf8(text) : std::string(); }

// Ordinal text comparison (two nulls are equal).
bool SameText(const mrt::String* a, const mrt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // The lengths are compared first, so the character comparison cannot run past the end of b:
    // "ab" against "abc" is settled without reading a character.
    return a->length == b->length && std::equal(a->chars, a->chars + a->length, b->chars);
}

// Delegates with the same entries, in order.
bool SameCallback(mrt::Delegate* a, mrt::Delegate* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // The counts have to agree before the entries are compared, since the loop asks both delegates
    // for the same indexes.
    const int32_t count = mrt::DelegateEntryCount(a);
    if (count != mrt::DelegateEntryCount(b))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        const mrt::Delegate* x = mrt::DelegateEntry(a, i);
        const mrt::Delegate* y = mrt::DelegateEntry(b, i);
        // Method and target decide, not the delegate objects, so two delegates made separately for
        // the same method of the same object count as equal.
        if (x->method != y->method || x->target != y->target)
            return false;
    }
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Records and callbacks

void SocialResultHandler::Invoke(bool success)
{
    // The argument array holds the address of a plain value, so success must stay alive until the
    // call returns, which a parameter does.
    void* args[1] = {&success};
    mrt::InvokeDelegate(this, args);
}

void ScoresLoadedHandler::Invoke(bool success, ScoreRecordList* scores)
{
    // The bool goes in by address but the list as the reference itself; on a failed load the list
    // is null.
    void* args[2] = {&success, scores};
    mrt::InvokeDelegate(this, args);
}

ScoreRecord* ScoreRecord::New(mrt::String* rank, mrt::String* player, int64_t value)
{
    auto* record = static_cast<ScoreRecord*>(mrt::ObjectNew(mrt::GetClass<ScoreRecord>()));
    record->Rank = rank;
    record->Player = player;
    record->Value = value;
    return record;
}

// Keeps the callback together with its score, so that the answer to a queued report reaches the
// caller who queued that score.
PendingScore* PendingScore::New(mrt::String* leaderboardId, int32_t value, SocialResultHandler* callback)
{
    auto* score = static_cast<PendingScore*>(mrt::ObjectNew(mrt::GetClass<PendingScore>()));
    score->LeaderboardId = leaderboardId;
    score->Value = value;
    score->Callback = callback;
    return score;
}

// Dispatches through the runtime because Evaluate is registered as abstract here and the
// achievement's own class supplies it. The method is looked up on the first call only.
void AchievementInfo::CallEvaluate(AchievementInfo* achievement)
{
    static const mrt::MethodInfo* s_Method = AchievementMethod("Evaluate");
    mrt::CallVirtual<void>(s_Method, achievement);
}

void AchievementInfo::CallOnUnlocked(AchievementInfo* achievement)
{
    static const mrt::MethodInfo* s_Method = AchievementMethod("OnUnlocked");
    mrt::CallVirtual<void>(s_Method, achievement);
}

// ---------------------------------------------------------------------------
// SocialService

SocialServiceStatics& SocialService::Statics()
{
    return *mrt::StaticFields<SocialServiceStatics>(mrt::GetClass<SocialService>());
}

void SocialService::StaticConstructor()
{
    // The leaderboard that ReportScore uses when the caller names none.
    Statics().DefaultLeaderboardId = ManagedText(GameLiterals::kDefaultLeaderboardId);
}

// The queue and the achievement list must exist before any other method runs, so a backend with a
// constructor of its own has to call this one.
void SocialService::Constructor()
{
    PendingScores = NewList<PendingScore>();
    Achievements = NewList<AchievementInfo>();
}

void SocialService::Awake()
{
    // Published before the definitions are looked at, so a service without achievements can be
    // found as well. A later service's Awake replaces the earlier one.
    Statics().Instance = this;
    if (Definitions == nullptr)
        return;
    // The list keeps the order of the definitions, which decides what FindAchievement returns when
    // two share an id. An empty definition raises and ends the loop, with the achievements before
    // it already added.
    for (int64_t i = 0; i < Definitions->Length(); ++i)
    {
        AchievementDefinition* definition = Definitions->Items()[i];
        if (definition == nullptr)
            mrt::RaiseNullReference();
        AchievementInfo* achievement = QE::Object::Instantiate(definition->Prefab);
        if (achievement == nullptr)
            mrt::RaiseNullReference();
        achievement->get_transform()->set_parent(get_transform());
        achievement->get_gameObject()->set_name(definition->Prefab->get_gameObject()->get_name());
        // The id comes from the definition and replaces whatever the prefab held, so one prefab
        // can serve several achievements.
        achievement->set_Id(definition->Id);
        ListAdd(Achievements, achievement);
    }
}

// These four queries go through the slots, so code in the base class, such as
// OnAuthenticationSucceeded, gets the backend's answer and not one of its own.
bool SocialService::IsAvailable() { return CallSlot<bool>(kIsAvailable, this); }
bool SocialService::IsAuthenticated() { return CallSlot<bool>(kIsAuthenticated, this); }
mrt::String* SocialService::UserName() { return CallSlot<mrt::String*>(kUserName, this); }
mrt::String* SocialService::UserId() { return CallSlot<mrt::String*>(kUserId, this); }

void SocialService::add_AuthenticationFinished(SocialResultHandler* handler)
{
    // Combining yields the delegate to use from now on, so the result has to be stored back;
    // handlers added earlier stay in it.
    AuthenticationFinished = static_cast<SocialResultHandler*>(mrt::DelegateCombine(AuthenticationFinished, handler));
}

void SocialService::remove_AuthenticationFinished(SocialResultHandler* handler)
{
    AuthenticationFinished = static_cast<SocialResultHandler*>(mrt::DelegateRemove(AuthenticationFinished, handler));
}

// When already signed in, the success event is raised inside this call, so a handler must be added
// beforehand to hear it. Otherwise the backend decides what force means: the simulated one may
// ignore an unforced request, and the engine one does not look at it.
void SocialService::Authenticate(bool force)
{
    if (IsAuthenticated())
        OnAuthenticationSucceeded();
    else
        CallSlot(kDoAuthenticate, this, force);
}

void SocialService::SignOut() { CallSlot(kDoSignOut, this); }

// Adds the score at the end of the queue and sends it at once only if no report is under way. With
// A still unanswered, a queued B waits until A's success or failure calls SendNextScore.
void SocialService::QueueScore(mrt::String* leaderboardId, int32_t value, SocialResultHandler* callback)
{
    ListAdd(PendingScores, PendingScore::New(leaderboardId, value, callback));
    if (CurrentScore == nullptr)
        SendNextScore();
}

// Sends to the default leaderboard without a callback, so a failure shows only in the log.
void SocialService::ReportScore(int32_t value) { QueueScore(Statics().DefaultLeaderboardId, value, nullptr); }

// Restarts an idle queue. While a report is under way it does nothing, as a second one would
// replace CurrentScore and the first answer would go to the wrong callback.
void SocialService::FlushPending()
{
    if (CurrentScore == nullptr)
        SendNextScore();
}

void SocialService::ReportAchievementProgress(AchievementInfo* achievement, int32_t progress)
{
    if (achievement == nullptr)
        mrt::RaiseNullReference();
    CallSlot(kDoReportProgress, this, achievement->get_Id(), progress);
}

// The achievement's own OnUnlocked runs directly after the request and does not wait for the
// platform's answer.
void SocialService::UnlockAchievement(AchievementInfo* achievement)
{
    if (achievement == nullptr)
        mrt::RaiseNullReference();
    CallSlot(kDoUnlock, this, achievement->get_Id());
    AchievementInfo::CallOnUnlocked(achievement);
}

// Only one callback is kept, so a load started by another caller ends the earlier caller's wait.
// Asking again with an equal callback gives it no failure first; it just gets the new answer.
void SocialService::LoadScores(mrt::String* leaderboardId, bool friendsOnly, ScoresLoadedHandler* callback)
{
    // A caller still waiting is told that its load is off.
    if (ScoresCallback != nullptr && !SameCallback(ScoresCallback, callback))
        ScoresCallback->Invoke(false, nullptr);
    // Stored before the backend is called, because a backend may answer inside the call, as the
    // inert one does, and the answer must find the new callback.
    ScoresCallback = callback;
    CallSlot(kDoLoadScores, this, leaderboardId, friendsOnly);
}

void SocialService::ShowLeaderboard(mrt::String* leaderboardId) { CallSlot(kDoShowLeaderboard, this, leaderboardId); }
void SocialService::ShowAchievements() { CallSlot(kDoShowAchievements, this); }
void SocialService::ExtraActionOne() { CallSlot(kDoExtraActionOne, this); }
void SocialService::ExtraActionTwo() { CallSlot(kDoExtraActionTwo, this); }

void SocialService::RefreshAchievements()
{
    for (int32_t i = 0; i < ListCount(Achievements); ++i)
        AchievementInfo::CallEvaluate(ListAt(Achievements, i));
}

// Compares the characters of the ids, case included, and returns the first match. An unknown id is
// logged and gives null, so callers have to test the result.
AchievementInfo* SocialService::FindAchievement(mrt::String* id)
{
    for (int32_t i = 0; i < ListCount(Achievements); ++i)
    {
        AchievementInfo* achievement = ListAt(Achievements, i);
        if (SameText(achievement->get_Id(), id))
            return achievement;
    }
    LogError(std::string(GameLiterals::kAchievementNotFound) + Utf8(id));
    return nullptr;
}

void SocialService::RaiseAuthenticationFinished(bool success)
{
    if (AuthenticationFinished != nullptr)
        AuthenticationFinished->Invoke(success);
}

void SocialService::OnAuthenticationSucceeded()
{
    // The player's name is stored before the event goes out, so a handler can already read it.
    // Without a main store the name is skipped, but the event is still raised.
    if (AppManager::get_HasMainStore())
        AppManager::SetString(ManagedText(GameLiterals::kPlayerNameKey), NameOrEmpty(UserName()));
    RaiseAuthenticationFinished(true);
}

// A failed sign-in and a sign-out both raise false, so a handler cannot tell them apart by the
// argument.
void SocialService::OnAuthenticationFailed() { RaiseAuthenticationFinished(false); }
void SocialService::OnSignedOut() { RaiseAuthenticationFinished(false); }

// The callback runs while CurrentScore is still set. A score queued from inside it is therefore
// only added to the list, and the SendNextScore below sends it when its turn comes.
void SocialService::OnScoreReported()
{
    if (CurrentScore != nullptr && CurrentScore->Callback != nullptr)
        CurrentScore->Callback->Invoke(true);
    SendNextScore();
}

// A failed score is not put back: its callback hears false and the queue moves on, so a caller who
// wants another try has to queue it again.
void SocialService::OnScoreReportFailed(mrt::String* reason)
{
    LogError(std::string(GameLiterals::kScoreReportFailed) + Utf8(reason));
    if (CurrentScore != nullptr && CurrentScore->Callback != nullptr)
        CurrentScore->Callback->Invoke(false);
    SendNextScore();
}

void SocialService::OnScoresLoaded(ScoreRecordList* scores)
{
    if (ScoresCallback != nullptr)
        ScoresCallback->Invoke(true, scores);
}

// The reason goes to the log only; the callback gets false and no list.
void SocialService::OnScoresLoadFailed(mrt::String* reason)
{
    LogError(std::string(GameLiterals::kScoresLoadFailed) + Utf8(reason));
    if (ScoresCallback != nullptr)
        ScoresCallback->Invoke(false, nullptr);
}

void SocialService::SendNextScore()
{
    // Cleared first, so that an empty queue leaves the service idle and the next QueueScore sends
    // directly.
    CurrentScore = nullptr;
    if (ListCount(PendingScores) == 0)
        return;
    // The score is made current and taken off the list before the backend is called, since the
    // answer may come inside that call. With A and B waiting and a backend that answers at once, A
    // is sent, its answer sends B from within, and B's answer finds the list empty and leaves
    // CurrentScore null.
    CurrentScore = ListAt(PendingScores, 0);
    ListRemoveAt(PendingScores, 0);
    CallSlot(kDoReportScore, this, CurrentScore->LeaderboardId, CurrentScore->Value);
}

// ---------------------------------------------------------------------------
// InertSocialService

mrt::String* InertSocialService::UserName() { return ManagedText(""); }
// The name and id are empty texts, not null.
mrt::String* InertSocialService::UserId() { return ManagedText(""); }

// Fails inside the call, so each queued score is answered at once and the queue does not stall on
// a backend that will never report.
void InertSocialService::DoReportScore(mrt::String*, int32_t)
{
    OnScoreReportFailed(ManagedText(GameLiterals::kSocialUnsupported));
}

// Answers with a failure straight away, so a caller waiting for scores is not left without an
// answer.
void InertSocialService::DoLoadScores(mrt::String*, bool)
{
    OnScoresLoadFailed(ManagedText(GameLiterals::kSocialUnsupported));
}

// ---------------------------------------------------------------------------
// SimulatedSocialService

void SimulatedSocialService::Constructor()
{
    // Creates the base's lists; the defaults below belong to the simulation alone.
    SocialService::Constructor();
    IgnoreUnforced = true;
    AuthenticationDelay = 2.0f;
    ScoreLoadDelay = 1.0f;
}

mrt::String* SimulatedSocialService::UserName() { return ManagedText(GameLiterals::kSimulatedUserName); }
mrt::String* SimulatedSocialService::UserId() { return ManagedText(GameLiterals::kSimulatedUserId); }

void SimulatedSocialService::DoAuthenticate(bool force)
{
    // An ignored request raises no event, so a caller waiting for AuthenticationFinished hears
    // nothing from it.
    if (!force && IgnoreUnforced)
        return;
    // The engine finds the delayed method by this text, so it has to equal the name registered for
    // the class below.
    mrt::String* method = ManagedText("FinishAuthentication");
    // Dropping a call that is still waiting restarts the delay, so repeated requests finish once.
    // With a delay of 2 seconds, requests at 0 and 1 give a single sign-in at 3.
    CancelInvoke(method);
    Invoke(method, AuthenticationDelay);
}

void SimulatedSocialService::FinishAuthentication()
{
    // Set before the event, so handlers already find the service signed in.
    SignedIn = true;
    OnAuthenticationSucceeded();
}

void SimulatedSocialService::DoSignOut()
{
    LogInfo(GameLiterals::kSimulatedSignOut);
    // Cleared before the event, so handlers already find the service signed out.
    SignedIn = false;
    OnSignedOut();
}

// Each score succeeds inside the call, which sends the next one from within; the queue is empty
// again before the first QueueScore returns.
void SimulatedSocialService::DoReportScore(mrt::String*, int32_t) { OnScoreReported(); }

void SimulatedSocialService::DoReportProgress(mrt::String* id, int32_t progress)
{
    LogInfo(std::string(GameLiterals::kSimulatedProgress) + Utf8(id) + GameLiterals::kSeparator +
            std::to_string(progress));
}

void SimulatedSocialService::DoUnlock(mrt::String* id)
{
    LogInfo(std::string(GameLiterals::kSimulatedUnlock) + Utf8(id));
}

// Works like the delayed sign-in: a new request replaces the one still waiting, so OnScoresLoaded
// runs once, after the last request's delay.
void SimulatedSocialService::DoLoadScores(mrt::String*, bool)
{
    mrt::String* method = ManagedText("FinishLoadScores");
    CancelInvoke(method);
    Invoke(method, ScoreLoadDelay);
}

// Answers with a list of one fixed record, whichever leaderboard was asked for.
void SimulatedSocialService::FinishLoadScores()
{
    ScoreRecordList* scores = NewList<ScoreRecord>();
    ListAdd(scores, ScoreRecord::New(ManagedText(GameLiterals::kSimulatedRank),
                                     ManagedText(GameLiterals::kSimulatedPlayer), kSimulatedScore));
    OnScoresLoaded(scores);
}

void SimulatedSocialService::DoExtraActionOne() { LogInfo(GameLiterals::kSimulatedExtraOne); }
void SimulatedSocialService::DoExtraActionTwo() { LogInfo(GameLiterals::kSimulatedExtraTwo); }

void SimulatedSocialService::DoShowLeaderboard(mrt::String* leaderboardId)
{
    LogInfo(std::string(GameLiterals::kSimulatedShowLeaderboard) + Utf8(leaderboardId));
}

void SimulatedSocialService::DoShowAchievements() { LogInfo(GameLiterals::kSimulatedShowAchievements); }

// ---------------------------------------------------------------------------
// EngineSocialService

namespace
{
using EngineResult = mrt::corlib::Action1<bool>;

// Binds a one-parameter method of the service by its registered name, so the text passed in has to
// match a registration of EngineSocialService below.
EngineResult* EngineCallback(EngineSocialService* service, const char* name)
{
    return BoundDelegate<EngineResult>(service, name, 1);
}

// Raises when the engine has no local user, so the callers can use the result without a test.
QE::SocialPlatforms::SocialLocalUser* LocalUser()
{
    QE::SocialPlatforms::SocialLocalUser* user = QE::Social::get_localUser();
    if (user == nullptr)
        mrt::RaiseNullReference();
    return user;
}
} // namespace

bool EngineSocialService::IsAuthenticated() { return LocalUser()->get_authenticated(); }
mrt::String* EngineSocialService::UserName() { return LocalUser()->get_userName(); }
mrt::String* EngineSocialService::UserId() { return LocalUser()->get_id(); }

// The force flag is not used: each request goes to the engine.
void EngineSocialService::DoAuthenticate(bool)
{
    LocalUser()->Authenticate(EngineCallback(this, "OnAuthenticateResult"));
}

void EngineSocialService::OnAuthenticateResult(bool success)
{
    if (success)
        OnAuthenticationSucceeded();
    else
        OnAuthenticationFailed();
}

// The engine's answer carries only success or failure, not which score it is for. That is enough
// because the base has no more than one report under way, held in CurrentScore.
void EngineSocialService::DoReportScore(mrt::String* leaderboardId, int32_t value)
{
    QE::Social::ReportScore(value, leaderboardId, EngineCallback(this, "OnReportScoreResult"));
}

void EngineSocialService::OnReportScoreResult(bool success)
{
    if (success)
        OnScoreReported();
    else
        OnScoreReportFailed(ManagedText(GameLiterals::kEngineScoreReportFailed));
}

void EngineSocialService::DoReportProgress(mrt::String* id, int32_t progress)
{
    QE::Social::ReportProgress(id, static_cast<double>(progress), EngineCallback(this, "OnReportProgressResult"));
}

void EngineSocialService::DoUnlock(mrt::String* id)
{
    QE::Social::ReportProgress(id, 1.0, EngineCallback(this, "OnReportProgressResult"));
}

void EngineSocialService::DoLoadScores(mrt::String* leaderboardId, bool friendsOnly)
{
    QE::SocialPlatforms::SocialLeaderboard* board = QE::Social::CreateLeaderboard();
    // Kept in a field because the result callback receives only a bool and has to read the scores
    // from this object.
    CurrentLeaderboard = board;
    board->set_id(leaderboardId);
    board->set_timeScope(2);
    // Limits the board to the player's friends when asked, and otherwise leaves it open to all
    // users.
    board->set_userScope(friendsOnly ? 1 : 0);
    // What the leaderboard's own load does: the active platform loads it.
    QE::SocialPlatforms::ActiveSocialPlatform::get_Instance()->LoadScores(board,
                                                                         EngineCallback(this, "OnLoadScoresResult"));
}

// Turns the engine's scores into the game's own records. A success without a board is handled as a
// failure.
void EngineSocialService::OnLoadScoresResult(bool success)
{
    if (!success || CurrentLeaderboard == nullptr)
    {
        OnScoresLoadFailed(ManagedText(GameLiterals::kEngineScoresLoadFailed));
        return;
    }
    ScoreRecordList* scores = NewList<ScoreRecord>();
    // No score array still counts as a successful load, with an empty list. Empty entries are
    // skipped, so three entries with one null give two records, and a missing user id becomes an
    // empty text.
    if (mrt::ArrayOf<QE::SocialPlatforms::SocialScore*>* entries = CurrentLeaderboard->get_scores())
        for (int64_t i = 0; i < entries->Length(); ++i)
            if (QE::SocialPlatforms::SocialScore* entry = entries->Items()[i])
                ListAdd(scores, ScoreRecord::New(ManagedText(std::to_string(entry->get_rank())),
                                                 entry->get_userID() != nullptr ? entry->get_userID() : ManagedText(""),
                                                 entry->get_value()));
    OnScoresLoaded(scores);
}

// The engine call takes no leaderboard, so the requested id has no effect here.
void EngineSocialService::DoShowLeaderboard(mrt::String*) { QE::Social::ShowLeaderboardUI(); }
void EngineSocialService::DoShowAchievements() { QE::Social::ShowAchievementsUI(); }

// ---------------------------------------------------------------------------
// Registration

namespace
{
// With the new-slot flag a method opens a virtual slot of its own; kOverride leaves the flag out,
// so the method fills the slot of the same name in its base class.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kSpecial = mrt::kMethodPublic | mrt::kMethodSpecialName | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// For state that belongs to the running session and must not be stored with the component.
constexpr uint16_t kNotSerialized = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
} // namespace

// Registers the list types for the three element classes that NewList is used with above.
MRT_LIST_INSTANCE(Game::ScoreRecord*)
MRT_LIST_INSTANCE(Game::PendingScore*)
MRT_LIST_INSTANCE(Game::AchievementInfo*)

MRT_CLASS(SocialResultHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "SocialResultHandler")
{
    c.Method<&SocialResultHandler::Invoke>("Invoke", kOverride);
}

MRT_CLASS(ScoresLoadedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "ScoresLoadedHandler")
{
    c.Method<&ScoresLoadedHandler::Invoke>("Invoke", kOverride);
}

MRT_CLASS(ScoreRecord, mrt::Object, GameLiterals::kImage, "", "ScoreRecord")
{
    c.Field("Rank", &ScoreRecord::Rank);
    c.Field("Player", &ScoreRecord::Player);
    c.Field("Value", &ScoreRecord::Value);
}

MRT_CLASS(PendingScore, mrt::Object, GameLiterals::kImage, "", "PendingScore")
{
    c.Field("LeaderboardId", &PendingScore::LeaderboardId);
    c.Field("Value", &PendingScore::Value);
    c.Field("Callback", &PendingScore::Callback);
}

MRT_CLASS(AchievementInfo, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "AchievementInfo")
{
    // The class cannot be created itself: each achievement is a subclass with its own Evaluate and
    // OnUnlocked. Both names are looked up as texts by AchievementMethod.
    c.Abstract();
    c.Field("Id", &AchievementInfo::Id);
    c.Method<&AchievementInfo::get_Id>("get_Id", kSpecial);
    c.Method<&AchievementInfo::set_Id>("set_Id", kSpecial);
    c.AbstractMethod<void()>("Evaluate");
    c.AbstractMethod<void()>("OnUnlocked");
}

MRT_CLASS(AchievementDefinition, mrt::Object, GameLiterals::kImage, "", "AchievementDefinition")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Id", &AchievementDefinition::Id);
    c.Field("Prefab", &AchievementDefinition::Prefab);
}

MRT_CLASS(SocialService, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SocialService")
{
    c.Abstract();
    // The definitions are the only instance field here that is stored with the component; the
    // fields below are session state and are marked as not serialized.
    c.Field("Definitions", &SocialService::Definitions);
    c.Field("AuthenticationFinished", &SocialService::AuthenticationFinished, kNotSerialized);
    c.Field("PendingScores", &SocialService::PendingScores, kNotSerialized);
    c.Field("CurrentScore", &SocialService::CurrentScore, kNotSerialized);
    c.Field("ScoresCallback", &SocialService::ScoresCallback, kNotSerialized);
    c.Field("Achievements", &SocialService::Achievements, kNotSerialized);
    c.StaticField("Instance", &SocialServiceStatics::Instance);
    c.StaticField("DefaultLeaderboardId", &SocialServiceStatics::DefaultLeaderboardId);
    c.StaticConstructor<&SocialService::StaticConstructor>();
    c.Method<&SocialService::Constructor>(".ctor", kCtor);
    // The names and parameter counts from here to DoShowAchievements must agree with kSlots.
    // DoReportScore, for example, has two parameters here and a 2 there; a mismatch shows only
    // when the operation is first called, as a MissingMethodException.
    c.AbstractMethod<bool()>("IsAvailable");
    c.AbstractMethod<bool()>("IsAuthenticated");
    c.AbstractMethod<mrt::String*()>("UserName");
    c.AbstractMethod<mrt::String*()>("UserId");
    c.AbstractMethod<void(bool)>("DoAuthenticate");
    c.AbstractMethod<void()>("DoSignOut");
    c.AbstractMethod<void(mrt::String*, int32_t)>("DoReportScore");
    c.AbstractMethod<void(mrt::String*, int32_t)>("DoReportProgress");
    c.AbstractMethod<void(mrt::String*)>("DoUnlock");
    c.AbstractMethod<void(mrt::String*, bool)>("DoLoadScores");
    c.AbstractMethod<void()>("DoExtraActionOne");
    c.AbstractMethod<void()>("DoExtraActionTwo");
    c.AbstractMethod<void(mrt::String*)>("DoShowLeaderboard");
    c.AbstractMethod<void()>("DoShowAchievements");
    // Opens a virtual slot, so a backend can put its own Awake in place of this one.
    c.Method<&SocialService::Awake>("Awake", kNewVirtual);
    c.Method<&SocialService::get_Instance>("get_Instance", kSpecial | mrt::kMethodStatic);
    c.Method<&SocialService::add_AuthenticationFinished>("add_AuthenticationFinished", kSpecial);
    c.Method<&SocialService::remove_AuthenticationFinished>("remove_AuthenticationFinished", kSpecial);
    c.Method<&SocialService::Authenticate>("Authenticate");
    c.Method<&SocialService::SignOut>("SignOut");
    c.Method<&SocialService::QueueScore>("QueueScore");
    c.Method<&SocialService::ReportScore>("ReportScore");
    c.Method<&SocialService::FlushPending>("FlushPending");
    c.Method<&SocialService::ReportAchievementProgress>("ReportAchievementProgress");
    c.Method<&SocialService::UnlockAchievement>("UnlockAchievement");
    c.Method<&SocialService::LoadScores>("LoadScores");
    c.Method<&SocialService::ShowLeaderboard>("ShowLeaderboard");
    c.Method<&SocialService::ShowAchievements>("ShowAchievements");
    c.Method<&SocialService::ExtraActionOne>("ExtraActionOne");
    c.Method<&SocialService::ExtraActionTwo>("ExtraActionTwo");
    c.Method<&SocialService::RefreshAchievements>("RefreshAchievements");
    c.Method<&SocialService::FindAchievement>("FindAchievement");
    c.Method<&SocialService::OnAuthenticationSucceeded>("OnAuthenticationSucceeded");
    c.Method<&SocialService::OnAuthenticationFailed>("OnAuthenticationFailed");
    c.Method<&SocialService::OnSignedOut>("OnSignedOut");
    c.Method<&SocialService::OnScoreReported>("OnScoreReported");
    c.Method<&SocialService::OnScoreReportFailed>("OnScoreReportFailed");
    c.Method<&SocialService::OnScoresLoaded>("OnScoresLoaded");
    c.Method<&SocialService::OnScoresLoadFailed>("OnScoresLoadFailed");
    c.Method<&SocialService::SendNextScore>("SendNextScore", mrt::kMethodPrivate);
}

// Registers a backend's overrides of all the platform operations, and expects the registration's c
// in scope. T needs its own version of each: the base's four queries call through the slot, so
// filling the slot with one of them would make it call itself without end.
#define SOCIAL_OPERATIONS(T)                                                                                           \
    c.Method<&T::IsAvailable>("IsAvailable", kOverride);                                                              \
    c.Method<&T::IsAuthenticated>("IsAuthenticated", kOverride);                                                      \
    c.Method<&T::UserName>("UserName", kOverride);                                                                    \
    c.Method<&T::UserId>("UserId", kOverride);                                                                        \
    c.Method<&T::DoAuthenticate>("DoAuthenticate", kOverride);                                                        \
    c.Method<&T::DoSignOut>("DoSignOut", kOverride);                                                                  \
    c.Method<&T::DoReportScore>("DoReportScore", kOverride);                                                          \
    c.Method<&T::DoReportProgress>("DoReportProgress", kOverride);                                                    \
    c.Method<&T::DoUnlock>("DoUnlock", kOverride);                                                                    \
    c.Method<&T::DoLoadScores>("DoLoadScores", kOverride);                                                            \
    c.Method<&T::DoExtraActionOne>("DoExtraActionOne", kOverride);                                                    \
    c.Method<&T::DoExtraActionTwo>("DoExtraActionTwo", kOverride);                                                    \
    c.Method<&T::DoShowLeaderboard>("DoShowLeaderboard", kOverride);                                                  \
    c.Method<&T::DoShowAchievements>("DoShowAchievements", kOverride);

MRT_CLASS(InertSocialService, SocialService, GameLiterals::kImage, "", "InertSocialService")
{
    c.Method<&InertSocialService::Constructor>(".ctor", kCtor);
    SOCIAL_OPERATIONS(InertSocialService)
}

MRT_CLASS(SimulatedSocialService, SocialService, GameLiterals::kImage, "", "SimulatedSocialService")
{
    // These three settings are stored with the component, so their values can differ from the
    // constructor's defaults.
    c.Field("IgnoreUnforced", &SimulatedSocialService::IgnoreUnforced);
    c.Field("AuthenticationDelay", &SimulatedSocialService::AuthenticationDelay);
    c.Field("ScoreLoadDelay", &SimulatedSocialService::ScoreLoadDelay);
    // Not stored, so a simulated sign-in does not carry over with the component's saved data.
    c.Field("SignedIn", &SimulatedSocialService::SignedIn, kNotSerialized);
    c.Method<&SimulatedSocialService::Constructor>(".ctor", kCtor);
    SOCIAL_OPERATIONS(SimulatedSocialService)
    c.Method<&SimulatedSocialService::FinishAuthentication>("FinishAuthentication", mrt::kMethodPrivate);
    // Has to be registered although no other class calls it: the delayed call in DoLoadScores
    // names it only by text.
    c.Method<&SimulatedSocialService::FinishLoadScores>("FinishLoadScores", mrt::kMethodPrivate);
}
MRT_CLASS(EngineSocialService, SocialService, GameLiterals::kImage, "", "EngineSocialService")
{
    c.Field("CurrentLeaderboard", &EngineSocialService::CurrentLeaderboard, kNotSerialized);
    c.Method<&EngineSocialService::Constructor>(".ctor", kCtor);
    SOCIAL_OPERATIONS(EngineSocialService)
    c.Method<&EngineSocialService::OnAuthenticateResult>("OnAuthenticateResult", mrt::kMethodPrivate);
    // The result methods are private but still registered, since EngineCallback binds its
    // delegates to them by name.
    c.Method<&EngineSocialService::OnReportScoreResult>("OnReportScoreResult", mrt::kMethodPrivate);
    c.Method<&EngineSocialService::OnReportProgressResult>("OnReportProgressResult", mrt::kMethodPrivate);
    c.Method<&EngineSocialService::OnLoadScoresResult>("OnLoadScoresResult", mrt::kMethodPrivate);
}
#undef SOCIAL_OPERATIONS
} // namespace Game
