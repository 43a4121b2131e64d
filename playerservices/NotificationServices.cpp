/*
 * Keeps what the system delivers (local notifications, parsed remote payloads, the device token,
 * the registration error) in one state for later reading, and carries a script's own notification
 * from creation to scheduling. Delivered items are appended in order of arrival. Local handles
 * never enter that state; scheduling passes their content straight to the application object.
 */
#include "playerservices/NotificationServices.h"
#include "core/memory/MemoryManager.h"
#include "platform/ios/Device.h"
#include <vector>

namespace
{
// Module state; lives for the process.
struct NotificationState
{
    std::vector<ios::LocalNotification> receivedLocal;
    std::vector<RemoteNotificationData> receivedRemote;
    std::string deviceToken;
    std::string registrationError;
};

NotificationState& State()
{
    // Constructed on the first call, so it is ready even for a caller that runs during static
    // initialisation.
    static NotificationState state;
    return state;
}

bool LocalNotificationsAvailable()
{
    ios::Device* device = ios::Device::Current();
    return device != nullptr && ios::Application::LocalNotificationsAvailable(*device);
}
}

LocalNotificationHandle* CreateLocalNotification()
{
    LocalNotificationHandle* handle = QuarnNew<LocalNotificationHandle>(kMemUtility);
    if (handle != nullptr && LocalNotificationsAvailable())
        handle->notification.emplace();
    return handle;
}

void DestroyLocalNotification(LocalNotificationHandle*& handle)
{
    if (handle == nullptr)
        return;
    QuarnDelete(handle, kMemUtility);
    handle = nullptr;
}

void SetLocalNotificationFireDate(LocalNotificationHandle* handle, double seconds)
{
    if (handle != nullptr && handle->notification)
        handle->notification->fireDate = seconds;
}

void SetLocalNotificationAlertBody(LocalNotificationHandle* handle, const char* text)
{
    if (handle == nullptr || !handle->notification)
        return;
    if (text != nullptr)
        handle->notification->alertBody = std::string(text);
    else
        handle->notification->alertBody.reset();
}

void ScheduleLocalNotification(LocalNotificationHandle* handle)
{
    ios::Application* app = ios::Application::Shared();
    if (handle != nullptr && handle->notification && app != nullptr)
        app->ScheduleLocalNotification(*handle->notification);
}

void CancelAllLocalNotifications()
{
    ios::Application* app = ios::Application::Shared();
    if (app != nullptr && app->RespondsToScheduledLocalNotifications())
        app->CancelAllLocalNotifications();
}

void ClearLocalNotifications()
{
    // Empties the received local list alone; scheduled notifications and received remote payloads
    // stay.
    State().receivedLocal.clear();
}

void AppendLocalNotification(const ios::LocalNotification& notification)
{
    State().receivedLocal.push_back(notification);
}

bool ParseRemoteNotification(const ios::Value& payload, RemoteNotificationData* out)
{
    if (!payload.IsDictionary())
        return false;
    // Parsing fills a local record that is moved out at the end, so a rejected payload leaves *out
    // untouched. For example, {"aps": {"alert": "Hi", "badge": 3}, "id": 7} gives alertBody "Hi",
    // badgeNumber 3, an empty soundName, showView still true, and userInfo holding only "id".
    RemoteNotificationData data;
    for (const auto& [key, value] : payload.Entries())
    {
        if (key != "aps")
        {
            data.userInfo.Set(key, value);  // makes the dictionary on first use
            continue;
        }
        // An "aps" of another kind is dropped rather than put into userInfo, and the remaining
        // keys are still read.
        if (!value.IsDictionary())
            continue;
        if (const ios::Value* alert = value.Find("alert"))
        {
            if (alert->IsDictionary())
            {
                const ios::Value* body = alert->Find("body");
                if (body != nullptr && body->IsString())
                    data.alertBody = body->StringValue();
                // Read independently of "body": either may be missing, and showView then keeps its
                // default of true.
                const ios::Value* showView = alert->Find("show-view");
                if (showView != nullptr && showView->IsNumber())
                    data.showView = showView->BoolValue();
            }
            else if (alert->IsString())
                data.alertBody = alert->StringValue();
        }
        const ios::Value* badge = value.Find("badge");
        if (badge != nullptr && badge->IsNumber())
            data.badgeNumber = badge->IntValue();
        const ios::Value* sound = value.Find("sound");
        if (sound != nullptr && sound->IsString())
            data.soundName = sound->StringValue();
    }
    *out = std::move(data);
    return true;
}

bool AppendRemoteNotification(const ios::Value& payload)
{
    RemoteNotificationData data;
    if (!ParseRemoteNotification(payload, &data))
        return false;
    State().receivedRemote.push_back(std::move(data));
    return true;
}

void SetRemoteDeviceToken(const std::string& token)
{
    State().deviceToken = token;
}

void SetRemoteRegistrationError(const char* description)
{
    // The whole && test is the condition of the conditional operator; description[0] is read only
    // after the null check.
    State().registrationError = description != nullptr && description[0] != 0 ? description : "unknown error";
}

size_t GetReceivedLocalNotificationCount()
{
    return State().receivedLocal.size();
}

size_t GetReceivedRemoteNotificationCount()
{
    return State().receivedRemote.size();
}

const RemoteNotificationData* GetReceivedRemoteNotification(size_t index)
{
    // The pointer refers into the vector, so a later AppendRemoteNotification may reallocate and
    // leave it dangling; copy what must outlive that. An index past the end gives null.
    return index < State().receivedRemote.size() ? &State().receivedRemote[index] : nullptr;
}

const std::string& GetRemoteDeviceToken()
{
    // A reference to the live state: a later SetRemoteDeviceToken changes what the holder sees.
    return State().deviceToken;
}

const std::string& GetRemoteRegistrationError()
{
    return State().registrationError;
}
