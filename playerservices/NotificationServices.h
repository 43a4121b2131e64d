#pragma once
#include "platform/ios/Application.h"
#include "platform/ios/Value.h"
#include <cstdint>
#include <optional>
#include <string>

// The engine side of local and remote notifications. Scripts create local
// notifications, set their fire date and alert text, schedule them and cancel
// all scheduled ones; the application delegate hands over received local
// notifications, remote payloads, the remote device token and a
// registration error. Main thread.

// A script's local notification: empty when the running system has no local
// notifications (then every operation on it does nothing).
struct LocalNotificationHandle
{
    std::optional<ios::LocalNotification> notification;
};

// One received remote payload.
struct RemoteNotificationData
{
    std::string alertBody;
    bool showView = true;
    int32_t badgeNumber = 0;
    std::string soundName;
    ios::Value userInfo;   // a dictionary, or null when the payload had no other keys
};

// The managed LocalNotification keeps the handle; Destroy clears it and does
// nothing when it is already null.
LocalNotificationHandle* CreateLocalNotification();
void DestroyLocalNotification(LocalNotificationHandle*& handle);
// Seconds relative to 1 January 2001, 00:00:00 UTC.
void SetLocalNotificationFireDate(LocalNotificationHandle* handle, double seconds);
// Null text clears the alert body.
void SetLocalNotificationAlertBody(LocalNotificationHandle* handle, const char* text);
void ScheduleLocalNotification(LocalNotificationHandle* handle);
void CancelAllLocalNotifications();
void ClearLocalNotifications();

void AppendLocalNotification(const ios::LocalNotification& notification);
// Parses the payload and appends the record; false (nothing appended) when
// the payload is not a dictionary.
bool AppendRemoteNotification(const ios::Value& payload);
void SetRemoteDeviceToken(const std::string& token);
// Null or empty description: "unknown error".
void SetRemoteRegistrationError(const char* description);

// The payload rules: "aps" -> "alert" (text, or a dictionary with "body" and
// "show-view"), "badge", "sound"; every other top-level key goes to userInfo.
// Values of the wrong kind are ignored.
bool ParseRemoteNotification(const ios::Value& payload, RemoteNotificationData* out);

size_t GetReceivedLocalNotificationCount();
size_t GetReceivedRemoteNotificationCount();
const RemoteNotificationData* GetReceivedRemoteNotification(size_t index);
const std::string& GetRemoteDeviceToken();
const std::string& GetRemoteRegistrationError();
