/*
 * Keeps one process-wide list of copies whose last write failed, with at most one entry per path.
 * A failure adds or updates an entry and a success erases it, each under the same mutex; readers
 * get a snapshot by value, so they can walk it without the lock.
 */
#include "platform/ios/UnsavedCopies.h"
#include <algorithm>
#include <mutex>

namespace ios
{
namespace
{
std::mutex& Lock()
{
    static std::mutex s_Lock;
    return s_Lock;
}
std::vector<UnsavedCopy>& Copies()
{
    static std::vector<UnsavedCopy> s_Copies;
    return s_Copies;
}
} // namespace

void NoteCopyNotSaved(const std::string& path, const std::string& reason)
{
    std::lock_guard<std::mutex> lock(Lock());
    std::vector<UnsavedCopy>& copies = Copies();
    auto at = std::find_if(copies.begin(), copies.end(), [&](const UnsavedCopy& c) { return c.path == path; });
    // A repeated failure replaces the reason in place, so the entry keeps the position of its
    // first note.
    if (at != copies.end())
        at->reason = reason;
    else
        copies.push_back(UnsavedCopy{path, reason});
}

void NoteCopySaved(const std::string& path)
{
    std::lock_guard<std::mutex> lock(Lock());
    std::vector<UnsavedCopy>& copies = Copies();
    copies.erase(std::remove_if(copies.begin(), copies.end(), [&](const UnsavedCopy& c) { return c.path == path; }),
                 copies.end());
}

std::vector<UnsavedCopy> GetUnsavedCopies()
{
    std::lock_guard<std::mutex> lock(Lock());
    return Copies();
}

void ResetUnsavedCopies()
{
    std::lock_guard<std::mutex> lock(Lock());
    Copies().clear();
}
} // namespace ios
