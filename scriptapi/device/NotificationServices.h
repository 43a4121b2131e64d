#pragma once
// The scripting API's notification services (QuarnEngine.iOS.NotificationServices):
// scheduling a local notification, cancelling every scheduled one and
// clearing the received ones.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/device/LocalNotification.h"
#include "scriptapi/frame/BindingFrame.h"

namespace QuarnEngine
{
namespace iOS
{
struct NotificationServices : mrt::Object
{
    // A null notification raises NullReferenceException "(null)"; one without
    // a platform notification is skipped. Scheduling copies the notification,
    // so destroying the wrapper afterwards does not cancel it.
    static void ScheduleLocalNotification(LocalNotification* notification);
    static void CancelAllLocalNotifications();
    static void ClearLocalNotifications();
};
} // namespace iOS
} // namespace QuarnEngine

#define QUARN_NOTIFICATIONSERVICES_INTERNAL_CALLS(X)                                                                   \
    X(NotificationServices_ScheduleLocalNotification,                                                                  \
      "QuarnEngine.iOS.NotificationServices::ScheduleLocalNotification(QuarnEngine.iOS.LocalNotification)")            \
    X(NotificationServices_CancelAllLocalNotifications,                                                                \
      "QuarnEngine.iOS.NotificationServices::CancelAllLocalNotifications()")                                           \
    X(NotificationServices_ClearLocalNotifications, "QuarnEngine.iOS.NotificationServices::ClearLocalNotifications()")

namespace icall
{
void NotificationServices_ScheduleLocalNotification(QuarnEngine::iOS::LocalNotification* notification);
void NotificationServices_CancelAllLocalNotifications();
void NotificationServices_ClearLocalNotifications();
} // namespace icall

QUARN_NOTIFICATIONSERVICES_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterNotificationServicesInternalCalls();
