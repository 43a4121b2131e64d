// Natives of local notifications over the shell's notification services, the
// managed LocalNotification members, and their registration.
#include "scriptapi/device/LocalNotification.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingRuntime.h"
#include "playerservices/NotificationServices.h"
#include <ctime>
#include <string>

namespace
{
// Ties a managed notification object to a native holder and passes its fire date and alert text on
// to that holder. The constructor creates the holder through InitWrapper and stores it in
// notificationWrapper, which the setters then read on each call; Destroy, also run by the
// finalizer, clears the field and releases the holder. A fire date is first turned into UTC ticks,
// then into seconds from the reference date that the static constructor stores. Managed members
// reach the natives through the internal-call slots, and the natives that set a value raise on a
// null object.
LocalNotificationHandle* HolderOf(QuarnEngine::iOS::LocalNotification* self)
{
    return static_cast<LocalNotificationHandle*>(CheckNotNullOrRaise(self)->notificationWrapper);
}

constexpr int64_t kTicksPerSecond = 10000000;
// 1970-01-01 and 2001-01-01, 00:00:00, in ticks since 0001-01-01.
constexpr int64_t kUnixEpochTicks = 621355968000000000;
// The two epochs lie 9783072000000000 ticks apart, which is 978307200 seconds.
constexpr int64_t kReferenceDateTicks = 631139040000000000;
// The class library's kind bits above the 62-bit tick count.
constexpr uint64_t kTicksMask = 0x3FFFFFFFFFFFFFFFull;
// The kind sits in the top two bits, and UTC is the pattern 01.
constexpr uint64_t kKindUtc = 0x4000000000000000ull;
constexpr uint64_t kKindMask = 0xC000000000000000ull;

// Rounds toward minus infinity, where plain division rounds toward zero: FloorDiv(-1, 10000000) is
// -1, not 0. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }
} // namespace

namespace icall
{
void LocalNotification_InitWrapper(QuarnEngine::iOS::LocalNotification* self)
{
    CheckNotNullOrRaise(self);
    // A holder left by an earlier call is released first, never leaked.
    LocalNotificationHandle* previous = static_cast<LocalNotificationHandle*>(self->notificationWrapper);
    DestroyLocalNotification(previous);
    self->notificationWrapper = CreateLocalNotification();
}

void LocalNotification_SetFireDate(QuarnEngine::iOS::LocalNotification* self, double dt)
{
    SetLocalNotificationFireDate(HolderOf(self), dt);
}

void LocalNotification_set_alertBody(QuarnEngine::iOS::LocalNotification* self, mrt::String* value)
{
    LocalNotificationHandle* holder = HolderOf(self);
    // A null string is handed on as a null pointer, so it stays distinct from an empty text.
    if (value == nullptr)
    {
        SetLocalNotificationAlertBody(holder, nullptr);
        return;
    }
    const std::string text = ScriptingStringToCpp(value);
    SetLocalNotificationAlertBody(holder, text.c_str());
}

void LocalNotification_Destroy(QuarnEngine::iOS::LocalNotification* self)
{
    // Unlike the other natives, this one accepts a null object and does nothing.
    if (self == nullptr)
        return;
    LocalNotificationHandle* holder = static_cast<LocalNotificationHandle*>(self->notificationWrapper);
    // Cleared before the holder is released, so a finalizer that runs after an explicit Destroy
    // does not see the old pointer again.
    self->notificationWrapper = nullptr;
    DestroyLocalNotification(holder);
}
} // namespace icall

