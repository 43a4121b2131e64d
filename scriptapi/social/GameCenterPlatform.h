/*
 * Carries social requests from scripts to the native bridge and brings the answers back to their
 * callbacks. The request methods of GameCenterPlatform take a callback, but the matching Internal_
 * calls do not, so GameCenterPlatformStatics has a field where each kind of callback can wait. The
 * bridge answers through static methods that receive plain results, records or textures. Profiles
 * and achievement descriptions are declared as a Clear with a size, a Set with a number and a
 * Trigger, while achievements and scores come as one array. A GcLeaderboard ties one
 * SocialLeaderboard to one native record.
 */
#pragma once
// The managed game-service platform: QuarnEngine.Social forwards to the
// active platform, GameCenterPlatform asks the native bridge through its
// internal calls and receives the answers by name (static methods), and
// GcLeaderboard carries one leaderboard load. Entries: native, full name.
#include "platform/runtime/MrtAction.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/social/SocialRecords.h"

// Both prefixes end in the scope marker, so the string literal that follows completes the name:
// the first row becomes
// QuarnEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate().
#define QUARN_GAMECENTER_PLATFORM_NAME "QuarnEngine.SocialPlatforms.GameCenter.GameCenterPlatform::"
#define QUARN_GCLEADERBOARD_NAME "QuarnEngine.SocialPlatforms.GameCenter.GcLeaderboard::"
// One row per internal call, handed to whatever macro is given as X, so that several lists can
// come from this table without drifting apart. The name includes the managed parameter types,
// separated by commas without spaces, so a changed signature has to be changed here too. The
// GcLeaderboard rows mention no receiver although their native functions take self first:
// Loading() pairs with GcLeaderboard_Loading(GcLeaderboard* self).
#define QUARN_GAMECENTER_INTERNAL_CALLS(X)                                                                             \
    X(GameCenterPlatform_Internal_Authenticate, QUARN_GAMECENTER_PLATFORM_NAME "Internal_Authenticate()")             \
    X(GameCenterPlatform_Internal_Authenticated, QUARN_GAMECENTER_PLATFORM_NAME "Internal_Authenticated()")           \
    X(GameCenterPlatform_Internal_UserName, QUARN_GAMECENTER_PLATFORM_NAME "Internal_UserName()")                     \
    X(GameCenterPlatform_Internal_UserID, QUARN_GAMECENTER_PLATFORM_NAME "Internal_UserID()")                         \
    X(GameCenterPlatform_Internal_Underage, QUARN_GAMECENTER_PLATFORM_NAME "Internal_Underage()")                     \
    X(GameCenterPlatform_Internal_UserImage, QUARN_GAMECENTER_PLATFORM_NAME "Internal_UserImage()")                   \
    X(GameCenterPlatform_Internal_LoadFriends, QUARN_GAMECENTER_PLATFORM_NAME "Internal_LoadFriends()")               \
    X(GameCenterPlatform_Internal_LoadAchievementDescriptions,                                                         \
      QUARN_GAMECENTER_PLATFORM_NAME "Internal_LoadAchievementDescriptions()")                                         \
    X(GameCenterPlatform_Internal_LoadAchievements, QUARN_GAMECENTER_PLATFORM_NAME "Internal_LoadAchievements()")     \
    X(GameCenterPlatform_Internal_ReportProgress,                                                                      \
      QUARN_GAMECENTER_PLATFORM_NAME "Internal_ReportProgress(System.String,System.Double)")                           \
    X(GameCenterPlatform_Internal_ReportScore,                                                                         \
      QUARN_GAMECENTER_PLATFORM_NAME "Internal_ReportScore(System.Int64,System.String)")                               \
    X(GameCenterPlatform_Internal_LoadScores, QUARN_GAMECENTER_PLATFORM_NAME "Internal_LoadScores(System.String)")    \
    X(GameCenterPlatform_Internal_ShowAchievementsUI, QUARN_GAMECENTER_PLATFORM_NAME "Internal_ShowAchievementsUI()") \
    X(GameCenterPlatform_Internal_ShowLeaderboardUI, QUARN_GAMECENTER_PLATFORM_NAME "Internal_ShowLeaderboardUI()")   \
    X(GameCenterPlatform_Internal_LoadUsers, QUARN_GAMECENTER_PLATFORM_NAME "Internal_LoadUsers(System.String[])")    \
    X(GameCenterPlatform_Internal_ResetAllAchievements,                                                                \
      QUARN_GAMECENTER_PLATFORM_NAME "Internal_ResetAllAchievements()")                                                \
    X(GameCenterPlatform_Internal_ShowDefaultAchievementBanner,                                                        \
      QUARN_GAMECENTER_PLATFORM_NAME "Internal_ShowDefaultAchievementBanner(System.Boolean)")                          \
    X(GameCenterPlatform_Internal_ShowSpecificLeaderboardUI,                                                           \
      QUARN_GAMECENTER_PLATFORM_NAME "Internal_ShowSpecificLeaderboardUI(System.String,System.Int32)")                 \
    X(GcLeaderboard_Internal_LoadScores,                                                                               \
      QUARN_GCLEADERBOARD_NAME "Internal_LoadScores(System.String,System.Int32,System.Int32,System.Int32,System.Int32)") \
    X(GcLeaderboard_Internal_LoadScoresWithUsers,                                                                      \
      QUARN_GCLEADERBOARD_NAME "Internal_LoadScoresWithUsers(System.String,System.Int32,System.String[])")             \
    X(GcLeaderboard_Loading, QUARN_GCLEADERBOARD_NAME "Loading()")                                                     \
    X(GcLeaderboard_Dispose, QUARN_GCLEADERBOARD_NAME "Dispose()")

