// Natives of the notification services over the shell, the managed members
// that call them, and their registration.
#include "scriptapi/device/NotificationServices.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingExceptions.h"
#include "playerservices/NotificationServices.h"

namespace icall
{
// Lets scripts schedule a local notification, cancel the scheduled ones and clear the received
// ones. Each managed member calls its native through an internal-call slot, and the native
// forwards to the global shell function. No state is kept here: scheduling takes the holder from
// the notification's notificationWrapper field, after a null check that has to come before that
// read.
void NotificationServices_ScheduleLocalNotification(QuarnEngine::iOS::LocalNotification* notification)
{
    CheckNotNullOrRaise(notification);
    ::ScheduleLocalNotification(static_cast<LocalNotificationHandle*>(notification->notificationWrapper));
}

void NotificationServices_CancelAllLocalNotifications() { ::CancelAllLocalNotifications(); }

void NotificationServices_ClearLocalNotifications() { ::ClearLocalNotifications(); }
} // namespace icall

namespace QuarnEngine
{
namespace iOS
{
void NotificationServices::ScheduleLocalNotification(LocalNotification* notification)
{
    // Null is passed through unchecked here, because the native raises for it.
    QUARN_ICALL(NotificationServices_ScheduleLocalNotification)(notification);
}
void NotificationServices::CancelAllLocalNotifications() { QUARN_ICALL(NotificationServices_CancelAllLocalNotifications)(); }
void NotificationServices::ClearLocalNotifications() { QUARN_ICALL(NotificationServices_ClearLocalNotifications)(); }

// The table lists the managed members, while the natives are registered separately by the function
// below; a new call needs an entry in both.
MRT_CLASS(NotificationServices, mrt::Object, kQuarnEngineImage, "QuarnEngine.iOS", "NotificationServices")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&NotificationServices::ScheduleLocalNotification>("ScheduleLocalNotification");
    c.Method<&NotificationServices::CancelAllLocalNotifications>("CancelAllLocalNotifications");
    c.Method<&NotificationServices::ClearLocalNotifications>("ClearLocalNotifications");
}
} // namespace iOS
} // namespace QuarnEngine

void RegisterNotificationServicesInternalCalls() { QUARN_NOTIFICATIONSERVICES_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
