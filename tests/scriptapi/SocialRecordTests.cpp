// The social records scripts read and their conversions from the game-service
// bridge's flat records.
#include "CoreApiTestSupport.h"
#include "scriptapi/social/GameCenterPlatform.h"
#include "tests/support/LogCapture.h"

namespace socialtest
{
using namespace QuarnEngine::SocialPlatforms;
using namespace QuarnEngine::SocialPlatforms::GameCenter;
class SocialRecordTest : public sat::CoreApiTest
{
};

TEST_F(SocialRecordTest, ScoreValuesJoinTheHighWordAndTheUnsignedLowWord)
{
    // Too large for a signed 32-bit integer: stored in the low word it reads as -1294967296.
    // Joined without going back to unsigned, the score would come out negative.
    const uint32_t low3e9 = static_cast<uint32_t>(3000000000u);
    // The value is high * 4294967296 plus the low word read as unsigned. So {1, 5} gives
    // 4294967296 + 5, and {-1, -1} gives -4294967296 + 4294967295 = -1.
    const struct
    {
        int32_t high;
        int32_t low;
        int64_t value;
    } cases[] = {
        {1, 0, 4294967296LL},
        {1, 5, 4294967301LL},
        {0, static_cast<int32_t>(low3e9), 3000000000LL},
        {256, 0, 1LL << 40},
        {-1, -1, -1},
    };
    for (const auto& c : cases)
    {
        GcScoreData data{};
        data.m_Category = sat::Str("board");
        data.m_ValueHigh = c.high;
        data.m_ValueLow = c.low;
        // Seconds since the start of 1970: 86400 is exactly one day, hence the second of January
        // at midnight below.
        data.m_Date = 86400;
        data.m_PlayerID = sat::Str("p1");
        data.m_Rank = 3;
        SocialScore* score = ToScore(data);
        EXPECT_EQ(score->get_value(), c.value) << c.high << " " << c.low;
        EXPECT_EQ(sat::Text(score->get_leaderboardID()), "board");
        EXPECT_EQ(sat::Text(score->get_userID()), "p1");
        EXPECT_EQ(score->get_rank(), 3);
        EXPECT_EQ(sat::Text(DateText(score->get_date())), "1970-01-02 00:00:00");
    }
}

TEST_F(SocialRecordTest, ProfilesAchievementsAndDescriptionsConvert)
{
    // Only the value 1 means a friend. The 2 shows that this flag is not read as "any non-zero",
    // unlike the hidden flag of an achievement further down.
    for (int32_t isFriend : {0, 1, 2})
    {
        GcUserProfileData data{sat::Str("Ann"), sat::Str("G:1"), isFriend, nullptr};
        SocialUserProfile* profile = ToUserProfile(data);
        EXPECT_EQ(profile->get_isFriend(), isFriend == 1) << isFriend;
        EXPECT_EQ(profile->get_state(), kUserStateOffline);
        EXPECT_EQ(sat::Text(profile->get_userName()), "Ann");
        EXPECT_EQ(sat::Text(profile->ToString()), "G:1 - Ann - " + std::string(isFriend == 1 ? "True" : "False") + " - 3");
    }

    // A negative time counts back from 1970. The last case touches each part of the clock: 90061 =
    // 86400 + 3600 + 60 + 1, one day, one hour, one minute and one second.
    const struct
    {
        int32_t seconds;
        const char* date;
    } dates[] = {{0, "1970-01-01 00:00:00"}, {-86400, "1969-12-31 00:00:00"}, {90061, "1970-01-02 01:01:01"}};
    for (const auto& d : dates)
    {
        // The 0 is the completed flag and the 2 the hidden flag. Half the progress with a zero
        // flag must stay uncompleted.
        GcAchievementData data{sat::Str("ski"), 50.0, 0, 2, d.seconds};
        SocialAchievement* a = ToAchievement(data);
        EXPECT_EQ(sat::Text(DateText(a->get_lastReportedDate())), d.date);
        EXPECT_FALSE(a->get_completed());
        EXPECT_TRUE(a->get_hidden()) << "any non-zero is hidden";
        EXPECT_EQ(a->get_percentCompleted(), 50.0);
    }

    // The image is null and does not appear in the text. The last two values, 0 and 25, are
    // printed in reverse order, as "25 - False".
    GcAchievementDescriptionData desc{sat::Str("jump"), sat::Str("Jump"), nullptr, sat::Str("done"),
                                      sat::Str("to do"), 0, 25};
    SocialAchievementDescription* d = ToAchievementDescription(desc);
    EXPECT_EQ(sat::Text(d->ToString()), "jump - Jump - done - to do - 25 - False");
}

TEST_F(SocialRecordTest, AProfileOutsideItsArrayLogsOnceAndChangesNothing)
{
    auto* array = mrt::ArrayNewOf<SocialUserProfile*>(mrt::GetClass<SocialUserProfile>(), 3);
    GcUserProfileData data{sat::Str("Ann"), sat::Str("G:1"), 1, nullptr};
    // With three slots the valid indices are 0 to 2. The cases are one far past the end, the first
    // one past the end and one below zero.
    for (int32_t index : {5, 3, -1})
    {
        // Made anew for each index, so the count of one report belongs to that index alone.
        LogCapture log;
        AddProfileToArray(data, array, index);
        EXPECT_EQ(log.reports.size(), 1u) << index;
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(array->Items()[i], nullptr);
    }
    // The last valid index is still filled after the refused ones.
    AddProfileToArray(data, array, 2);
    ASSERT_NE(array->Items()[2], nullptr);
    EXPECT_TRUE(array->Items()[2]->get_isFriend());
    mrt::ArrayOf<SocialUserProfile*>* none = nullptr;
    // A null array raises an exception, while a bad index is only logged.
    EXPECT_EQ(sat::RaisedClass([&] { AddProfileToArray(data, none, 0); }), "NullReferenceException");
}

TEST_F(SocialRecordTest, NewLocalUsersAndLeaderboardsHaveTheirDefaults)
{
    SocialLocalUser* user = SocialLocalUser::New();
    EXPECT_FALSE(user->get_authenticated());
    EXPECT_FALSE(user->get_underage());
    ASSERT_NE(user->get_friends(), nullptr);
    // A new user has an empty array of friends, not null, so scripts can read its length at once.
    EXPECT_EQ(user->get_friends()->Length(), 0);
    EXPECT_EQ(user->get_state(), kUserStateOffline);
    EXPECT_EQ(sat::Text(user->get_id()), kDefaultUserID);
    EXPECT_NE(user->get_image(), nullptr);

    SocialLeaderboard* board = SocialLeaderboard::New();
    EXPECT_EQ(board->get_range().from, 1);
    EXPECT_EQ(board->get_range().count, 10);
    EXPECT_EQ(board->get_userScope(), 0);
    EXPECT_EQ(board->get_timeScope(), 2);
    ASSERT_NE(board->get_localUserScore(), nullptr);
    EXPECT_EQ(board->get_localUserScore()->get_value(), 0);
    // A rank of -1 marks a score that has no place yet, while its value is already 0.
    EXPECT_EQ(board->get_localUserScore()->get_rank(), -1);
    // The local score must carry the same leaderboard ID as the board that owns it, so the two are
    // compared with each other and not with a fixed text.
    EXPECT_EQ(sat::Text(board->get_localUserScore()->get_leaderboardID()), sat::Text(board->get_id()));
    EXPECT_EQ(sat::Text(board->get_localUserScore()->get_userID()), kDefaultUserID);
    EXPECT_EQ(board->GetUserFilter()->Length(), 0);
}
} // namespace socialtest

