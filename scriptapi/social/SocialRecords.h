#pragma once
// The social records of the scripting API: player profiles, the local user,
// achievements and their descriptions, scores and leaderboards, as scripts
// read them, and the conversions from the flat records the game-service
// bridge fills.
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/engine/EngineClasses.h"

namespace QuarnEngine
{
namespace SocialPlatforms
{
// The identifier and name of a profile nobody filled in; a new score's user
// is the same identifier.
inline constexpr const char* kDefaultUserID = "0";
inline constexpr const char* kDefaultUserName = "Uninitialized";
inline constexpr const char* kDefaultAchievementID = "unknown";
inline constexpr const char* kDefaultLeaderboardID = "Invalid";
// Between the parts of the profile, achievement and description text forms.
inline constexpr const char* kTextSeparator = " - ";
// Logged when a profile is stored outside its array.
inline constexpr const char* kProfileIndexMessage = "Index number out of bounds when setting user data";

// Presence of a profile; every profile made here is offline (3).
enum SocialUserState : int32_t
{
    kUserStateOnline = 0,
    kUserStateOnlineAndAway = 1,
    kUserStateOnlineAndBusy = 2,
    kUserStateOffline = 3,
    kUserStatePlaying = 4,
};

// 1970-01-01 00:00:00 plus the seconds.
mrt::corlib::DateTime DateFromUnixSeconds(int32_t seconds);
// "yyyy-MM-dd HH:mm:ss" of a date.
mrt::String* DateText(mrt::corlib::DateTime date);

struct SocialUserProfile : mrt::Object
{
    mrt::String* m_UserName;
    mrt::String* m_ID;
    bool m_IsFriend;
    int32_t m_State;
    Texture2D* m_Image;

    // Default name and identifier, not a friend, offline, a 32 x 32 image.
    void Constructor();
    void Constructor(mrt::String* name, mrt::String* id, bool isFriend, int32_t state, Texture2D* image);
    static SocialUserProfile* New(mrt::String* name, mrt::String* id, bool isFriend, int32_t state, Texture2D* image);
    mrt::String* ToString();
    mrt::String* get_userName() { return m_UserName; }
    void SetUserName(mrt::String* value) { m_UserName = value; }
    mrt::String* get_id() { return m_ID; }
    void SetUserID(mrt::String* value) { m_ID = value; }
    bool get_isFriend() { return m_IsFriend; }
    int32_t get_state() { return m_State; }
    Texture2D* get_image() { return m_Image; }
    void SetImage(Texture2D* value) { m_Image = value; }
};

struct SocialLocalUser : SocialUserProfile
{
    mrt::ArrayOf<SocialUserProfile*>* m_Friends;
    bool m_Authenticated;
    bool m_Underage;

    // A default profile without friends, not authenticated, not underage.
    void Constructor();
    static SocialLocalUser* New();
    // Forwarded to the active platform with this user.
    void Authenticate(mrt::corlib::Action1<bool>* callback);
    void LoadFriends(mrt::corlib::Action1<bool>* callback);
    mrt::ArrayOf<SocialUserProfile*>* get_friends() { return m_Friends; }
    void SetFriends(mrt::ArrayOf<SocialUserProfile*>* value) { m_Friends = value; }
    bool get_authenticated() { return m_Authenticated; }
    void SetAuthenticated(bool value) { m_Authenticated = value; }
    bool get_underage() { return m_Underage; }
    void SetUnderage(bool value) { m_Underage = value; }
};

struct SocialAchievement : mrt::Object
{
    bool m_Completed;
    bool m_Hidden;
    mrt::corlib::DateTime m_LastReportedDate;
    mrt::String* m_ID;
    double m_PercentCompleted;

    void Constructor(mrt::String* id, double percent, bool completed, bool hidden, mrt::corlib::DateTime date);
    // Not completed, not hidden, reported at the smallest date.
    void Constructor(mrt::String* id, double percent);
    void Constructor();
    static SocialAchievement* New(mrt::String* id, double percent, bool completed, bool hidden,
                                  mrt::corlib::DateTime date);
    mrt::String* ToString();
    mrt::String* get_id() { return m_ID; }
    void set_id(mrt::String* value) { m_ID = value; }
    double get_percentCompleted() { return m_PercentCompleted; }
    void set_percentCompleted(double value) { m_PercentCompleted = value; }
    bool get_completed() { return m_Completed; }
    bool get_hidden() { return m_Hidden; }
    mrt::corlib::DateTime get_lastReportedDate() { return m_LastReportedDate; }
};

struct SocialAchievementDescription : mrt::Object
{
    mrt::String* m_Title;
    Texture2D* m_Image;
    mrt::String* m_AchievedDescription;
    mrt::String* m_UnachievedDescription;
    bool m_Hidden;
    int32_t m_Points;
    mrt::String* m_ID;

