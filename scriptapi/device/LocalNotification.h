#pragma once
// The scripting API's local notification (QuarnEngine.iOS.LocalNotification):
// a managed wrapper around a native holder that owns one platform
// notification. Scripts set the fire date and the alert text, schedule it
// through NotificationServices, and the finalizer destroys the holder.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
namespace iOS
{
struct LocalNotification : mrt::Object
{
    void* notificationWrapper; // the native holder; 0 after Destroy

    void Constructor();
    static LocalNotification* New();
    static void StaticConstructor();

    // Seconds from 2001-01-01 00:00:00 UTC; a local or unspecified date is
    // converted to UTC first.
    void set_fireDate(mrt::corlib::DateTime value);
    void SetFireDate(double dt);
    void set_alertBody(mrt::String* value);
    void InitWrapper();
    void Destroy();
    void Finalize();
};

struct LocalNotificationStatics
{
    int64_t m_NSReferenceDateTicks;
};

// Ticks of a date-time (100 ns since 0001-01-01) as UTC; the kind bits are
// read the way the class library stores them.
int64_t DateTimeToUniversalTicks(mrt::corlib::DateTime value);
} // namespace iOS
} // namespace QuarnEngine

#define QUARN_LOCALNOTIFICATION_INTERNAL_CALLS(X)                                                                      \
    X(LocalNotification_InitWrapper, "QuarnEngine.iOS.LocalNotification::InitWrapper()")                               \
    X(LocalNotification_SetFireDate, "QuarnEngine.iOS.LocalNotification::SetFireDate(System.Double)")                  \
    X(LocalNotification_set_alertBody, "QuarnEngine.iOS.LocalNotification::set_alertBody(System.String)")              \
    X(LocalNotification_Destroy, "QuarnEngine.iOS.LocalNotification::Destroy()")

namespace icall
{
void LocalNotification_InitWrapper(QuarnEngine::iOS::LocalNotification* self);
void LocalNotification_SetFireDate(QuarnEngine::iOS::LocalNotification* self, double dt);
void LocalNotification_set_alertBody(QuarnEngine::iOS::LocalNotification* self, mrt::String* value);
void LocalNotification_Destroy(QuarnEngine::iOS::LocalNotification* self);
} // namespace icall

QUARN_LOCALNOTIFICATION_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterLocalNotificationInternalCalls();
