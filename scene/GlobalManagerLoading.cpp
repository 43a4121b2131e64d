/*
 * Brings the global managers stored in a file into the manager table at start-up, and registers
 * the managers of a loaded scene. Both start-up paths first list the file's managers sorted by
 * class, then look each one up with FindStoredManager, which loads it on demand. Failures come
 * back as text, and an empty string means success.
 */
#include "scene/GlobalManagerLoading.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/ManagerContext.h"
#include "scene/PPtr.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/PersistentManager.h"
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
// (class ID, instance ID) of every global manager stored in the file, sorted
// by class ID.
typedef std::vector<std::pair<int, int>> StoredManagers;

// The lock covers both the listing and the conversion to instance IDs. Without a persistent
// manager the list is empty, so each later look-up answers null.
StoredManagers ListGlobalManagersOfFile(const char* path)
{
    StoredManagers managers;
    PersistentManager* persistent = GetPersistentManager();
    if (persistent == nullptr)
        return managers;
    persistent->Lock();
    std::vector<int64_t> localIDs;
    std::vector<int> classIDs;
    persistent->GetObjectsInFile(path, localIDs, &classIDs);
    for (size_t i = 0; i < localIDs.size(); ++i)
        if (IsDerivedFromClassID(classIDs[i], ClassID::GlobalGameManager))
            managers.emplace_back(classIDs[i], persistent->InstanceIDForPathAndLocalID(path, localIDs[i]));
    persistent->Unlock();
    std::stable_sort(managers.begin(), managers.end(),
                     [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    return managers;
}

// The stored manager of the class, loaded; null when the file has none or it
// does not load.
Object* FindStoredManager(int classID, void* userData)
{
    const StoredManagers& managers = *static_cast<const StoredManagers*>(userData);
    // INT32_MIN makes the search land on the first entry of the class, even though entries of one
    // class are not ordered by instance ID. In (5,40), (9,8), (9,-12), class 9 finds (9,8); class
    // 7 also lands there, and the class test below turns it into null.
    StoredManagers::const_iterator found =
        std::lower_bound(managers.begin(), managers.end(), std::make_pair(classID, INT32_MIN));
    if (found == managers.end() || found->first != classID)
        return nullptr;
    Object* object = PPtr<Object>(found->second).Dereference();
    return object != nullptr && IsClassIDRegistered(object->GetClassID()) ? object : nullptr;
}
} // namespace

// Stops at the first manager that fails. Slots filled before it keep their managers.
std::string PreloadGlobalManagerFile(const char* path, int* missingClassID)
{
    StoredManagers managers = ListGlobalManagersOfFile(path);
    static const int kPreloadedSlots[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                                          kQualitySettingsSlot, kRuntimeInitializeOnLoadManagerSlot,
                                          kCloudWebServicesManagerSlot};
    const ManagerContext& table = GetManagerTable();
    for (int position = 0; position < int(sizeof(kPreloadedSlots) / sizeof(kPreloadedSlots[0])); ++position)
    {
        const int slot = kPreloadedSlots[position];
        Object* manager = FindStoredManager(table.classIDs[slot], &managers);
        // The slot is written before the check, so a manager that was not found leaves null there
        // rather than an earlier pointer.
        SetManagerInTable(slot, manager);
        if (manager == nullptr || !manager->IsDerivedFromClassID(table.classIDs[slot]))
        {
            char message[128];
            snprintf(message, sizeof(message), "Could..... not preload global game manager #%i   i=%i", slot, position);
            // Written only on failure, so a caller that reads it after success must have set it
            // beforehand.
            if (missingClassID != nullptr)
                *missingClassID = table.classIDs[slot];
            return message;
        }
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const char* path)
{
    StoredManagers managers = ListGlobalManagersOfFile(path);
    FillGlobalManagerSlots(&FindStoredManager, &managers);
    std::string error;
    CheckManagerTableAgainstLoadedObjects(error);
    // An error returns before the low instance IDs are reserved, but the slots stay as they were
    // filled.
    if (!error.empty())
        return "PlayerLoadGlobalManagers: " + error + "\n";
    if (PersistentManager* persistent = GetPersistentManager())
        persistent->ReserveLowInstanceIDs();
    return std::string();
}

void RegisterLoadedManagers(AfterLoadQueue& queue)
{
    // The after-load calls run before the bucket is emptied, and the table is assigned last, so it
    // receives managers that have already had those calls.
    queue.SortBucketAndRunAfterLoad(0, 3);
    queue.ClearBucket(0);
    AssignLoadedManagersToTable();
}
