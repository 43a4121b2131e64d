/*
 * Connects the managed Game Center classes to the native `GameCenter` bridge in both directions. A
 * request stores its callback in a static field of `GameCenterPlatform` and makes an internal
 * call; the answer arrives later in a wrapper method, which reads that field, converts the data to
 * managed objects and invokes the callback. Each kind of request has one callback field, so a
 * second request of the same kind replaces the first one's callback. Friends, users and
 * achievement descriptions are gathered in static arrays first, in the order clear, set entries,
 * set images, trigger. Loads of a leaderboard object go through a `GcLeaderboard`, which owns a
 * native record and is kept in a static list. `Social` forwards scripts to the one platform
 * instance that `ActiveSocialPlatform` creates on first use.
 */
#include "scriptapi/social/GameCenterPlatform.h"
#include "net/GameCenter.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Debug.h"
#include "scripting/ScriptingRuntime.h"

using namespace QuarnEngine;
using namespace QuarnEngine::SocialPlatforms;
using namespace QuarnEngine::SocialPlatforms::GameCenter;

namespace
{
// A null managed array gives an empty vector, the same as an array of length 0, so callers need no
// null test of their own.
std::vector<std::string> ToStrings(mrt::ArrayOf<mrt::String*>* array)
{
    std::vector<std::string> out;
    if (array != nullptr)
        for (int32_t i = 0; i < array->Length(); ++i)
            out.push_back(ScriptingStringToCpp(array->Items()[i]));
    return out;
}

::GameCenterLeaderboard* Record(GcLeaderboard* self)
{
    // Raised as a managed exception, so a script that calls through a null reference gets the
    // usual NullReferenceException instead of a native fault.
    if (self == nullptr)
        mrt::RaiseNullReference();
    // The field holds the native pointer as an integer. It is 0 before the first load and after a
    // dispose, so callers have to expect a null record.
    return reinterpret_cast<::GameCenterLeaderboard*>(self->m_InternalLeaderboard);
}

// A fresh record for a load; a record left from an earlier load goes first.
::GameCenterLeaderboard* Replace(GcLeaderboard* self, ::GameCenterLeaderboard* record)
{
    ::GameCenterLeaderboard::Destroy(Record(self));
    // Until this store the field still holds the address of the record just destroyed, so nothing
    // that reads the field may come between the two steps. On a first load the old value is 0 and
    // `Destroy` is handed null.
    self->m_InternalLeaderboard = reinterpret_cast<intptr_t>(record);
    return record;
}
} // namespace

namespace icall
{
// The native ends of the internal calls. They hold no state: each passes its arguments on to the
// bridge, turning managed strings into C++ strings and back. The loads return nothing here; their
// results come in through the callback wrappers further down.
void GameCenterPlatform_Internal_Authenticate() { ::GameCenter::Authenticate(); }
bool GameCenterPlatform_Internal_Authenticated() { return ::GameCenter::IsAuthenticated(); }
mrt::String* GameCenterPlatform_Internal_UserName() { return mrt::StringNew(::GameCenter::GetUserName().c_str()); }
mrt::String* GameCenterPlatform_Internal_UserID() { return mrt::StringNew(::GameCenter::GetUserID().c_str()); }
bool GameCenterPlatform_Internal_Underage() { return ::GameCenter::IsUnderage(); }
Texture2D* GameCenterPlatform_Internal_UserImage()
{
    // A cast and not a conversion: the bridge's pointer is itself taken as the managed texture,
    // and no object is created here.
    return reinterpret_cast<Texture2D*>(::GameCenter::GetUserImage());
}
void GameCenterPlatform_Internal_LoadFriends() { ::GameCenter::LoadFriends(); }
void GameCenterPlatform_Internal_LoadAchievementDescriptions() { ::GameCenter::LoadAchievementDescriptions(); }
void GameCenterPlatform_Internal_LoadAchievements() { ::GameCenter::LoadAchievements(); }
void GameCenterPlatform_Internal_ReportProgress(mrt::String* id, double progress)
{
    ::GameCenter::ReportProgress(ScriptingStringToCpp(id), progress);
}
void GameCenterPlatform_Internal_ReportScore(int64_t score, mrt::String* category)
{
    ::GameCenter::ReportScore(score, ScriptingStringToCpp(category));
}
void GameCenterPlatform_Internal_LoadScores(mrt::String* category)
{
    ::GameCenter::LoadScores(ScriptingStringToCpp(category));
}
void GameCenterPlatform_Internal_ShowAchievementsUI() { ::GameCenter::ShowAchievementsUI(); }
void GameCenterPlatform_Internal_ShowLeaderboardUI() { ::GameCenter::ShowLeaderboardUI(); }
// `ToStrings` turns a null id array into an empty list, so the bridge is called in that case too.
void GameCenterPlatform_Internal_LoadUsers(mrt::ArrayOf<mrt::String*>* userIds)
{
    ::GameCenter::LoadUsers(ToStrings(userIds));
}
void GameCenterPlatform_Internal_ResetAllAchievements() { ::GameCenter::ResetAllAchievements(); }
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool value)
{
    ::GameCenter::ShowDefaultAchievementBanner(value);
}
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(mrt::String* leaderboardID, int32_t timeScope)
{
    ::GameCenter::ShowSpecificLeaderboardUI(ScriptingStringToCpp(leaderboardID), timeScope);
}
void GcLeaderboard_Internal_LoadScores(GcLeaderboard* self, mrt::String* category, int32_t from, int32_t count,
                                       int32_t playerScope, int32_t timeScope)
{
    // Called for its null check alone. The arguments of `Replace` are evaluated before its body
    // runs, so without this line a null `self` would reach the native `LoadScores` before anything
    // raised.
    Record(self);
    ::GameCenterLeaderboard* record = Replace(self, ::GameCenterLeaderboard::LoadScores(self));
    // The load starts after the record is stored in `self`, so `GcLeaderboard_Loading` and
    // `GcLeaderboard_Dispose` already see the right record while it runs.
    record->SetupAndLoad(ScriptingStringToCpp(category), from, count, playerScope, timeScope);
}
void GcLeaderboard_Internal_LoadScoresWithUsers(GcLeaderboard* self, mrt::String* category, int32_t timeScope,
                                                mrt::ArrayOf<mrt::String*>* userIDs)
{
    // The same early null check as in `GcLeaderboard_Internal_LoadScores`: it comes before the id
    // list is converted and the record made.
    Record(self);
    ::GameCenterLeaderboard* record =
        Replace(self, ::GameCenterLeaderboard::LoadScoresWithUsers(self, ToStrings(userIDs)));
    // A load by user ids takes no range or player scope from its caller, so fixed values fill
    // those places: from 1, count 10, player scope 0. The category and time scope are the
    // caller's.
    record->SetupAndLoad(ScriptingStringToCpp(category), 1, 10, 0, timeScope);
}
bool GcLeaderboard_Loading(GcLeaderboard* self)
{
    ::GameCenterLeaderboard* record = Record(self);
    // With no record, before a load or after a dispose, the answer is false and not an error.
    return record != nullptr && record->IsLoading();
}
void GcLeaderboard_Dispose(GcLeaderboard* self)
{
    ::GameCenterLeaderboard* record = Record(self);
    // The field is cleared before the record is destroyed, so the object never refers to a dead
    // record. A second dispose, such as the one from `Finalize` after an explicit `Dispose`, then
    // finds 0 and hands null to `Destroy` instead of the same record again.
    self->m_InternalLeaderboard = 0;
    ::GameCenterLeaderboard::Destroy(record);
}
} // namespace icall

