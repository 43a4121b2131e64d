#include "tests/support/ShellHost.h"
#include "playerservices/NotificationServices.h"

using NotificationServicesTest = ShellHostTest;

TEST_F(NotificationServicesTest, ScheduledNotificationsAreListedWithFireDatesAndBodiesAndCancelled)
{
    LocalNotificationHandle* morning = CreateLocalNotification();
    LocalNotificationHandle* evening = CreateLocalNotification();
    SetLocalNotificationFireDate(morning, 500000000.0);
    SetLocalNotificationAlertBody(morning, "Fresh snow!");
    SetLocalNotificationFireDate(evening, 500040000.5);
    SetLocalNotificationAlertBody(evening, "ignored");
    SetLocalNotificationAlertBody(evening, nullptr);  // a null managed string clears it
    ScheduleLocalNotification(morning);
    ScheduleLocalNotification(evening);

    const auto& scheduled = ios::Application::Shared()->ScheduledLocalNotifications();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].fireDate, 500000000.0);
    EXPECT_EQ(scheduled[0].alertBody, "Fresh snow!");
    EXPECT_EQ(scheduled[1].fireDate, 500040000.5);
    EXPECT_FALSE(scheduled[1].alertBody.has_value());

    // Scheduling takes a copy: later changes to the handle do not alter it.
    SetLocalNotificationAlertBody(morning, "changed");
    EXPECT_EQ(scheduled[0].alertBody, "Fresh snow!");

    CancelAllLocalNotifications();
    EXPECT_TRUE(ios::Application::Shared()->ScheduledLocalNotifications().empty());

    DestroyLocalNotification(morning);
    EXPECT_EQ(morning, nullptr);
    DestroyLocalNotification(morning);  // already null: nothing
    DestroyLocalNotification(evening);
}

TEST_F(NotificationServicesTest, WithoutLocalNotificationsOnTheSystemHandlesDoNothing)
{
    ASSERT_NE(Restart("system.version = 3.2\n"), nullptr) << m_Error;
    LocalNotificationHandle* handle = CreateLocalNotification();
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(handle->notification.has_value());
    SetLocalNotificationFireDate(handle, 1.0);
    SetLocalNotificationAlertBody(handle, "x");
    ScheduleLocalNotification(handle);
    EXPECT_TRUE(ios::Application::Shared()->ScheduledLocalNotifications().empty());
    CancelAllLocalNotifications();
    DestroyLocalNotification(handle);
}

TEST_F(NotificationServicesTest, ReceivedLocalNotificationsAreKeptUntilCleared)
{
    ClearLocalNotifications();  // empty: nothing
    ios::LocalNotification n;
    n.alertBody = "hi";
    AppendLocalNotification(n);
    AppendLocalNotification(n);
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 2u);
    ClearLocalNotifications();
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 0u);
}

namespace
{
ios::Value Dict(std::initializer_list<std::pair<const char*, ios::Value>> entries)
{
    ios::Value d = ios::Value::MakeDictionary();
    for (const auto& [k, v] : entries)
        d.Set(k, v);
    return d;
}
}

TEST(RemoteNotifications, PayloadsAreParsedByTheTable)
{
    using V = ios::Value;
    struct Case
    {
        const char* what;
        V payload;
        std::string alertBody;
        bool showView;
        int badge;
        std::string sound;
        V userInfo;
    };
    const Case cases[] = {
        {"text alert, badge, one other key",
         Dict({{"aps", Dict({{"alert", V::String("Run!")}, {"badge", V::Integer(3)}})}, {"id", V::Integer(77)}}),
         "Run!", true, 3, "", Dict({{"id", V::Integer(77)}})},
        {"dictionary alert with body and show-view, sound",
         Dict({{"aps", Dict({{"alert", Dict({{"body", V::String("Body")}, {"show-view", V::Boolean(false)}})},
                             {"sound", V::String("chime.caf")}})}}),
         "Body", false, 0, "chime.caf", V()},
        {"no aps: only user info",
         Dict({{"x", V::String("y")}}), "", true, 0, "", Dict({{"x", V::String("y")}})},
        {"values of the wrong kind are ignored",
         Dict({{"aps", Dict({{"alert", Dict({{"body", V::Integer(5)}, {"show-view", V::String("false")}})},
                             {"badge", V::String("9")}, {"sound", Dict({{"name", V::String("n")}})}})}}),
         "", true, 0, "", V()},
        {"alert of another kind, aps not a dictionary elsewhere",
         Dict({{"aps", Dict({{"alert", V::Integer(1)}})}}), "", true, 0, "", V()},
        {"aps that is not a dictionary",
         Dict({{"aps", V::String("alert")}, {"k", V::Boolean(true)}}), "", true, 0, "", Dict({{"k", V::Boolean(true)}})},
    };
    for (const Case& c : cases)
    {
        RemoteNotificationData d;
        ASSERT_TRUE(ParseRemoteNotification(c.payload, &d)) << c.what;
        EXPECT_EQ(d.alertBody, c.alertBody) << c.what;
        EXPECT_EQ(d.showView, c.showView) << c.what;
        EXPECT_EQ(d.badgeNumber, c.badge) << c.what;
        EXPECT_EQ(d.soundName, c.sound) << c.what;
        EXPECT_EQ(d.userInfo, c.userInfo) << c.what;
    }
}

TEST(RemoteNotifications, ReceivedPayloadsTokensAndErrorsAreKept)
{
    // The records are the process's: counted from what an earlier run of
    // the test left.
    const size_t before = GetReceivedRemoteNotificationCount();
    EXPECT_FALSE(AppendRemoteNotification(ios::Value::String("not a dictionary")));
    EXPECT_EQ(GetReceivedRemoteNotificationCount(), before);
    ASSERT_TRUE(AppendRemoteNotification(Dict({{"aps", Dict({{"badge", ios::Value::Real(2.9)}})}})));
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), before + 1);
    EXPECT_EQ(GetReceivedRemoteNotification(before)->badgeNumber, 2);

    SetRemoteDeviceToken(std::string("\x01\x02\x00\xFF", 4));
    EXPECT_EQ(GetRemoteDeviceToken(), std::string("\x01\x02\x00\xFF", 4));
    SetRemoteRegistrationError(nullptr);
    EXPECT_EQ(GetRemoteRegistrationError(), "unknown error");
    SetRemoteRegistrationError("no network");
    EXPECT_EQ(GetRemoteRegistrationError(), "no network");
}