    void Constructor(mrt::String* id, mrt::String* title, Texture2D* image, mrt::String* achieved,
                     mrt::String* unachieved, bool hidden, int32_t points);
    static SocialAchievementDescription* New(mrt::String* id, mrt::String* title, Texture2D* image,
                                             mrt::String* achieved, mrt::String* unachieved, bool hidden,
                                             int32_t points);
    mrt::String* ToString();
    void SetImage(Texture2D* value) { m_Image = value; }
    mrt::String* get_id() { return m_ID; }
    void set_id(mrt::String* value) { m_ID = value; }
    mrt::String* get_title() { return m_Title; }
    Texture2D* get_image() { return m_Image; }
    mrt::String* get_achievedDescription() { return m_AchievedDescription; }
    mrt::String* get_unachievedDescription() { return m_UnachievedDescription; }
    bool get_hidden() { return m_Hidden; }
    int32_t get_points() { return m_Points; }
};

struct SocialScore : mrt::Object
{
    mrt::corlib::DateTime m_Date;
    mrt::String* m_FormattedValue;
    mrt::String* m_UserID;
    int32_t m_Rank;
    mrt::String* m_LeaderboardID;
    int64_t m_Value;

    void Constructor(mrt::String* leaderboardID, int64_t value, mrt::String* userID, mrt::corlib::DateTime date,
                     mrt::String* formattedValue, int32_t rank);
    // The default user, now, no formatted value, rank -1.
    void Constructor(mrt::String* leaderboardID, int64_t value);
    static SocialScore* New(mrt::String* leaderboardID, int64_t value);
    static SocialScore* New(mrt::String* leaderboardID, int64_t value, mrt::String* userID,
                            mrt::corlib::DateTime date, mrt::String* formattedValue, int32_t rank);
    mrt::String* ToString();
    mrt::String* get_leaderboardID() { return m_LeaderboardID; }
    void set_leaderboardID(mrt::String* value) { m_LeaderboardID = value; }
    int64_t get_value() { return m_Value; }
    void set_value(int64_t value) { m_Value = value; }
    mrt::corlib::DateTime get_date() { return m_Date; }
    mrt::String* get_formattedValue() { return m_FormattedValue; }
    mrt::String* get_userID() { return m_UserID; }
    int32_t get_rank() { return m_Rank; }
};

struct SocialRange
{
    int32_t from;
    int32_t count;

    void Constructor(int32_t fromValue, int32_t countValue)
    {
        from = fromValue;
        count = countValue;
    }
};

struct SocialLeaderboard : mrt::Object
{
    mrt::String* m_Id;
    SocialRange m_Range;
    int32_t m_UserScope; // 0 everybody, 1 friends only
    int32_t m_TimeScope; // 0 today, 1 this week, 2 all time
    bool m_Loading;
    SocialScore* m_LocalUserScore;
    uint32_t m_MaxRange;
    mrt::ArrayOf<SocialScore*>* m_Scores;
    mrt::String* m_Title;
    mrt::ArrayOf<mrt::String*>* m_UserIDs;

    // The default identifier, the first ten ranks of everybody, all time.
    void Constructor();
    static SocialLeaderboard* New();
    mrt::String* ToString();
    mrt::String* get_id() { return m_Id; }
    void set_id(mrt::String* value) { m_Id = value; }
    SocialRange get_range() { return m_Range; }
    void set_range(SocialRange value) { m_Range = value; }
    int32_t get_userScope() { return m_UserScope; }
    void set_userScope(int32_t value) { m_UserScope = value; }
    int32_t get_timeScope() { return m_TimeScope; }
    void set_timeScope(int32_t value) { m_TimeScope = value; }
    bool get_loading() { return m_Loading; }
    void SetLoading(bool value) { m_Loading = value; }
    SocialScore* get_localUserScore() { return m_LocalUserScore; }
    void SetLocalUserScore(SocialScore* value) { m_LocalUserScore = value; }
    uint32_t get_maxRange() { return m_MaxRange; }
    void SetMaxRange(uint32_t value) { m_MaxRange = value; }
    mrt::ArrayOf<SocialScore*>* get_scores() { return m_Scores; }
    void SetScores(mrt::ArrayOf<SocialScore*>* value) { m_Scores = value; }
    mrt::String* get_title() { return m_Title; }
    void SetTitle(mrt::String* value) { m_Title = value; }
    mrt::ArrayOf<mrt::String*>* GetUserFilter() { return m_UserIDs; }
    void SetUserFilter(mrt::ArrayOf<mrt::String*>* value) { m_UserIDs = value; }
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(SocialUserProfile, m_UserName) == 16 && offsetof(SocialUserProfile, m_Image) == 40);
static_assert(offsetof(SocialScore, m_Date) == 16 && offsetof(SocialScore, m_Value) == 56);
#pragma GCC diagnostic pop
} // namespace SocialPlatforms

namespace SocialPlatforms
{
namespace GameCenter
{
// The conversions of the bridge's records.
SocialUserProfile* ToUserProfile(const GcUserProfileData& data);
// Stores the converted profile at index; outside the array logs once and
// changes nothing. A null array raises NullReferenceException.
void AddProfileToArray(const GcUserProfileData& data, mrt::ArrayOf<SocialUserProfile*>*& array, int32_t index);
SocialAchievementDescription* ToAchievementDescription(const GcAchievementDescriptionData& data);
SocialAchievement* ToAchievement(const GcAchievementData& data);
// The value is high x 2^32 plus the low word read unsigned.
SocialScore* ToScore(const GcScoreData& data);
int64_t ScoreValue(const GcScoreData& data);
} // namespace GameCenter
} // namespace SocialPlatforms

void LinkSocialRecords();
} // namespace QuarnEngine