namespace
{
mrt::String* S(const char* text) { return mrt::StringNew(text); }
void Log(const char* text) { Debug::Log(S(text)); }

// A new array of length 0 whose element class is T. Callbacks get this instead of null when there
// is nothing to deliver, so scripts can read its length without a test.
template<class T>
mrt::ArrayOf<T*>* EmptyArray()
{
    return mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), 0);
}

// Keeps the array when it has the length, else a new one of null entries.
template<class T>
void Resize(mrt::ArrayOf<T*>*& array, int32_t size)
{
    // A kept array also keeps its old entries: going from 3 to 3 leaves the three objects in place
    // until they are set again, while going from 3 to 5 gives five nulls. A negative size matches
    // no length, so it gives a new empty array.
    if (array == nullptr || array->Length() != size)
        array = mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), size < 0 ? 0 : size);
}

// Puts an image on an entry that must already exist. The tests run from left to right, so the
// entry is read only once the array and the index are known to be good. With 3 entries, number 3
// or -1 is refused, and so is number 1 while that entry is still null.
void SetProfileImage(mrt::ArrayOf<SocialUserProfile*>* array, Texture2D* texture, int32_t number)
{
    if (array == nullptr || number < 0 || number >= array->Length() || array->Items()[number] == nullptr)
    {
        // A bad index from the bridge is logged and dropped, not raised, so the rest of the answer
        // can still be delivered.
        Log(kImageIndexMessage);
        Log(kIndexOutOfRangeMessage);
        return;
    }
    array->Items()[number]->SetImage(texture);
}

// Appends in the manner of the managed `List<T>.Add`, working directly on the list's fields.
// `items->Length()` is the capacity and `size` the number of entries in use, so `size` never
// exceeds the length.
void ListAdd(mrt::corlib::List<GcLeaderboard*>* list, GcLeaderboard* item)
{
    if (list->items->Length() == list->size)
    {
        // An empty list grows to 4, then the capacity doubles: the fifth entry makes it 8 and the
        // ninth 16.
        const int32_t capacity = list->size == 0 ? 4 : list->size * 2;
        auto* grown = mrt::ArrayNewOf<GcLeaderboard*>(mrt::GetClass<GcLeaderboard>(), capacity);
        for (int32_t i = 0; i < list->size; ++i)
            grown->Items()[i] = list->items->Items()[i];
        // The new array is put in place only after the copy, so the list's entries stay complete
        // if the allocation raises.
        list->items = grown;
    }
    list->items->Items()[list->size++] = item;
    // Managed list enumerators compare this counter to notice a change during enumeration, so
    // every change to the list has to raise it.
    ++list->version;
}

// The caller must pass an index from 0 to size - 1; it is not checked here. Removing index 0 of 3
// moves entries 1 and 2 down to 0 and 1, clears slot 2 and leaves size 2.
void ListRemoveAt(mrt::corlib::List<GcLeaderboard*>* list, int32_t index)
{
    for (int32_t i = index; i + 1 < list->size; ++i)
        list->items->Items()[i] = list->items->Items()[i + 1];
    // The freed last slot is set to null because the array would otherwise still refer to the
    // removed object and keep the collector from reclaiming it.
    list->items->Items()[--list->size] = nullptr;
    ++list->version;
}

// Used where a request is refused at once. A null callback raises here, whereas a null callback in
// an accepted request is stored and the wrapper later skips it.
void Call(BoolCallback* callback, bool value)
{
    if (callback == nullptr)
        mrt::RaiseNullReference();
    callback->Invoke(value);
}
// The counterpart of `Call` for callbacks that take an array, with the same rule for a null
// callback.
template<class C, class A>
void CallWith(C* callback, A* array)
{
    if (callback == nullptr)
        mrt::RaiseNullReference();
    callback->Invoke(array);
}
} // namespace

namespace QuarnEngine
{
namespace SocialPlatforms
{
namespace GameCenter
{
GameCenterPlatformStatics* GetGameCenterPlatformStatics()
{
    return mrt::StaticFields<GameCenterPlatformStatics>(mrt::GetClass<GameCenterPlatform>());
}

// The caches start as empty arrays and the board list as an empty list, so code that runs before
// any answer has arrived finds something to read. The callbacks and the local user are not set
// here: a null callback means nobody is waiting, and `LocalUser` creates the user when first
// asked.
void GameCenterPlatform::StaticConstructor()
{
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    s->achievementDescriptionsCache = EmptyArray<SocialAchievementDescription>();
    s->friendsCache = EmptyArray<SocialUserProfile>();
    s->usersCache = EmptyArray<SocialUserProfile>();
    auto* list = static_cast<mrt::corlib::List<GcLeaderboard*>*>(
        mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<GcLeaderboard*>>()));
    list->Constructor();
    s->gcLeaderboards = list;
}

// Internal-call wrappers.
void GameCenterPlatform::Internal_Authenticate() { QUARN_ICALL(GameCenterPlatform_Internal_Authenticate)(); }
bool GameCenterPlatform::Internal_Authenticated() { return QUARN_ICALL(GameCenterPlatform_Internal_Authenticated)(); }
mrt::String* GameCenterPlatform::Internal_UserName() { return QUARN_ICALL(GameCenterPlatform_Internal_UserName)(); }
mrt::String* GameCenterPlatform::Internal_UserID() { return QUARN_ICALL(GameCenterPlatform_Internal_UserID)(); }
bool GameCenterPlatform::Internal_Underage() { return QUARN_ICALL(GameCenterPlatform_Internal_Underage)(); }
Texture2D* GameCenterPlatform::Internal_UserImage() { return QUARN_ICALL(GameCenterPlatform_Internal_UserImage)(); }
void GameCenterPlatform::Internal_LoadFriends() { QUARN_ICALL(GameCenterPlatform_Internal_LoadFriends)(); }
void GameCenterPlatform::Internal_LoadAchievementDescriptions()
{
    QUARN_ICALL(GameCenterPlatform_Internal_LoadAchievementDescriptions)();
}
void GameCenterPlatform::Internal_LoadAchievements() { QUARN_ICALL(GameCenterPlatform_Internal_LoadAchievements)(); }
void GameCenterPlatform::Internal_ReportProgress(mrt::String* id, double progress)
{
    QUARN_ICALL(GameCenterPlatform_Internal_ReportProgress)(id, progress);
}
void GameCenterPlatform::Internal_ReportScore(int64_t score, mrt::String* category)
{
    QUARN_ICALL(GameCenterPlatform_Internal_ReportScore)(score, category);
}
void GameCenterPlatform::Internal_LoadScores(mrt::String* category)
{
    QUARN_ICALL(GameCenterPlatform_Internal_LoadScores)(category);
}
void GameCenterPlatform::Internal_ShowAchievementsUI() { QUARN_ICALL(GameCenterPlatform_Internal_ShowAchievementsUI)(); }
void GameCenterPlatform::Internal_ShowLeaderboardUI() { QUARN_ICALL(GameCenterPlatform_Internal_ShowLeaderboardUI)(); }
void GameCenterPlatform::Internal_LoadUsers(mrt::ArrayOf<mrt::String*>* userIds)
{
    QUARN_ICALL(GameCenterPlatform_Internal_LoadUsers)(userIds);
}
void GameCenterPlatform::Internal_ResetAllAchievements()
{
    QUARN_ICALL(GameCenterPlatform_Internal_ResetAllAchievements)();
}
void GameCenterPlatform::Internal_ShowDefaultAchievementBanner(bool value)
{
    QUARN_ICALL(GameCenterPlatform_Internal_ShowDefaultAchievementBanner)(value);
}
void GameCenterPlatform::Internal_ShowSpecificLeaderboardUI(mrt::String* leaderboardID, int32_t timeScope)
{
    QUARN_ICALL(GameCenterPlatform_Internal_ShowSpecificLeaderboardUI)(leaderboardID, timeScope);
}

// Requests ------------------------------------------------------------------

void GameCenterPlatform::Authenticate(SocialLocalUser*, BoolCallback* callback)
{
    // The callback is stored before the internal call, here and in the requests below. If the
    // bridge answers during the call, the wrapper already finds it; stored afterwards, that answer
    // would reach the previous callback or none.
    GetGameCenterPlatformStatics()->authenticateCallback = callback;
    Internal_Authenticate();
}

// The user argument is not used, since the friends go to the one local user held in the statics.
// There is no sign-in test here, unlike the achievement and score requests.
void GameCenterPlatform::LoadFriends(SocialLocalUser*, BoolCallback* callback)
{
    GetGameCenterPlatformStatics()->friendsCallback = callback;
    Internal_LoadFriends();
}

SocialLocalUser* GameCenterPlatform::get_localUser() { return LocalUser(); }

SocialLocalUser* GameCenterPlatform::LocalUser()
{
    // Creates the user on first use and fills it in as soon as the player is signed in. Before
    // sign-in the id is `kDefaultUserID`; once the bridge reports a signed-in player, the next
    // call replaces it, and from then on the id differs and the bridge's other values are not
    // fetched again. Later refreshes come from `AuthenticateCallbackWrapper`.
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    if (s->localUser == nullptr)
        s->localUser = SocialLocalUser::New();
    if (Internal_Authenticated() && ScriptingStringToCpp(s->localUser->get_id()) == kDefaultUserID)
        PopulateLocalUser();
    return s->localUser;
}

void GameCenterPlatform::PopulateLocalUser()
{
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    if (s->localUser == nullptr)
        s->localUser = SocialLocalUser::New();
    // The existing object is updated in place and not replaced, so a script that kept a reference
    // to the local user sees the new values.
    SocialLocalUser* user = s->localUser;
    user->SetAuthenticated(Internal_Authenticated());
    user->SetUserName(Internal_UserName());
    user->SetUserID(Internal_UserID());
    user->SetUnderage(Internal_Underage());
    user->SetImage(Internal_UserImage());
}

// The gate for the requests that need a signed-in player. It goes through `LocalUser` and not the
// bare field, so a user that still has the default id is brought up to date before its flag is
// read.
bool GameCenterPlatform::VerifyAuthentication()
{
    if (LocalUser()->get_authenticated())
        return true;
    Log(kNotAuthenticatedMessage);
    return false;
}

// When the player is not signed in, the callback gets an empty array within this very call. The
// stored callback is left alone in that case, so an earlier request that is still waiting keeps
// its own.
void GameCenterPlatform::LoadAchievementDescriptions(DescriptionsCallback* callback)
{
    if (!VerifyAuthentication())
    {
        CallWith(callback, EmptyArray<SocialAchievementDescription>());
        return;
    }
    GetGameCenterPlatformStatics()->achievementDescriptionLoaderCallback = callback;
    Internal_LoadAchievementDescriptions();
}

void GameCenterPlatform::LoadAchievements(AchievementsCallback* callback)
{
    if (!VerifyAuthentication())
    {
        CallWith(callback, EmptyArray<SocialAchievement>());
        return;
    }
    GetGameCenterPlatformStatics()->achievementLoaderCallback = callback;
    Internal_LoadAchievements();
}

// A refused report answers false before the method returns; an accepted one answers later through
// `ProgressCallbackWrapper`. Scripts therefore have to cope with the callback running during the
// call.
void GameCenterPlatform::ReportProgress(mrt::String* id, double progress, BoolCallback* callback)
{
    if (!VerifyAuthentication())
    {
        Call(callback, false);
        return;
    }
    GetGameCenterPlatformStatics()->progressCallback = callback;
    Internal_ReportProgress(id, progress);
}

void GameCenterPlatform::ReportScore(int64_t score, mrt::String* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
    {
        Call(callback, false);
        return;
    }
    GetGameCenterPlatformStatics()->scoreCallback = callback;
    Internal_ReportScore(score, board);
}

// Loads by category name alone. No `GcLeaderboard` is involved: the scores come back through
// `ScoreLoaderCallbackWrapper` as a new array, and `GetLoading` knows nothing of this load.
void GameCenterPlatform::LoadScores(mrt::String* category, ScoresCallback* callback)
{
    if (!VerifyAuthentication())
    {
        CallWith(callback, EmptyArray<SocialScore>());
        return;
    }
    GetGameCenterPlatformStatics()->scoreLoaderCallback = callback;
    Internal_LoadScores(category);
}

// Loads into a board object. The scores, title and range are written to the board through its
// `GcLeaderboard`, and the callback learns only whether the load succeeded.
void GameCenterPlatform::LoadScores(SocialLeaderboard* board, BoolCallback* callback)
{
    if (!VerifyAuthentication())
    {
        Call(callback, false);
        return;
    }
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    s->leaderboardCallback = callback;
    mrt::CastClass(reinterpret_cast<mrt::Object*>(board), mrt::GetClass<SocialLeaderboard>());
    // A board loaded again drops its earlier load, so that the list stays
    // bounded and GetLoading answers for the current load.
    for (int32_t i = s->gcLeaderboards->size - 1; i >= 0; --i)
    {
        // The walk runs from the end because a removal moves later entries down. Going forward,
        // removing index 1 would bring the old entry 2 to index 1 and the next step would pass
        // over it.
        GcLeaderboard* earlier = s->gcLeaderboards->items->Items()[i];
        if (earlier != nullptr && earlier->Contains(board))
        {
            // Disposed before it leaves the list, so the native record goes now and not whenever
            // the collector finalizes the object.
            earlier->Dispose();
            ListRemoveAt(s->gcLeaderboards, i);
        }
    }
    GcLeaderboard* load = GcLeaderboard::New(board);
    // Listed before the load starts, so `GetLoading` finds it from the outset. The static list
    // also keeps the object reachable; otherwise it could be finalized during the load, and
    // `Finalize` destroys the native record. The entry stays after the load has ended, until the
    // same board is loaded again.
    ListAdd(s->gcLeaderboards, load);
    // A user filter decides which native load runs. With null or no ids, the board's range and
    // user scope apply. With ids, both are left out and the native side uses its fixed range of 10
    // from 1.
    mrt::ArrayOf<mrt::String*>* filter = board->GetUserFilter();
    if (filter == nullptr || filter->Length() == 0)
        load->Internal_LoadScores(board->get_id(), board->get_range().from, board->get_range().count,
                                  board->get_userScope(), board->get_timeScope());
    else
        load->Internal_LoadScoresWithUsers(board->get_id(), board->get_timeScope(), filter);
}

// False covers three cases: not signed in, a board that was never loaded, and a load that has
// ended. The first match is enough, because `LoadScores` removes earlier loads of the same board
// before adding a new one.
bool GameCenterPlatform::GetLoading(SocialLeaderboard* board)
{
    if (!VerifyAuthentication())
        return false;
    mrt::corlib::List<GcLeaderboard*>* list = GetGameCenterPlatformStatics()->gcLeaderboards;
    for (int32_t i = 0; i < list->size; ++i)
        if (list->items->Items()[i]->Contains(board))
            return list->items->Items()[i]->Loading();
    return false;
}

// The answer does not arrive in one piece: the bridge fills `usersCache` through `ClearUsers`,
// `SetUser` and `SetUserImage`, and `TriggerUsersCallbackWrapper` then delivers it.
void GameCenterPlatform::LoadUsers(mrt::ArrayOf<mrt::String*>* userIds, ProfilesCallback* callback)
{
    if (!VerifyAuthentication())
    {
        CallWith(callback, EmptyArray<SocialUserProfile>());
        return;
    }
    GetGameCenterPlatformStatics()->usersCallback = callback;
    Internal_LoadUsers(userIds);
}

void GameCenterPlatform::ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
void GameCenterPlatform::ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }
SocialLeaderboard* GameCenterPlatform::CreateLeaderboard() { return SocialLeaderboard::New(); }
SocialAchievement* GameCenterPlatform::CreateAchievement()
{
    auto* a = static_cast<SocialAchievement*>(mrt::ObjectNew(mrt::GetClass<SocialAchievement>()));
    a->Constructor();
    return a;
}

// Makes no sign-in test of its own, so the request always goes to the bridge, and the callback
// hears of it only through `TriggerResetAchievementCallback`.
void GameCenterPlatform::ResetAllAchievements(BoolCallback* callback)
{
    GetGameCenterPlatformStatics()->resetAchievementsCallback = callback;
    Internal_ResetAllAchievements();
}
void GameCenterPlatform::ShowDefaultAchievementBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }
void GameCenterPlatform::ShowSpecificLeaderboardUI(mrt::String* leaderboardID, int32_t timeScope)
{
    Internal_ShowSpecificLeaderboardUI(leaderboardID, timeScope);
}

