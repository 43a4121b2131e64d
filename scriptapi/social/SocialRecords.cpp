/*
 * Builds, prints and registers the managed records behind the social API, and converts the
 * bridge's structs into them. A converter such as ToUserProfile or ToScore calls the record's New,
 * which allocates the object and then runs the full Constructor; shorter constructors supply
 * defaults and end in that same full one where it exists. Dates are held as ticks and become text
 * through DateText when a record is printed. The MRT_CLASS blocks give the runtime each type's
 * managed name, fields and methods, so a string changed there changes what scripts see.
 */
#include "scriptapi/social/SocialRecords.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/math/QuarnString.h"
#include "scriptapi/social/GameCenterPlatform.h"
#include <cstdio>
#include <ctime>

namespace QuarnEngine
{
namespace SocialPlatforms
{
namespace
{
// A tick is 100 nanoseconds.
constexpr int64_t kTicksPerSecond = 10000000;
// Ticks from 0001-01-01 to 1970-01-01: 719162 days of 86400 seconds, times ten million.
constexpr int64_t kUnixEpochTicks = 621355968000000000LL;

mrt::String* S(const char* text) { return mrt::StringNew(text); }

Texture2D* NewProfileImage()
{
    // ObjectNew is followed by an explicit Constructor call, here and in each New below; without
    // it the object would lack its starting values.
    auto* image = static_cast<Texture2D*>(mrt::ObjectNew(mrt::GetClass<Texture2D>()));
    image->Constructor(32, 32);
    return image;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    // Moves the start of the count to 0000-03-01, so day 0 becomes 719468. With March as the first
    // month, the leap day falls at the end of the year and the month arithmetic needs no leap-year
    // case.
    z += 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Subtracting 146096
    // first makes the division round down for negative days: z of -1 gives era -1 and day 146096
    // within it, where plain division would give era 0 and a negative day.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Year of the era, 0 to 399. The corrections take out the leap days of the 4, 100 and 400 year
    // cycles before dividing by 365. For 1970-01-01, doe is 135080, so yoe is (135080 - 92 + 3 -
    // 0) / 365 = 369, and y becomes 369 + 1600 = 1969.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<int64_t>(yoe) + era * 400;
    // Day of the year counted from 1 March. The same example gives 135080 - (134685 + 92 - 3) =
    // 306.
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Five months from March on take 153 days, and that pattern repeats, so one linear formula
    // finds the month. For doy 306, mp is 1532 / 153 = 10.
    const unsigned mp = (5 * doy + 2) / 153;
    // Month mp starts at day (153 * mp + 2) / 5, which is 306 for mp 10, so d is 1.
    d = doy - (153 * mp + 2) / 5 + 1;
    // Values 0 to 9 are March to December, and 10 and 11 are January and February.
    m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year, so 1969 becomes 1970 in the example.
    y += (m <= 2);
}
} // namespace

mrt::corlib::DateTime DateFromUnixSeconds(int32_t seconds)
{
    // The 64-bit product holds any int32_t count. A negative count gives a date before 1970: -1
    // yields 621355967990000000 ticks.
    return mrt::corlib::DateTime{static_cast<uint64_t>(kUnixEpochTicks + int64_t(seconds) * kTicksPerSecond)};
}

// Gives year to second with no time zone applied. A date of zero ticks prints as 0001-01-01
// 00:00:00.
mrt::String* DateText(mrt::corlib::DateTime date)
{
    // Dividing the ticks before subtracting drops the part of a second. The result is negative for
    // dates before 1970.
    const int64_t seconds = static_cast<int64_t>(date.ticks) / kTicksPerSecond - kUnixEpochTicks / kTicksPerSecond;
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    // Division in C++ rounds toward zero, so a time before 1970 can leave a negative remainder.
    // For -1 second, days is 0 and rest is -1; this step makes them -1 and 86399, which prints as
    // 1969-12-31 23:59:59.
    if (rest < 0)
    {
        rest += 86400;
        --days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    char text[48];
    // A rest of 3725 prints as 01:02:05.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), m, d,
                  int(rest / 3600), int(rest / 60 % 60), int(rest % 60));
    return S(text);
}

// Profiles ------------------------------------------------------------------

void SocialUserProfile::Constructor()
{
    // Each default profile gets a new placeholder texture, so changing one does not affect
    // another.
    Constructor(S(kDefaultUserName), S(kDefaultUserID), false, kUserStateOffline, NewProfileImage());
}

void SocialUserProfile::Constructor(mrt::String* name, mrt::String* id, bool isFriend, int32_t state,
                                    Texture2D* image)
{
    // Keeps the references as given, null included, without checks or copies.
    m_UserName = name;
    m_ID = id;
    m_IsFriend = isFriend;
    m_State = state;
    m_Image = image;
}

SocialUserProfile* SocialUserProfile::New(mrt::String* name, mrt::String* id, bool isFriend, int32_t state,
                                          Texture2D* image)
{
    auto* profile = static_cast<SocialUserProfile*>(mrt::ObjectNew(mrt::GetClass<SocialUserProfile>()));
    profile->Constructor(name, id, isFriend, state, image);
    return profile;
}

mrt::String* SocialUserProfile::ToString()
{
    // Prints the id before the name, the reverse of the constructor's order, and leaves out the
    // image.
    return FormatValues("{0} - {1} - {2} - {3}", m_ID, m_UserName, m_IsFriend, m_State);
}

void SocialLocalUser::Constructor()
{
    // The qualified name matters: a plain Constructor() would call this same method again, since
    // it hides the base ones.
    SocialUserProfile::Constructor();
    // An empty array, not null, so a new user already has a friends list to read.
    m_Friends = mrt::ArrayNewOf<SocialUserProfile*>(mrt::GetClass<SocialUserProfile>(), 0);
    m_Authenticated = false;
    m_Underage = false;
}

SocialLocalUser* SocialLocalUser::New()
{
    auto* user = static_cast<SocialLocalUser*>(mrt::ObjectNew(mrt::GetClass<SocialLocalUser>()));
    user->Constructor();
    return user;
}

void SocialLocalUser::Authenticate(mrt::corlib::Action1<bool>* callback)
{
    ActiveSocialPlatform::get_Instance()->Authenticate(this, callback);
}

void SocialLocalUser::LoadFriends(mrt::corlib::Action1<bool>* callback)
{
    ActiveSocialPlatform::get_Instance()->LoadFriends(this, callback);
}

// Achievements --------------------------------------------------------------

void SocialAchievement::Constructor(mrt::String* id, double percent, bool completed, bool hidden,
                                    mrt::corlib::DateTime date)
{
    m_ID = id;
    m_PercentCompleted = percent;
    m_Completed = completed;
    m_Hidden = hidden;
    m_LastReportedDate = date;
}

void SocialAchievement::Constructor(mrt::String* id, double percent)
{
    // Completed starts as false whatever the percentage, even 100, and the date is zero ticks.
    Constructor(id, percent, false, false, mrt::corlib::DateTime{0});
}

// Goes through the two-argument form, so both share the same starting flags and date.
void SocialAchievement::Constructor() { Constructor(S(kDefaultAchievementID), 0.0); }

SocialAchievement* SocialAchievement::New(mrt::String* id, double percent, bool completed, bool hidden,
                                          mrt::corlib::DateTime date)
{
    auto* a = static_cast<SocialAchievement*>(mrt::ObjectNew(mrt::GetClass<SocialAchievement>()));
    a->Constructor(id, percent, completed, hidden, date);
    return a;
}

mrt::String* SocialAchievement::ToString()
{
    // DateText turns the ticks into readable text before formatting.
    return FormatValues("{0} - {1} - {2} - {3} - {4}", m_ID, m_PercentCompleted, m_Completed, m_Hidden,
                        DateText(m_LastReportedDate));
}

void SocialAchievementDescription::Constructor(mrt::String* id, mrt::String* title, Texture2D* image,
                                               mrt::String* achieved, mrt::String* unachieved, bool hidden,
                                               int32_t points)
{
    // Both wordings are stored, so whoever shows the record picks the achieved or the unachieved
    // one.
    m_ID = id;
    m_Title = title;
    m_Image = image;
    m_AchievedDescription = achieved;
    m_UnachievedDescription = unachieved;
    m_Hidden = hidden;
    m_Points = points;
}

SocialAchievementDescription* SocialAchievementDescription::New(mrt::String* id, mrt::String* title,
                                                                Texture2D* image, mrt::String* achieved,
                                                                mrt::String* unachieved, bool hidden, int32_t points)
{
    auto* d = static_cast<SocialAchievementDescription*>(mrt::ObjectNew(mrt::GetClass<SocialAchievementDescription>()));
    d->Constructor(id, title, image, achieved, unachieved, hidden, points);
    return d;
}

mrt::String* SocialAchievementDescription::ToString()
{
    // Points come before the hidden flag here, although the constructor takes them the other way
    // round; the image is not printed.
    return FormatValues("{0} - {1} - {2} - {3} - {4} - {5}", m_ID, m_Title, m_AchievedDescription,
                        m_UnachievedDescription, m_Points, m_Hidden);
}

// Scores and leaderboards ---------------------------------------------------

void SocialScore::Constructor(mrt::String* leaderboardID, int64_t value, mrt::String* userID,
                              mrt::corlib::DateTime date, mrt::String* formattedValue, int32_t rank)
{
    m_LeaderboardID = leaderboardID;
    m_Value = value;
    m_UserID = userID;
    m_Date = date;
    m_FormattedValue = formattedValue;
    m_Rank = rank;
}

void SocialScore::Constructor(mrt::String* leaderboardID, int64_t value)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the caller's own struct, where localtime would use a buffer shared by the whole
    // process.
    localtime_r(&now, &local);
    // tm_gmtoff is the zone's offset in seconds east of UTC, daylight saving included, so the
    // ticks show the local clock. With an offset of 7200, noon UTC is kept as 14:00.
    const int64_t localSeconds = int64_t(now) + local.tm_gmtoff;
    // A score made from a board id and a value has no known player or rank, so it takes the
    // default user id and rank -1.
    Constructor(leaderboardID, value, S(kDefaultUserID),
                mrt::corlib::DateTime{static_cast<uint64_t>(kUnixEpochTicks + localSeconds * kTicksPerSecond)}, S(""),
                -1);
}

SocialScore* SocialScore::New(mrt::String* leaderboardID, int64_t value)
{
    auto* s = static_cast<SocialScore*>(mrt::ObjectNew(mrt::GetClass<SocialScore>()));
    s->Constructor(leaderboardID, value);
    return s;
}

SocialScore* SocialScore::New(mrt::String* leaderboardID, int64_t value, mrt::String* userID,
                              mrt::corlib::DateTime date, mrt::String* formattedValue, int32_t rank)
{
    auto* s = static_cast<SocialScore*>(mrt::ObjectNew(mrt::GetClass<SocialScore>()));
    s->Constructor(leaderboardID, value, userID, date, formattedValue, rank);
    return s;
}

mrt::String* SocialScore::ToString()
{
    // Prints the raw m_Value, not m_FormattedValue, and labels the leaderboard id as Category.
    return FormatValues("Rank: '{0}' Value: '{1}' Category: '{2}' PlayerID: '{3}' Date: '{4}'", m_Rank, m_Value,
                        m_LeaderboardID, m_UserID, DateText(m_Date));
}

void SocialLeaderboard::Constructor()
{
    set_id(S(kDefaultLeaderboardID));
    SocialRange range;
    range.Constructor(1, 10);
    set_range(range);
    set_userScope(0);
    set_timeScope(2);
    m_Loading = false;
    // The two-argument New also gives this starting score the default user id, rank -1 and the
    // current local time.
    m_LocalUserScore = SocialScore::New(S(kDefaultLeaderboardID), 0);
    m_MaxRange = 0;
    // Scores and user ids start as empty arrays, so both have a length before the first load.
    m_Scores = mrt::ArrayNewOf<SocialScore*>(mrt::GetClass<SocialScore>(), 0);
    m_Title = S(kDefaultLeaderboardID);
    m_UserIDs = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 0);
}

