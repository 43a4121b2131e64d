/*
 * Keeps registrations in one vector, in the order they were added, and delivers each post
 * synchronously before Post returns. Post remembers matches by id, not by position or pointer,
 * because a handler that adds or removes registrations can move the entries.
 */
#include "platform/ios/NotificationCenter.h"
#include <algorithm>

namespace ios
{
void NotificationCenter::AddObserver(const void* observer, const std::string& name, const void* sender, Handler handler)
{
    // Duplicates are kept: registering twice means two calls per post.
    m_Entries.push_back(Entry{m_NextID++, observer, name, sender, std::move(handler)});
}

void NotificationCenter::RemoveObserver(const void* observer)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& e) { return e.observer == observer; }),
                    m_Entries.end());
}

void NotificationCenter::RemoveObserver(const void* observer, const std::string& name)
{
    // The name must match exactly, so a registration for every notification (empty name) survives
    // this.
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [&](const Entry& e) { return e.observer == observer && e.name == name; }),
                    m_Entries.end());
}

bool NotificationCenter::IsObserving(const void* observer, const std::string& name) const
{
    return std::any_of(m_Entries.begin(), m_Entries.end(),
                       [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::Post(const std::string& name, const void* object, const Value& userInfo)
{
    Notification n{name, object, userInfo};
    // Snapshot the matching registrations; handlers may add or remove some.
    std::vector<uint64_t> ids;
    // A post with a null object reaches only registrations whose sender is null.
    for (const Entry& e : m_Entries)
        if ((e.name.empty() || e.name == name) && (e.sender == nullptr || e.sender == object))
            ids.push_back(e.id);
    for (uint64_t id : ids)
    {
        // With ids 1, 2 and 3 matched, if handler 1 removes 3 and adds 4, then 2 runs, 3 is not
        // found, and 4 waits for the next post.
        auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return e.id == id; });
        if (it == m_Entries.end())
            continue;
        Handler handler = it->handler;  // the entry may go away while it runs
        handler(n);
    }
}
}