// The bridge's answers ----------------------------------------------------

void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result)
{
    // With no callback waiting, the local user is not refreshed here; `LocalUser` does that on its
    // next call if the id is still the default.
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    if (s->authenticateCallback == nullptr)
        return;
    // Filled in before the callback runs, so a script that reads the local user inside its
    // callback sees the signed-in player.
    PopulateLocalUser();
    // Only 1 counts as success; 0 and 2 both give false. The progress, score, leaderboard and
    // reset wrappers differ: there any value but 0 is true.
    s->authenticateCallback->Invoke(result == 1);
}

// Reports a result without touching the friends cache or the local user.
// `TriggerFriendsCallbackWrapper` is the one that delivers a filled list.
void GameCenterPlatform::FriendsCallbackWrapper(int32_t result)
{
    if (BoolCallback* c = GetGameCenterPlatformStatics()->friendsCallback)
        c->Invoke(result == 1);
}

// Starts a friends answer and has to come before `SetFriends`, as it gives the cache its length.
// For two friends the order is: clear with 2, set 0 and 1, set their images, then trigger.
void GameCenterPlatform::ClearFriends(int32_t size) { Resize(GetGameCenterPlatformStatics()->friendsCache, size); }
void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t number)
{
    AddProfileToArray(data, GetGameCenterPlatformStatics()->friendsCache, number);
}
// Needs the entry that `SetFriends` puts at this index; an image that comes earlier meets a null
// entry and is logged and dropped.
void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t number)
{
    SetProfileImage(GetGameCenterPlatformStatics()->friendsCache, texture, number);
}
void GameCenterPlatform::TriggerFriendsCallbackWrapper(int32_t result)
{
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    // The local user gets the friends before the callback runs, so the callback can read them
    // there. This happens whatever the result is, and also when no callback waits.
    if (s->friendsCache != nullptr)
    {
        LocalUser()->SetFriends(s->friendsCache);
    }
    if (s->friendsCallback != nullptr)
        s->friendsCallback->Invoke(result == 1);
}