#include "scriptapi/frame/InternalCallSlot.h"
#include "scripting/ScriptingRuntime.h"

namespace socialtest
{
TEST_F(SocialRecordTest, EveryGameCenterInternalCallResolvesToItsNative)
{
    // The macro adds one to this variable for each entry and needs it under this name. The total
    // of 22 makes a dropped or added entry fail the test even when the remaining names resolve.
    int count = 0;
    QUARN_GAMECENTER_INTERNAL_CALLS(SAT_CHECK_ICALL)
    EXPECT_EQ(count, 22);
}

// The names and parameter counts the bridge calls by name.
TEST_F(SocialRecordTest, TheBridgesCallbacksExistWithTheirParameterCounts)
{
    // These names are looked up as text at run time, so the compiler would not notice a renamed
    // method or a changed parameter list. Such a change has to be made here and in the bridge
    // together.
    const struct
    {
        const char* klass;
        const char* method;
        int parameters;
    } cases[] = {
        {"GameCenterPlatform", "AuthenticateCallbackWrapper", 1},
        {"GameCenterPlatform", "FriendsCallbackWrapper", 1},
        {"GameCenterPlatform", "ClearFriends", 1},
        {"GameCenterPlatform", "SetFriends", 2},
        {"GameCenterPlatform", "SetFriendImage", 2},
        {"GameCenterPlatform", "TriggerFriendsCallbackWrapper", 1},
        {"GameCenterPlatform", "ClearUsers", 1},
        {"GameCenterPlatform", "SetUser", 2},
        {"GameCenterPlatform", "SetUserImage", 2},
        {"GameCenterPlatform", "TriggerUsersCallbackWrapper", 0},
        {"GameCenterPlatform", "ClearAchievementDescriptions", 1},
        {"GameCenterPlatform", "SetAchievementDescription", 2},
        {"GameCenterPlatform", "SetAchievementDescriptionImage", 2},
        {"GameCenterPlatform", "TriggerAchievementDescriptionCallback", 0},
        {"GameCenterPlatform", "AchievementCallbackWrapper", 1},
        {"GameCenterPlatform", "ProgressCallbackWrapper", 1},
        {"GameCenterPlatform", "ScoreCallbackWrapper", 1},
        {"GameCenterPlatform", "ScoreLoaderCallbackWrapper", 1},
        {"GameCenterPlatform", "LeaderboardCallbackWrapper", 1},
        {"GameCenterPlatform", "TriggerResetAchievementCallback", 1},
        {"GcLeaderboard", "SetScores", 1},
        {"GcLeaderboard", "SetLocalScore", 1},
        {"GcLeaderboard", "SetMaxRange", 1},
        {"GcLeaderboard", "SetTitle", 1},
    };
    for (const auto& c : cases)
    {
        ScriptingClassPtr klass =
            ScriptingFindClass("QuarnEngine.dll", "QuarnEngine.SocialPlatforms.GameCenter", c.klass);
        // Fatal, because the method lookup needs the class. A missing method below is not fatal,
        // so one run lists all that are absent.
        ASSERT_NE(klass, nullptr) << c.klass;
        EXPECT_TRUE(ScriptingClassFindMethod(klass, c.method, c.parameters, 0)) << c.method;
    }
}
} // namespace socialtest