SocialLeaderboard* SocialLeaderboard::New()
{
    auto* board = static_cast<SocialLeaderboard*>(mrt::ObjectNew(mrt::GetClass<SocialLeaderboard>()));
    board->Constructor();
    return board;
}

mrt::String* SocialLeaderboard::ToString()
{
    // The formatter takes mrt::Object pointers, so FormatArgument converts each value. The order
    // here fixes the placeholder numbers: m_Range.from is item 3 and m_Range.count is item 4. A
    // null score or user id array is counted as 0 and not read.
    mrt::Object* items[] = {
        FormatArgument(m_Id),
        FormatArgument(m_Title),
        FormatArgument(m_Loading),
        FormatArgument(m_Range.from),
        FormatArgument(m_Range.count),
        FormatArgument(m_MaxRange),
        FormatArgument(m_Scores != nullptr ? m_Scores->Length() : 0),
        FormatArgument(m_UserScope),
        FormatArgument(m_TimeScope),
        FormatArgument(m_UserIDs != nullptr ? m_UserIDs->Length() : 0),
    };
    // The 10 must equal the number of items, and the highest placeholder is one less, so a new
    // item means changing the list, the text and the count together.
    return FormatArray("ID: '{0}' Title: '{1}' Loading: '{2}' Range: [{3},{4}] MaxRange: '{5}' Scores: '{6}' "
                       "UserScope: '{7}' TimeScope: '{8}' UserFilter: '{9}'",
                       items, 10);
}

