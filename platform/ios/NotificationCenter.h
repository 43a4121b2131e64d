#pragma once
#include "platform/ios/Value.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ios
{
// One posted notification: its name, the object that posted it and the
// user-info value.
struct Notification
{
    std::string name;
    const void* object = nullptr;
    Value userInfo;
};

// Named notifications on the main thread. An observer is any address that
// identifies the registrant; it is removed with all its registrations at once.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification&)>;

    // name empty: every notification; sender null: from any object.
    void AddObserver(const void* observer, const std::string& name, const void* sender, Handler handler);
    void RemoveObserver(const void* observer);
    void RemoveObserver(const void* observer, const std::string& name);
    bool IsObserving(const void* observer, const std::string& name) const;

    // Calls every matching handler in registration order. Handlers removed
    // while the notification is being delivered are not called.
    void Post(const std::string& name, const void* object, const Value& userInfo = Value());

private:
    struct Entry
    {
        uint64_t id;
        const void* observer;
        std::string name;
        const void* sender;
        Handler handler;
    };
    std::vector<Entry> m_Entries;
    uint64_t m_NextID = 1;
};
}