void GameCenterPlatform::ClearUsers(int32_t size) { Resize(GetGameCenterPlatformStatics()->usersCache, size); }
void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t number)
{
    AddProfileToArray(data, GetGameCenterPlatformStatics()->usersCache, number);
}
void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t number)
{
    SetProfileImage(GetGameCenterPlatformStatics()->usersCache, texture, number);
}
// The callback receives the cache array itself and not a copy. A later answer of the same length
// is written into that same array, since `Resize` keeps it.
void GameCenterPlatform::TriggerUsersCallbackWrapper()
{
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    if (s->usersCallback != nullptr)
        s->usersCallback->Invoke(s->usersCache);
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    Resize(GetGameCenterPlatformStatics()->achievementDescriptionsCache, size);
}
void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t number)
{
    // A newly converted description takes the place of the entry, so its image has to be set after
    // this call to end up on the right object.
    GetGameCenterPlatformStatics()->achievementDescriptionsCache->At(number) = ToAchievementDescription(data);
}
void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t number)
{
    mrt::ArrayOf<SocialAchievementDescription*>* cache = GetGameCenterPlatformStatics()->achievementDescriptionsCache;
    // The same tests in the same order as `SetProfileImage`: null array, index range, then null
    // entry. Only the last one reads the array's contents.
    if (cache == nullptr || number < 0 || number >= cache->Length() || cache->Items()[number] == nullptr)
    {
        Log(kIndexOutOfRangeMessage);
        return;
    }
    cache->Items()[number]->SetImage(texture);
}
void GameCenterPlatform::TriggerAchievementDescriptionCallback()
{
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    if (s->achievementDescriptionLoaderCallback == nullptr || s->achievementDescriptionsCache == nullptr)
        return;
    // An empty result is logged but still delivered, so the script's request is answered and does
    // not wait for ever.
    if (s->achievementDescriptionsCache->Length() == 0)
        Log(kNoDescriptionsMessage);
    s->achievementDescriptionLoaderCallback->Invoke(s->achievementDescriptionsCache);
}

void GameCenterPlatform::AchievementCallbackWrapper(mrt::ArrayOf<GcAchievementData>* result)
{
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    // Tested first, so an answer nobody waits for is dropped whatever it holds; a null result
    // raises only when there is a callback to serve.
    if (s->achievementLoaderCallback == nullptr)
        return;
    if (result == nullptr)
        mrt::RaiseNullReference();
    if (result->Length() == 0)
        Log(kNoAchievementsMessage);
    // The results are converted into a new array for each answer, so unlike the friends and users
    // the script's array is not written to again by a later load.
    auto* out = mrt::ArrayNewOf<SocialAchievement*>(mrt::GetClass<SocialAchievement>(), result->Length());
    for (int32_t i = 0; i < result->Length(); ++i)
        out->Items()[i] = ToAchievement(result->Items()[i]);
    s->achievementLoaderCallback->Invoke(out);
}