// Used for ordinary methods; constructors and property accessors take kManagedSpecial below, and
// ToString takes kManagedOverride.
constexpr uint16_t kPublic = mrt::kMethodPublic | mrt::kMethodHideBySig;

// The managed name is UserProfile, not the C++ name. Each string is the member's managed name, and
// the member pointer beside it ties that name to the C++ field or method.
MRT_CLASS(SocialUserProfile, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.Impl", "UserProfile")
{
    c.Field("m_UserName", &SocialUserProfile::m_UserName, mrt::kFieldPrivate);
    c.Field("m_ID", &SocialUserProfile::m_ID, mrt::kFieldPrivate);
    c.Field("m_IsFriend", &SocialUserProfile::m_IsFriend, mrt::kFieldPrivate);
    c.Field("m_State", &SocialUserProfile::m_State, mrt::kFieldPrivate);
    c.Field("m_Image", &SocialUserProfile::m_Image, mrt::kFieldPrivate);
    // Constructor is overloaded, so the cast is needed to pick the form without parameters. The
    // five-argument form is not registered; native code reaches it through New.
    c.Method<static_cast<void (SocialUserProfile::*)()>(&SocialUserProfile::Constructor)>(".ctor", kManagedSpecial);
    c.Method<&SocialUserProfile::ToString>("ToString", kManagedOverride);
    c.Method<&SocialUserProfile::get_userName>("get_userName", kManagedSpecial);
    c.Method<&SocialUserProfile::get_id>("get_id", kManagedSpecial);
    c.Method<&SocialUserProfile::get_isFriend>("get_isFriend", kManagedSpecial);
    c.Method<&SocialUserProfile::get_state>("get_state", kManagedSpecial);
    c.Method<&SocialUserProfile::get_image>("get_image", kManagedSpecial);
    c.Method<&SocialUserProfile::SetUserName>("SetUserName", kPublic);
    c.Method<&SocialUserProfile::SetUserID>("SetUserID", kPublic);
    c.Method<&SocialUserProfile::SetImage>("SetImage", kPublic);
}

// Names SocialUserProfile as the parent, whose members are registered above and not repeated here.
MRT_CLASS(SocialLocalUser, SocialUserProfile, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.Impl", "LocalUser")
{
    c.Field("m_Friends", &SocialLocalUser::m_Friends, mrt::kFieldPrivate);
    c.Field("m_Authenticated", &SocialLocalUser::m_Authenticated, mrt::kFieldPrivate);
    c.Field("m_Underage", &SocialLocalUser::m_Underage, mrt::kFieldPrivate);
    // Needs no cast, because the single Constructor of this class hides the base overloads.
    c.Method<&SocialLocalUser::Constructor>(".ctor", kManagedSpecial);
    c.Method<&SocialLocalUser::Authenticate>("Authenticate", kPublic);
    c.Method<&SocialLocalUser::LoadFriends>("LoadFriends", kPublic);
    c.Method<&SocialLocalUser::get_friends>("get_friends", kManagedSpecial);
    c.Method<&SocialLocalUser::get_authenticated>("get_authenticated", kManagedSpecial);
    c.Method<&SocialLocalUser::get_underage>("get_underage", kManagedSpecial);
    c.Method<&SocialLocalUser::SetFriends>("SetFriends", kPublic);
    c.Method<&SocialLocalUser::SetAuthenticated>("SetAuthenticated", kPublic);
    c.Method<&SocialLocalUser::SetUnderage>("SetUnderage", kPublic);
}

MRT_CLASS(SocialAchievement, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.Impl", "Achievement")
{
    c.Field("m_Completed", &SocialAchievement::m_Completed, mrt::kFieldPrivate);
    c.Field("m_Hidden", &SocialAchievement::m_Hidden, mrt::kFieldPrivate);
    c.Field("m_LastReportedDate", &SocialAchievement::m_LastReportedDate, mrt::kFieldPrivate);
    c.Field("m_ID", &SocialAchievement::m_ID, mrt::kFieldPrivate);
    c.Field("m_PercentCompleted", &SocialAchievement::m_PercentCompleted, mrt::kFieldPrivate);
    // Scripts can create an empty achievement and then set its id and percentage. Completed,
    // hidden and the date have no registered setter, so their values come from the constructors.
    c.Method<static_cast<void (SocialAchievement::*)()>(&SocialAchievement::Constructor)>(".ctor", kManagedSpecial);
    c.Method<&SocialAchievement::ToString>("ToString", kManagedOverride);
    c.Method<&SocialAchievement::get_id>("get_id", kManagedSpecial);
    c.Method<&SocialAchievement::set_id>("set_id", kManagedSpecial);
    c.Method<&SocialAchievement::get_percentCompleted>("get_percentCompleted", kManagedSpecial);
    c.Method<&SocialAchievement::set_percentCompleted>("set_percentCompleted", kManagedSpecial);
    c.Method<&SocialAchievement::get_completed>("get_completed", kManagedSpecial);
    c.Method<&SocialAchievement::get_hidden>("get_hidden", kManagedSpecial);
    c.Method<&SocialAchievement::get_lastReportedDate>("get_lastReportedDate", kManagedSpecial);
}

// Registers no constructor: New creates these objects from native code, and SetImage allows the
// picture to be replaced afterwards.
MRT_CLASS(SocialAchievementDescription, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.Impl",
          "AchievementDescription")
{
    c.Field("m_Title", &SocialAchievementDescription::m_Title, mrt::kFieldPrivate);
    c.Field("m_Image", &SocialAchievementDescription::m_Image, mrt::kFieldPrivate);
    c.Field("m_AchievedDescription", &SocialAchievementDescription::m_AchievedDescription, mrt::kFieldPrivate);
    c.Field("m_UnachievedDescription", &SocialAchievementDescription::m_UnachievedDescription, mrt::kFieldPrivate);
    c.Field("m_Hidden", &SocialAchievementDescription::m_Hidden, mrt::kFieldPrivate);
    c.Field("m_Points", &SocialAchievementDescription::m_Points, mrt::kFieldPrivate);
    c.Field("m_ID", &SocialAchievementDescription::m_ID, mrt::kFieldPrivate);
    c.Method<&SocialAchievementDescription::ToString>("ToString", kManagedOverride);
    c.Method<&SocialAchievementDescription::SetImage>("SetImage", kPublic);
    c.Method<&SocialAchievementDescription::get_id>("get_id", kManagedSpecial);
    c.Method<&SocialAchievementDescription::get_title>("get_title", kManagedSpecial);
    c.Method<&SocialAchievementDescription::get_image>("get_image", kManagedSpecial);
    c.Method<&SocialAchievementDescription::get_hidden>("get_hidden", kManagedSpecial);
    c.Method<&SocialAchievementDescription::get_points>("get_points", kManagedSpecial);
}

// Registers neither a constructor nor setters, so these methods let scripts read a score but not
// change it.
MRT_CLASS(SocialScore, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.Impl", "Score")
{
    c.Field("m_Date", &SocialScore::m_Date, mrt::kFieldPrivate);
    c.Field("m_FormattedValue", &SocialScore::m_FormattedValue, mrt::kFieldPrivate);
    c.Field("m_UserID", &SocialScore::m_UserID, mrt::kFieldPrivate);
    c.Field("m_Rank", &SocialScore::m_Rank, mrt::kFieldPrivate);
    c.Field("m_LeaderboardID", &SocialScore::m_LeaderboardID, mrt::kFieldPrivate);
    c.Field("m_Value", &SocialScore::m_Value, mrt::kFieldPrivate);
    c.Method<&SocialScore::ToString>("ToString", kManagedOverride);
    c.Method<&SocialScore::get_leaderboardID>("get_leaderboardID", kManagedSpecial);
    c.Method<&SocialScore::get_value>("get_value", kManagedSpecial);
    c.Method<&SocialScore::get_rank>("get_rank", kManagedSpecial);
    c.Method<&SocialScore::get_userID>("get_userID", kManagedSpecial);
}

// A value type, so a board holds its range in place and not through a reference. Unlike the class
// fields in this group, the two fields are registered without the private flag.
MRT_VALUETYPE(SocialRange, kQuarnEngineImage, "QuarnEngine.SocialPlatforms", "Range")
{
    c.Field("from", &SocialRange::from);
    c.Field("count", &SocialRange::count);
    c.Method<&SocialRange::Constructor>(".ctor", kManagedSpecial);
}

MRT_CLASS(SocialLeaderboard, mrt::Object, kQuarnEngineImage, "QuarnEngine.SocialPlatforms.Impl", "Leaderboard")
{
    c.Field("m_Id", &SocialLeaderboard::m_Id, mrt::kFieldPrivate);
    c.Field("m_Range", &SocialLeaderboard::m_Range, mrt::kFieldPrivate);
    c.Field("m_UserScope", &SocialLeaderboard::m_UserScope, mrt::kFieldPrivate);
    c.Field("m_TimeScope", &SocialLeaderboard::m_TimeScope, mrt::kFieldPrivate);
    c.Field("m_Loading", &SocialLeaderboard::m_Loading, mrt::kFieldPrivate);
    c.Field("m_LocalUserScore", &SocialLeaderboard::m_LocalUserScore, mrt::kFieldPrivate);
    c.Field("m_MaxRange", &SocialLeaderboard::m_MaxRange, mrt::kFieldPrivate);
    c.Field("m_Scores", &SocialLeaderboard::m_Scores, mrt::kFieldPrivate);
    c.Field("m_Title", &SocialLeaderboard::m_Title, mrt::kFieldPrivate);
    c.Field("m_UserIDs", &SocialLeaderboard::m_UserIDs, mrt::kFieldPrivate);
    c.Method<&SocialLeaderboard::Constructor>(".ctor", kManagedSpecial);
    c.Method<&SocialLeaderboard::ToString>("ToString", kManagedOverride);
    c.Method<&SocialLeaderboard::get_id>("get_id", kManagedSpecial);
    c.Method<&SocialLeaderboard::set_id>("set_id", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_range>("get_range", kManagedSpecial);
    c.Method<&SocialLeaderboard::set_range>("set_range", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_userScope>("get_userScope", kManagedSpecial);
    c.Method<&SocialLeaderboard::set_userScope>("set_userScope", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_timeScope>("get_timeScope", kManagedSpecial);
    c.Method<&SocialLeaderboard::set_timeScope>("set_timeScope", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_loading>("get_loading", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_scores>("get_scores", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_title>("get_title", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_maxRange>("get_maxRange", kManagedSpecial);
    c.Method<&SocialLeaderboard::get_localUserScore>("get_localUserScore", kManagedSpecial);
    // The loaded results are stored through ordinary methods, not property setters, so title,
    // scores and maximum range look read-only as properties.
    c.Method<&SocialLeaderboard::SetScores>("SetScores", kPublic);
    c.Method<&SocialLeaderboard::SetLocalUserScore>("SetLocalUserScore", kPublic);
    c.Method<&SocialLeaderboard::SetMaxRange>("SetMaxRange", kPublic);
    c.Method<&SocialLeaderboard::SetTitle>("SetTitle", kPublic);
    c.Method<&SocialLeaderboard::GetUserFilter>("GetUserFilter", kPublic);
    c.Method<&SocialLeaderboard::SetUserFilter>("SetUserFilter", kPublic);
}
} // namespace SocialPlatforms

namespace SocialPlatforms
{
namespace GameCenter
{
// A friend needs exactly 1 here, so a 2 would count as not a friend, unlike the nonzero tests for
// achievements. The state is not taken from data: the profile starts as offline.
SocialUserProfile* ToUserProfile(const GcUserProfileData& data)
{
    return SocialUserProfile::New(data.userName, data.userID, data.isFriend == 1, kUserStateOffline, data.image);
}

// Stores one converted profile at the given index. An index outside the array is logged and the
// record dropped: with a length of 3, indexes 0 to 2 are stored and 3 or -1 is refused. A repeated
// index replaces the earlier profile.
void AddProfileToArray(const GcUserProfileData& data, mrt::ArrayOf<SocialUserProfile*>*& array, int32_t index)
{
    // The null case is raised as a managed error before the length is read; the code below relies
    // on that call not returning.
    if (array == nullptr)
        mrt::RaiseNullReference();
    if (index >= 0 && index < array->Length())
        array->Items()[index] = ToUserProfile(data);
    else
        Debug::Log(S(kProfileIndexMessage));
}

SocialAchievementDescription* ToAchievementDescription(const GcAchievementDescriptionData& data)
{
    // The hidden flag arrives as a number, and any nonzero value counts as true.
    return SocialAchievementDescription::New(data.m_Identifier, data.m_Title, data.m_Image, data.m_AchievedDescription,
                                             data.m_UnachievedDescription, data.m_Hidden != 0, data.m_Points);
}

SocialAchievement* ToAchievement(const GcAchievementData& data)
{
    // The report date arrives as Unix seconds and is stored as ticks.
    return SocialAchievement::New(data.m_Identifier, data.m_PercentCompleted, data.m_Completed != 0,
                                  data.m_Hidden != 0, DateFromUnixSeconds(data.m_LastReportedDate));
}

// Joins two 32-bit halves into one signed score. The high half is made unsigned before the shift,
// so no negative number is shifted. High 1 with low -1 gives 0x1FFFFFFFF, or 8589934591, and -1 in
// both halves gives -1.
int64_t ScoreValue(const GcScoreData& data)
{
    // The low word is the unsigned low half of the score, as the bridge
    // splits it; a signed reading would lower any score with bit 31 set.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(data.m_ValueHigh)) << 32) |
                                static_cast<uint32_t>(data.m_ValueLow));
}

SocialScore* ToScore(const GcScoreData& data)
{
    // The bridge's category becomes the leaderboard id, and its player id becomes the user id.
    return SocialScore::New(data.m_Category, ScoreValue(data), data.m_PlayerID, DateFromUnixSeconds(data.m_Date),
                            data.m_FormattedValue, data.m_Rank);
}
} // namespace GameCenter
} // namespace SocialPlatforms

// Does no work when called. A reference to it makes the linker take this object file from a static
// library, and the class registrations above come with it.
void LinkSocialRecords() {}
} // namespace QuarnEngine