namespace QuarnEngine
{
namespace SocialPlatforms
{
namespace GameCenter
{
// Declared ahead of its definition because the icall functions below take it by pointer.
struct GcLeaderboard;
} // namespace GameCenter
} // namespace SocialPlatforms
} // namespace QuarnEngine

namespace icall
{
using QuarnEngine::SocialPlatforms::GameCenter::GcLeaderboard;
// These are the native ends of the rows in the table above. The platform's calls are static in
// managed code, so their functions have no self parameter.
void GameCenterPlatform_Internal_Authenticate();
bool GameCenterPlatform_Internal_Authenticated();
mrt::String* GameCenterPlatform_Internal_UserName();
mrt::String* GameCenterPlatform_Internal_UserID();
bool GameCenterPlatform_Internal_Underage();
QuarnEngine::Texture2D* GameCenterPlatform_Internal_UserImage();
void GameCenterPlatform_Internal_LoadFriends();
void GameCenterPlatform_Internal_LoadAchievementDescriptions();
void GameCenterPlatform_Internal_LoadAchievements();
void GameCenterPlatform_Internal_ReportProgress(mrt::String* id, double progress);
// The value comes first here and the id second, the reverse of ReportProgress.
void GameCenterPlatform_Internal_ReportScore(int64_t score, mrt::String* category);
void GameCenterPlatform_Internal_LoadScores(mrt::String* category);
void GameCenterPlatform_Internal_ShowAchievementsUI();
void GameCenterPlatform_Internal_ShowLeaderboardUI();
void GameCenterPlatform_Internal_LoadUsers(mrt::ArrayOf<mrt::String*>* userIds);
void GameCenterPlatform_Internal_ResetAllAchievements();
void GameCenterPlatform_Internal_ShowDefaultAchievementBanner(bool value);
void GameCenterPlatform_Internal_ShowSpecificLeaderboardUI(mrt::String* leaderboardID, int32_t timeScope);
// Four int32_t values stand side by side, so a swapped pair still compiles. The order has to stay
// the same as in GcLeaderboard::Internal_LoadScores.
void GcLeaderboard_Internal_LoadScores(GcLeaderboard* self, mrt::String* category, int32_t from, int32_t count,
                                       int32_t playerScope, int32_t timeScope);
// A load for named users takes neither a range nor a player scope; the id array picks the players
// instead.
void GcLeaderboard_Internal_LoadScoresWithUsers(GcLeaderboard* self, mrt::String* category, int32_t timeScope,
                                                mrt::ArrayOf<mrt::String*>* userIDs);
bool GcLeaderboard_Loading(GcLeaderboard* self);
void GcLeaderboard_Dispose(GcLeaderboard* self);
} // namespace icall