// Works like `AchievementCallbackWrapper`, but an empty result is passed on without a log message.
void GameCenterPlatform::ScoreLoaderCallbackWrapper(mrt::ArrayOf<GcScoreData>* result)
{
    GameCenterPlatformStatics* s = GetGameCenterPlatformStatics();
    if (s->scoreLoaderCallback == nullptr)
        return;
    if (result == nullptr)
        mrt::RaiseNullReference();
    auto* out = mrt::ArrayNewOf<SocialScore*>(mrt::GetClass<SocialScore>(), result->Length());
    for (int32_t i = 0; i < result->Length(); ++i)
        out->Items()[i] = ToScore(result->Items()[i]);
    s->scoreLoaderCallback->Invoke(out);
}

// Any value but 0 is success, so 2 gives true here while `AuthenticateCallbackWrapper` would give
// false.
void GameCenterPlatform::ProgressCallbackWrapper(int32_t success)
{
    if (BoolCallback* c = GetGameCenterPlatformStatics()->progressCallback)
        c->Invoke(success != 0);
}
void GameCenterPlatform::ScoreCallbackWrapper(int32_t success)
{
    if (BoolCallback* c = GetGameCenterPlatformStatics()->scoreCallback)
        c->Invoke(success != 0);
}
// The answer does not say which board it belongs to. With two boards loading at once, both answers
// go to the callback of the later request.
void GameCenterPlatform::LeaderboardCallbackWrapper(int32_t success)
{
    if (BoolCallback* c = GetGameCenterPlatformStatics()->leaderboardCallback)
        c->Invoke(success != 0);
}
void GameCenterPlatform::TriggerResetAchievementCallback(int32_t result)
{
    if (BoolCallback* c = GetGameCenterPlatformStatics()->resetAchievementsCallback)
        c->Invoke(result != 0);
}

// Leaderboard loads ---------------------------------------------------------

void GcLeaderboard::Constructor(SocialLeaderboard* board)
{
    // 0 stands for no native record. `Loading` answers false and `Dispose` has nothing to free
    // until one of the load calls stores a record.
    m_InternalLeaderboard = 0;
    m_GenericLeaderboard = board;
}

GcLeaderboard* GcLeaderboard::New(SocialLeaderboard* board)
{
    auto* load = static_cast<GcLeaderboard*>(mrt::ObjectNew(mrt::GetClass<GcLeaderboard>()));
    load->Constructor(board);
    return load;
}

// Converts all the scores first and then gives the board the finished array, so a failed
// conversion leaves the board's old scores in place. Without a board the data is ignored, even a
// null array.
void GcLeaderboard::SetScores(mrt::ArrayOf<GcScoreData>* scoreDatas)
{
    if (m_GenericLeaderboard == nullptr)
        return;
    if (scoreDatas == nullptr)
        mrt::RaiseNullReference();
    auto* out = mrt::ArrayNewOf<SocialScore*>(mrt::GetClass<SocialScore>(), scoreDatas->Length());
    for (int32_t i = 0; i < scoreDatas->Length(); ++i)
        out->Items()[i] = ToScore(scoreDatas->Items()[i]);
    m_GenericLeaderboard->SetScores(out);
}
void GcLeaderboard::SetLocalScore(GcScoreData scoreData)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(ToScore(scoreData));
}
void GcLeaderboard::SetMaxRange(uint32_t maxRange)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetMaxRange(maxRange);
}
void GcLeaderboard::SetTitle(mrt::String* title)
{
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}
// Passes the object itself, and the native side stores the new record in it. A repeated call on
// the same object is allowed: `Replace` destroys the record of the earlier load.
void GcLeaderboard::Internal_LoadScores(mrt::String* category, int32_t from, int32_t count, int32_t playerScope,
                                        int32_t timeScope)
{
    QUARN_ICALL(GcLeaderboard_Internal_LoadScores)(this, category, from, count, playerScope, timeScope);
}
void GcLeaderboard::Internal_LoadScoresWithUsers(mrt::String* category, int32_t timeScope,
                                                 mrt::ArrayOf<mrt::String*>* userIDs)
{
    QUARN_ICALL(GcLeaderboard_Internal_LoadScoresWithUsers)(this, category, timeScope, userIDs);
}
bool GcLeaderboard::Loading() { return QUARN_ICALL(GcLeaderboard_Loading)(this); }
void GcLeaderboard::Dispose() { QUARN_ICALL(GcLeaderboard_Dispose)(this); }
// Frees the native record of an object that was dropped without `Dispose`. The collector knows the
// record only as an integer and would not free it.
void GcLeaderboard::Finalize()
{
    // A managed exception must not leave a finalizer, where no caller could handle it, so it is
    // swallowed here.
    try
    {
        Dispose();
    }
    catch (const mrt::ManagedException&)
    {
    }
}

constexpr uint16_t kPublic = mrt::kMethodPublic | mrt::kMethodHideBySig;
// For the methods that take the bridge's answers: private in the managed class, so scripts cannot
// call them from C#.
constexpr uint16_t kPrivateStatic = mrt::kMethodPrivate | mrt::kMethodHideBySig;

// The strings are the managed names and the pointers the C++ members behind them. They need not
// agree: `s_adCache` is `achievementDescriptionsCache`, and `m_GcBoards` is a static field despite
// its prefix. Renaming a C++ member leaves the managed name as it is; changing a string changes
// what lookups by name find.
MRT_CLASS(GameCenterPlatform, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.GameCenter",
          "GameCenterPlatform")
{
    c.StaticField("s_AuthenticateCallback", &GameCenterPlatformStatics::authenticateCallback, mrt::kFieldPrivate);
    c.StaticField("s_FriendsCallback", &GameCenterPlatformStatics::friendsCallback, mrt::kFieldPrivate);
    c.StaticField("s_AchievementDescriptionLoaderCallback",
                  &GameCenterPlatformStatics::achievementDescriptionLoaderCallback, mrt::kFieldPrivate);
    c.StaticField("s_AchievementLoaderCallback", &GameCenterPlatformStatics::achievementLoaderCallback,
                  mrt::kFieldPrivate);
    c.StaticField("s_ProgressCallback", &GameCenterPlatformStatics::progressCallback, mrt::kFieldPrivate);
    c.StaticField("s_ScoreCallback", &GameCenterPlatformStatics::scoreCallback, mrt::kFieldPrivate);
    c.StaticField("s_ScoreLoaderCallback", &GameCenterPlatformStatics::scoreLoaderCallback, mrt::kFieldPrivate);
    c.StaticField("s_LeaderboardCallback", &GameCenterPlatformStatics::leaderboardCallback, mrt::kFieldPrivate);
    c.StaticField("s_UsersCallback", &GameCenterPlatformStatics::usersCallback, mrt::kFieldPrivate);
    c.StaticField("s_adCache", &GameCenterPlatformStatics::achievementDescriptionsCache, mrt::kFieldPrivate);
    c.StaticField("s_friends", &GameCenterPlatformStatics::friendsCache, mrt::kFieldPrivate);
    c.StaticField("s_users", &GameCenterPlatformStatics::usersCache, mrt::kFieldPrivate);
    c.StaticField("s_ResetAchievements", &GameCenterPlatformStatics::resetAchievementsCallback, mrt::kFieldPrivate);
    c.StaticField("m_LocalUser", &GameCenterPlatformStatics::localUser, mrt::kFieldPrivate);
    c.StaticField("m_GcBoards", &GameCenterPlatformStatics::gcLeaderboards, mrt::kFieldPrivate);
    c.StaticConstructor<&GameCenterPlatform::StaticConstructor>();
    c.Method<&GameCenterPlatform::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GameCenterPlatform::AuthenticateCallbackWrapper>("AuthenticateCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::FriendsCallbackWrapper>("FriendsCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::ClearFriends>("ClearFriends", kPrivateStatic);
    c.Method<&GameCenterPlatform::SetFriends>("SetFriends", kPrivateStatic);
    c.Method<&GameCenterPlatform::SetFriendImage>("SetFriendImage", kPrivateStatic);
    c.Method<&GameCenterPlatform::TriggerFriendsCallbackWrapper>("TriggerFriendsCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::ClearUsers>("ClearUsers", kPrivateStatic);
    c.Method<&GameCenterPlatform::SetUser>("SetUser", kPrivateStatic);
    c.Method<&GameCenterPlatform::SetUserImage>("SetUserImage", kPrivateStatic);
    c.Method<&GameCenterPlatform::TriggerUsersCallbackWrapper>("TriggerUsersCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::ClearAchievementDescriptions>("ClearAchievementDescriptions", kPrivateStatic);
    c.Method<&GameCenterPlatform::SetAchievementDescription>("SetAchievementDescription", kPrivateStatic);
    c.Method<&GameCenterPlatform::SetAchievementDescriptionImage>("SetAchievementDescriptionImage", kPrivateStatic);
    c.Method<&GameCenterPlatform::TriggerAchievementDescriptionCallback>("TriggerAchievementDescriptionCallback",
                                                                         kPrivateStatic);
    c.Method<&GameCenterPlatform::AchievementCallbackWrapper>("AchievementCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::ProgressCallbackWrapper>("ProgressCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::ScoreCallbackWrapper>("ScoreCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::ScoreLoaderCallbackWrapper>("ScoreLoaderCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::LeaderboardCallbackWrapper>("LeaderboardCallbackWrapper", kPrivateStatic);
    c.Method<&GameCenterPlatform::TriggerResetAchievementCallback>("TriggerResetAchievementCallback", kPrivateStatic);
    c.Method<&GameCenterPlatform::get_localUser>("get_localUser", kManagedSpecial);
    c.Method<&GameCenterPlatform::Authenticate>("Authenticate", kPublic);
    c.Method<&GameCenterPlatform::LoadFriends>("LoadFriends", kPublic);
    c.Method<&GameCenterPlatform::LoadAchievementDescriptions>("LoadAchievementDescriptions", kPublic);
    c.Method<&GameCenterPlatform::LoadAchievements>("LoadAchievements", kPublic);
    c.Method<&GameCenterPlatform::ReportProgress>("ReportProgress", kPublic);
    c.Method<&GameCenterPlatform::ReportScore>("ReportScore", kPublic);
    // `LoadScores` has two overloads under one managed name, told apart by their parameters. The
    // cast picks one of them; the bare address would be ambiguous and would not compile.
    c.Method<static_cast<void (GameCenterPlatform::*)(mrt::String*, ScoresCallback*)>(&GameCenterPlatform::LoadScores)>(
        "LoadScores", kPublic);
    c.Method<static_cast<void (GameCenterPlatform::*)(SocialLeaderboard*, BoolCallback*)>(
        &GameCenterPlatform::LoadScores)>("LoadScores", kPublic);
    c.Method<&GameCenterPlatform::GetLoading>("GetLoading", kPublic);
    c.Method<&GameCenterPlatform::LoadUsers>("LoadUsers", kPublic);
    c.Method<&GameCenterPlatform::ShowAchievementsUI>("ShowAchievementsUI", kPublic);
    c.Method<&GameCenterPlatform::ShowLeaderboardUI>("ShowLeaderboardUI", kPublic);
    c.Method<&GameCenterPlatform::CreateLeaderboard>("CreateLeaderboard", kPublic);
    c.Method<&GameCenterPlatform::CreateAchievement>("CreateAchievement", kPublic);
    c.Method<&GameCenterPlatform::ResetAllAchievements>("ResetAllAchievements", kPublic);
    c.Method<&GameCenterPlatform::ShowDefaultAchievementBanner>("ShowDefaultAchievementBanner", kPublic);
    c.Method<&GameCenterPlatform::ShowSpecificLeaderboardUI>("ShowSpecificLeaderboardUI", kPublic);
}

MRT_CLASS(GcLeaderboard, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.GameCenter", "GcLeaderboard")
{
    c.Field("m_InternalLeaderboard", &GcLeaderboard::m_InternalLeaderboard, mrt::kFieldPrivate);
    c.Field("m_GenericLeaderboard", &GcLeaderboard::m_GenericLeaderboard, mrt::kFieldPrivate);
    c.Method<&GcLeaderboard::Constructor>(".ctor", kManagedSpecial);
    c.Method<&GcLeaderboard::Contains>("Contains", kPublic);
    c.Method<&GcLeaderboard::SetScores>("SetScores", kPublic);
    c.Method<&GcLeaderboard::SetLocalScore>("SetLocalScore", kPublic);
    c.Method<&GcLeaderboard::SetMaxRange>("SetMaxRange", kPublic);
    c.Method<&GcLeaderboard::SetTitle>("SetTitle", kPublic);
    c.Method<&GcLeaderboard::Loading>("Loading", kPublic);
    c.Method<&GcLeaderboard::Dispose>("Dispose", kPublic);
    // Family and virtual, as `System.Object` declares its `Finalize`, so this one overrides it and
    // the collector can find it.
    c.Method<&GcLeaderboard::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace GameCenter

// Creates the platform on the first call and returns the same object afterwards. The static field
// also keeps it from being collected.
GameCenter::GameCenterPlatform* ActiveSocialPlatform::get_Instance()
{
    auto* s = mrt::StaticFields<ActiveSocialPlatformStatics>(mrt::GetClass<ActiveSocialPlatform>());
    if (s->_active == nullptr)
    {
        auto* platform = static_cast<GameCenter::GameCenterPlatform*>(
            mrt::ObjectNew(mrt::GetClass<GameCenter::GameCenterPlatform>()));
        platform->Constructor();
        // Stored only once the constructor has run. If creation raises, the field stays null and
        // the next call tries again.
        s->_active = platform;
    }
    return s->_active;
}

// The managed class is called `ActivePlatform`, unlike the C++ type, so a lookup by name has to
// use the string given here.
MRT_CLASS(ActiveSocialPlatform, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms", "ActivePlatform")
{
    c.StaticField("_active", &ActiveSocialPlatformStatics::_active, mrt::kFieldPrivate);
    c.Method<&ActiveSocialPlatform::get_Instance>("get_Instance", kManagedSpecial);
}
} // namespace SocialPlatforms

// `Social` holds nothing itself. Each of its methods fetches the platform anew, so whichever is
// called first creates it, and the sign-in tests and callback rules are those of
// `GameCenterPlatform`.
SocialLocalUser* Social::get_localUser() { return ActiveSocialPlatform::get_Instance()->get_localUser(); }
void Social::ReportProgress(mrt::String* id, double progress, BoolCallback* callback)
{
    ActiveSocialPlatform::get_Instance()->ReportProgress(id, progress, callback);
}
void Social::ReportScore(int64_t score, mrt::String* board, BoolCallback* callback)
{
    ActiveSocialPlatform::get_Instance()->ReportScore(score, board, callback);
}
SocialLeaderboard* Social::CreateLeaderboard() { return ActiveSocialPlatform::get_Instance()->CreateLeaderboard(); }
void Social::ShowAchievementsUI() { ActiveSocialPlatform::get_Instance()->ShowAchievementsUI(); }
void Social::ShowLeaderboardUI() { ActiveSocialPlatform::get_Instance()->ShowLeaderboardUI(); }

MRT_CLASS(Social, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Social")
{
    c.Method<&Social::get_localUser>("get_localUser", kManagedSpecial);
    c.Method<&Social::ReportProgress>("ReportProgress", kPublic);
    c.Method<&Social::ReportScore>("ReportScore", kPublic);
    c.Method<&Social::CreateLeaderboard>("CreateLeaderboard", kPublic);
    c.Method<&Social::ShowAchievementsUI>("ShowAchievementsUI", kPublic);
    c.Method<&Social::ShowLeaderboardUI>("ShowLeaderboardUI", kPublic);
}
} // namespace QuarnEngine

// The argument types of the callbacks used above: bool for plain results, and one array type each
// for profiles, descriptions, achievements and scores. These lines stand outside the namespaces,
// so the types are written with their full names.
MRT_ACTION_INSTANCE(bool)
MRT_ACTION_INSTANCE(mrt::ArrayOf<QuarnEngine::SocialPlatforms::SocialUserProfile*>*)
MRT_ACTION_INSTANCE(mrt::ArrayOf<QuarnEngine::SocialPlatforms::SocialAchievementDescription*>*)
MRT_ACTION_INSTANCE(mrt::ArrayOf<QuarnEngine::SocialPlatforms::SocialAchievement*>*)
MRT_ACTION_INSTANCE(mrt::ArrayOf<QuarnEngine::SocialPlatforms::SocialScore*>*)

void RegisterGameCenterInternalCalls()
{
    // Referring to a function of another source file makes the linker take that file in, even from
    // a static library where it would otherwise be left out.
    QuarnEngine::LinkSocialRecords();
    // Expands the list of internal calls once with the registering macro, so a native is
    // registered by being on that list and needs no line here.
    QUARN_GAMECENTER_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
// The instance of the managed `List` class for `GcLeaderboard` references, the type that
// `StaticConstructor` creates for the board list.
MRT_LIST_INSTANCE(QuarnEngine::SocialPlatforms::GameCenter::GcLeaderboard*)