namespace QuarnEngine
{
namespace iOS
{
namespace
{
LocalNotificationStatics* Statics()
{
    return mrt::StaticFields<LocalNotificationStatics>(mrt::GetClass<LocalNotification>());
}
} // namespace

// Returns UTC dates with only the kind bits removed. For other kinds it splits the wall-clock time
// into calendar fields and lets mktime read those fields as local time: 12:00 in a zone two hours
// ahead of UTC comes back as 10:00, 72000000000 ticks less.
int64_t DateTimeToUniversalTicks(mrt::corlib::DateTime value)
{
    const int64_t ticks = static_cast<int64_t>(value.ticks & kTicksMask);
    if ((value.ticks & kKindMask) == kKindUtc)
        return ticks;
    // Local or unspecified: the wall-clock time of this machine's zone.
    const int64_t wallSeconds = FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
    // The part below one second, which time_t cannot carry. Floor division keeps it between 0 and
    // 9999999 even before 1970: one tick before the epoch gives -1 seconds and a fraction of
    // 9999999.
    const int64_t fraction = (ticks - kUnixEpochTicks) - wallSeconds * kTicksPerSecond;
    const time_t wall = static_cast<time_t>(wallSeconds);
    // gmtime_r serves only to break the count into fields without applying a zone shift; the shift
    // comes from mktime.
    struct tm broken = {};
    if (gmtime_r(&wall, &broken) == nullptr)
        return ticks;
    // A negative value makes mktime work out for itself whether daylight saving applies on that
    // date; the 0 left by gmtime_r would mean standard time.
    broken.tm_isdst = -1;
    const time_t utc = mktime(&broken);
    if (utc == static_cast<time_t>(-1) && wallSeconds != -1)
        return ticks;
    return kUnixEpochTicks + static_cast<int64_t>(utc) * kTicksPerSecond + fraction;
}

void LocalNotification::Constructor() { InitWrapper(); }

LocalNotification* LocalNotification::New()
{
    LocalNotification* created = static_cast<LocalNotification*>(mrt::ObjectNew(mrt::GetClass<LocalNotification>()));
    if (created == nullptr)
        mrt::RaiseNullReference();
    created->Constructor();
    return created;
}

void LocalNotification::StaticConstructor()
{
    static_cast<LocalNotificationStatics*>(mrt::GetClass<LocalNotification>()->staticFields)->m_NSReferenceDateTicks =
        kReferenceDateTicks;
}

void LocalNotification::set_fireDate(mrt::corlib::DateTime value)
{
    // The subtraction is done on integers, since tick counts of this size exceed the 53 bits a
    // double holds exactly. Midnight UTC on 2001-01-02 gives 864000000000 ticks and so 86400.0
    // seconds; earlier dates than the reference give negative seconds.
    const int64_t reference = Statics()->m_NSReferenceDateTicks;
    SetFireDate(static_cast<double>(DateTimeToUniversalTicks(value) - reference) / static_cast<double>(kTicksPerSecond));
}

void LocalNotification::SetFireDate(double dt) { QUARN_ICALL(LocalNotification_SetFireDate)(this, dt); }
void LocalNotification::set_alertBody(mrt::String* value) { QUARN_ICALL(LocalNotification_set_alertBody)(this, value); }
void LocalNotification::InitWrapper() { QUARN_ICALL(LocalNotification_InitWrapper)(this); }
void LocalNotification::Destroy() { QUARN_ICALL(LocalNotification_Destroy)(this); }

void LocalNotification::Finalize()
{
    // The base finalizer runs even when Destroy raises.
    try
    {
        Destroy();
    }
    catch (...)
    {
        mrt::Object::Finalize();
        // Passes on the exception from Destroy. The normal base call stands outside the try block,
        // so the base finalizer is not run a second time from the handler.
        throw;
    }
    mrt::Object::Finalize();
}

MRT_CLASS(LocalNotification, mrt::Object, kQuarnEngineImage, "QuarnEngine.iOS", "LocalNotification")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Field("notificationWrapper", &LocalNotification::notificationWrapper, mrt::kFieldPrivate);
    c.StaticField("m_NSReferenceDateTicks", &LocalNotificationStatics::m_NSReferenceDateTicks, mrt::kFieldPrivate);
    c.StaticConstructor<&LocalNotification::StaticConstructor>();
    // Bound to Constructor, which expects an object that is already allocated; New, which
    // allocates and then constructs, is not in this table.
    c.Method<&LocalNotification::Constructor>(".ctor", kManagedSpecial);
    c.Method<&LocalNotification::set_fireDate>("set_fireDate", kManagedSpecial);
    c.Method<&LocalNotification::SetFireDate>("SetFireDate", kManagedPrivate);
    c.Method<&LocalNotification::set_alertBody>("set_alertBody", kManagedSpecial);
    c.Method<&LocalNotification::InitWrapper>("InitWrapper", kManagedPrivate);
    c.Method<&LocalNotification::Destroy>("Destroy", kManagedPrivate);
    c.Method<&LocalNotification::Finalize>("Finalize", mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig);
}
} // namespace iOS
} // namespace QuarnEngine

void RegisterLocalNotificationInternalCalls() { QUARN_LOCALNOTIFICATION_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