// Applies the slot macro to each row, so a row added to the table needs no further edit here.
QUARN_GAMECENTER_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

namespace QuarnEngine
{
namespace SocialPlatforms
{
using BoolCallback = mrt::corlib::Action1<bool>;
using ProfilesCallback = mrt::corlib::Action1<mrt::ArrayOf<SocialUserProfile*>*>;
using DescriptionsCallback = mrt::corlib::Action1<mrt::ArrayOf<SocialAchievementDescription*>*>;
using AchievementsCallback = mrt::corlib::Action1<mrt::ArrayOf<SocialAchievement*>*>;
using ScoresCallback = mrt::corlib::Action1<mrt::ArrayOf<SocialScore*>*>;

// Informational messages of the platform.
inline constexpr const char* kNotAuthenticatedMessage = "Not authenticated with the game service";
inline constexpr const char* kIndexOutOfRangeMessage = "Index out of range when setting data";
inline constexpr const char* kImageIndexMessage = "Image not stored: no record at that index";
inline constexpr const char* kNoDescriptionsMessage = "No achievement descriptions returned";
inline constexpr const char* kNoAchievementsMessage = "No achievements returned";

namespace GameCenter
{
struct GcLeaderboard;

// Declares no fields of its own: callbacks, caches and the local user are in
// GameCenterPlatformStatics, where the static answer methods can reach them without an instance.
struct GameCenterPlatform : mrt::Object
{
    void Constructor() {}

    // Scripts' requests.
    void Authenticate(SocialLocalUser* user, BoolCallback* callback);
    // The user is the first argument because SocialLocalUser forwards its own Authenticate and
    // LoadFriends here and passes itself.
    void LoadFriends(SocialLocalUser* user, BoolCallback* callback);
    SocialLocalUser* get_localUser();
    // The local user, made on first use and filled in once signed in.
    static SocialLocalUser* LocalUser();
    // The callback takes the descriptions as one array, although SetAchievementDescription
    // receives them singly.
    void LoadAchievementDescriptions(DescriptionsCallback* callback);
    void LoadAchievements(AchievementsCallback* callback);
    void ReportProgress(mrt::String* id, double progress, BoolCallback* callback);
    void ReportScore(int64_t score, mrt::String* board, BoolCallback* callback);
    // Scores can be loaded in two ways. By category, the callback receives the score array; by
    // board, it receives a bool, and the SocialLeaderboard has SetScores to take the scores
    // themselves.
    void LoadScores(mrt::String* category, ScoresCallback* callback);
    void LoadScores(SocialLeaderboard* board, BoolCallback* callback);
    // A load is identified by its board object, not by a number; GcLeaderboard::Contains offers
    // the comparison that matches the two.
    bool GetLoading(SocialLeaderboard* board);
    void LoadUsers(mrt::ArrayOf<mrt::String*>* userIds, ProfilesCallback* callback);
    void ShowAchievementsUI();
    void ShowLeaderboardUI();
    SocialLeaderboard* CreateLeaderboard();
    SocialAchievement* CreateAchievement();
    // This method and the two after it are static, so a caller needs no platform object.
    static void ResetAllAchievements(BoolCallback* callback);
    static void ShowDefaultAchievementBanner(bool value);
    static void ShowSpecificLeaderboardUI(mrt::String* leaderboardID, int32_t timeScope);

    // The bridge's answers, called by name.
    static void AuthenticateCallbackWrapper(int32_t result);
    // Friends asked for while not signed in: the friends callback with
    // (result equals 1).
    static void FriendsCallbackWrapper(int32_t result);
    // Friends arrive in steps: the size here, then records and images by number, then the trigger.
    // AddProfileToArray raises on a null array and drops a record past the end, so an array must
    // exist at full size before it is given any records.
    static void ClearFriends(int32_t size);
    static void SetFriends(GcUserProfileData data, int32_t number);
    // The texture has a call of its own, with a number to say which friend it belongs to.
    static void SetFriendImage(Texture2D* texture, int32_t number);
    static void TriggerFriendsCallbackWrapper(int32_t result);
    // Starts the same steps for profiles requested by id, which have their own cache and callback.
    static void ClearUsers(int32_t size);
    static void SetUser(GcUserProfileData data, int32_t number);
    static void SetUserImage(Texture2D* texture, int32_t number);
    // Has no result parameter, unlike the friends trigger: usersCallback takes the profile array,
    // while friendsCallback takes a bool.
    static void TriggerUsersCallbackWrapper();
    static void ClearAchievementDescriptions(int32_t size);
    static void SetAchievementDescription(GcAchievementDescriptionData data, int32_t number);
    static void SetAchievementDescriptionImage(Texture2D* texture, int32_t number);
    static void TriggerAchievementDescriptionCallback();
    // Achievements come whole in one array, so they need no size call, numbering or trigger.
    static void AchievementCallbackWrapper(mrt::ArrayOf<GcAchievementData>* result);
    // Success arrives as an int32_t while the script's callback takes a bool, so the value has to
    // be converted on the way.
    static void ProgressCallbackWrapper(int32_t success);
    static void ScoreCallbackWrapper(int32_t success);
    // The array answers a load by category; a load by board has GcLeaderboard::SetScores for its
    // records.
    static void ScoreLoaderCallbackWrapper(mrt::ArrayOf<GcScoreData>* result);
    static void LeaderboardCallbackWrapper(int32_t success);
    static void TriggerResetAchievementCallback(int32_t result);

    static void PopulateLocalUser();
    static bool VerifyAuthentication();
    static void StaticConstructor();

    // Each of these Internal_ methods has a row in the table and an icall function with the same
    // parameters, so a change of signature touches all three places.
    static void Internal_Authenticate();
    static bool Internal_Authenticated();
    static mrt::String* Internal_UserName();
    static mrt::String* Internal_UserID();
    static bool Internal_Underage();
    static Texture2D* Internal_UserImage();
    static void Internal_LoadFriends();
    static void Internal_LoadAchievementDescriptions();
    static void Internal_LoadAchievements();
    static void Internal_ReportProgress(mrt::String* id, double progress);
    static void Internal_ReportScore(int64_t score, mrt::String* category);
    static void Internal_LoadScores(mrt::String* category);
    static void Internal_ShowAchievementsUI();
    static void Internal_ShowLeaderboardUI();
    static void Internal_LoadUsers(mrt::ArrayOf<mrt::String*>* userIds);
    static void Internal_ResetAllAchievements();
    static void Internal_ShowDefaultAchievementBanner(bool value);
    static void Internal_ShowSpecificLeaderboardUI(mrt::String* leaderboardID, int32_t timeScope);
};

// State shared by the platform's static methods. A callback field has room for one delegate, so
// the struct cannot keep two pending requests of the same kind apart.
struct GameCenterPlatformStatics
{
    // Several fields share the BoolCallback type, so a callback stored in the wrong one still
    // compiles and would then tell the wrong caller.
    BoolCallback* authenticateCallback;
    BoolCallback* friendsCallback;
    DescriptionsCallback* achievementDescriptionLoaderCallback;
    AchievementsCallback* achievementLoaderCallback;
    BoolCallback* progressCallback;
    BoolCallback* scoreCallback;
    ScoresCallback* scoreLoaderCallback;
    // Reports a load by board as a bool; scoreLoaderCallback above is typed for the score array of
    // a load by category.
    BoolCallback* leaderboardCallback;
    ProfilesCallback* usersCallback;
    mrt::ArrayOf<SocialAchievementDescription*>* achievementDescriptionsCache;
    // AddProfileToArray works on arrays of this type and checks the index against their length.
    mrt::ArrayOf<SocialUserProfile*>* friendsCache;
    mrt::ArrayOf<SocialUserProfile*>* usersCache;
    BoolCallback* resetAchievementsCallback;
    SocialLocalUser* localUser;
    // A list, so several board loads can be tracked at the same time.
    mrt::corlib::List<GcLeaderboard*>* gcLeaderboards;
};
GameCenterPlatformStatics* GetGameCenterPlatformStatics();

// Joins a script's SocialLeaderboard to its native record. SetScores and SetLocalScore take the
// bridge's GcScoreData, while the board keeps SocialScore objects; ToScore converts one record
// between the two.
struct GcLeaderboard : mrt::Object
{
    intptr_t m_InternalLeaderboard; // the native leaderboard record, 0 when none
    SocialLeaderboard* m_GenericLeaderboard;

    void Constructor(SocialLeaderboard* board);
    static GcLeaderboard* New(SocialLeaderboard* board);
    // Compares by reference, so two boards with the same id count as different, and a null board
    // matches if the field is null.
    bool Contains(SocialLeaderboard* board) { return m_GenericLeaderboard == board; }
    void SetScores(mrt::ArrayOf<GcScoreData>* scoreDatas);
    void SetLocalScore(GcScoreData scoreData);
    void SetMaxRange(uint32_t maxRange);
    void SetTitle(mrt::String* title);
    // The member forms of the icall functions, where the object takes the place of the self
    // argument.
    void Internal_LoadScores(mrt::String* category, int32_t from, int32_t count, int32_t playerScope,
                             int32_t timeScope);
    void Internal_LoadScoresWithUsers(mrt::String* category, int32_t timeScope, mrt::ArrayOf<mrt::String*>* userIDs);
    bool Loading();
    void Dispose();
    void Finalize();
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Pins the handle at byte 16: a field placed before it, or a change in the size of mrt::Object,
// stops the build here and does not move the handle unnoticed. C++ supports offsetof only
// conditionally for a class whose base also holds data, hence the silenced warning.
static_assert(offsetof(GcLeaderboard, m_InternalLeaderboard) == 16);
#pragma GCC diagnostic pop
} // namespace GameCenter

// Holds the active social platform, made on first read.
struct ActiveSocialPlatform : mrt::Object
{
    // Returns the concrete platform type, so callers such as SocialLocalUser::Authenticate use its
    // methods directly.
    static GameCenter::GameCenterPlatform* get_Instance();
};
struct ActiveSocialPlatformStatics
{
    GameCenter::GameCenterPlatform* _active;
};
} // namespace SocialPlatforms

// The static facade scripts call.
struct Social : mrt::Object
{
    // The callbacks here have the same types as those of GameCenterPlatform, so they can be handed
    // on unchanged.
    static SocialPlatforms::SocialLocalUser* get_localUser();
    static void ReportProgress(mrt::String* id, double progress, SocialPlatforms::BoolCallback* callback);
    static void ReportScore(int64_t score, mrt::String* board, SocialPlatforms::BoolCallback* callback);
    static SocialPlatforms::SocialLeaderboard* CreateLeaderboard();
    static void ShowAchievementsUI();
    static void ShowLeaderboardUI();
};
} // namespace QuarnEngine

void RegisterGameCenterInternalCalls();
