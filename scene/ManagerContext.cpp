/*
 * Keeps manager pointers and class IDs in two parallel arrays indexed by slot. InitManagerClassIDs
 * has to run before the slots are filled, because a slot whose ID is still -1 is left empty. The
 * slots are then filled either by asking a callback for each class or by searching the loaded
 * GameManager objects, with missing managers created from code on some of these paths. Clearing or
 * overwriting a slot only changes the pointer. A manager that is being deleted removes itself
 * through ReleaseBeforeDelete, so destruction and table stay in step.
 */
#include "scene/ManagerContext.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryLabels.h"
#include "scene/ClassRegistry.h"
#include "scene/GameManager.h"
#include "scene/GameObjectUtility.h"
#include "scene/GlobalGameManager.h"
#include "scene/LevelGameManager.h"
#include <algorithm>
#include <map>

namespace
{
// The IDs are spelled out because omitted entries would become 0, which the fill functions would
// take for a real class ID. The list needs one -1 for each of the kManagerSlotCount slots.
ManagerContext g_ManagerTable = {{}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                      -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

// Slots 15, 16, 19 and 23 name classes this build does not have; they are
// looked up all the same and stay -1.
const char* const kSlotClassNames[kManagerSlotCount] = {
    "PlayerSettings", "InputManager", "TagManager", "AudioManager", "ScriptMapper", "MonoManager",
    "GraphicsSettings", "TimeManager", "DelayedCallManager", "PhysicsManager", "BuildSettings",
    "QualitySettings", "ResourceManager", "NetworkManager", "MasterServerInterface", "NavMeshAreas",
    "Physics2DSettings", "RuntimeInitializeOnLoadManager", "CloudWebServicesManager", "SceneSettings",
    "RenderSettings", "HaloManager", "LightmapSettings", "NavMeshSettings",
};

bool IsObjectOfClass(const Object* object, int classID)
{
    // The null test lets callers pass the content of an empty slot directly.
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), classID);
}
} // namespace

ManagerContext& GetManagerTable()
{
    return g_ManagerTable;
}

const char* GetManagerSlotClassName(int slot)
{
    // A slot outside 0 to 23 gives an empty string, so the result is never null.
    return slot >= 0 && slot < kManagerSlotCount ? kSlotClassNames[slot] : "";
}

void InitManagerClassIDs()
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        g_ManagerTable.classIDs[slot] = -1;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        g_ManagerTable.classIDs[slot] = ClassIDOfName(kSlotClassNames[slot]);
}

void ClearManagerTable()
{
    // Only the pointers are forgotten; the managers themselves are not destroyed here.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        g_ManagerTable.managers[slot] = nullptr;
}

Object& GetManagerFromTable(int slot)
{
    // The slot must be filled, since the pointer is dereferenced unchecked. Use
    // GetManagerPtrFromTable or IsManagerSetInTable where it may be empty.
    return *g_ManagerTable.managers[slot];
}

Object* GetManagerPtrFromTable(int slot)
{
    return g_ManagerTable.managers[slot];
}

bool IsManagerSetInTable(int slot)
{
    return g_ManagerTable.managers[slot] != nullptr;
}

void SetManagerInTable(int slot, Object* manager)
{
    g_ManagerTable.managers[slot] = manager;
}

bool IsInPlayMode()
{
    return true;
}

Object* CreateGameManagerFromCode(int classID, bool printMessage)
{
    Object* manager = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (manager == nullptr)
        return nullptr;
    // Defaults come before AfterLoad so that the after-load step works on initialised values.
    manager->ResetToDefaults();
    manager->AfterLoad(0);
    manager->SetName(ClassNameOfID(classID));
    if (printMessage)
        PrintConsole("Loading manager failed, creating from code %d\n", classID);
    return manager;
}

void FillGlobalManagerSlots(LoadedManagerFinder findLoaded, void* userData)
{
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int classID = g_ManagerTable.classIDs[slot];
        if (classID == -1)
        {
            g_ManagerTable.managers[slot] = nullptr;
            continue;
        }
        // A null callback is allowed and means that every registered global slot gets a manager
        // created from code.
        Object* manager = findLoaded != nullptr ? findLoaded(classID, userData) : nullptr;
        if (manager == nullptr)
            manager = CreateGameManagerFromCode(classID, true);
        g_ManagerTable.managers[slot] = manager;
    }
}

void CheckManagerTableAgainstLoadedObjects(std::string& error)
{
    std::vector<Object*> managers;
    CollectObjectsOfClassVector(ClassID::GameManager, &managers, false);
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        const int classID = g_ManagerTable.classIDs[slot];
        // Emptying the slot before the search means that the unregistered, missing and ambiguous
        // cases all end with null.
        g_ManagerTable.managers[slot] = nullptr;
        if (classID == -1)
            continue;
        Object* found = nullptr;
        int count = 0;
        for (Object* object : managers)
        {
            if (IsObjectOfClass(object, classID))
            {
                found = object;
                ++count;
            }
        }
        // found holds the last match, so it is used only when it was the sole one.
        if (count == 1)
        {
            g_ManagerTable.managers[slot] = found;
            continue;
        }
        if (slot >= kGlobalManagerCount)
            continue;
        // Text is appended, so one call can gather the problems of several slots in the same
        // string.
        error += count == 0 ? " Missing " : " Too many instances of ";
        error += ClassNameOfID(classID);
    }
}

void AssignLoadedManagersToTable()
{
    std::vector<Object*> managers;
    CollectObjectsOfClassVector(ClassID::GameManager, &managers, false);
    std::map<int, std::vector<Object*>> byClass;
    // Grouping uses the exact class ID, so an object of a derived class does not fill the slot of
    // its base, unlike in CheckManagerTableAgainstLoadedObjects.
    for (Object* object : managers)
        byClass[object->GetClassID()].push_back(object);
    // Sorting by address makes the choice among duplicates independent of the order in which they
    // were collected.
    for (std::pair<const int, std::vector<Object*>>& group : byClass)
        std::sort(group.second.begin(), group.second.end(), std::less<Object*>());

    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        const int classID = g_ManagerTable.classIDs[slot];
        if (classID == -1)
        {
            g_ManagerTable.managers[slot] = nullptr;
            continue;
        }
        std::map<int, std::vector<Object*>>::const_iterator it = byClass.find(classID);
        if (it == byClass.end())
        {
            // The loop covers all 24 slots, so a global slot without a loaded object is replaced
            // here too.
            g_ManagerTable.managers[slot] = CreateGameManagerFromCode(classID, false);
            continue;
        }
        if (it->second.size() > 1)
            ReportError(LogModeError, __LINE__, "Multiple managers are loaded of type: %s", ClassNameOfID(classID));
        g_ManagerTable.managers[slot] = it->second.front();
    }
}

void CollectLevelGameManagerIDs(std::vector<int>& instanceIDs, bool onlyIfQueried)
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        Object* manager = g_ManagerTable.managers[slot];
        if (!IsObjectOfClass(manager, ClassID::LevelGameManager))
            continue;
        // The cast relies on the class test above having passed.
        if (onlyIfQueried && !static_cast<LevelGameManager*>(manager)->ShouldBeDestroyedOnLevelLoad())
            continue;
        instanceIDs.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelGameManagers()
{
    std::vector<int> instanceIDs;
    CollectLevelGameManagerIDs(instanceIDs, false);
    // Destroying a manager changes the table, so the IDs are gathered first. Each is resolved only
    // at its turn, so no pointer is held across earlier destructions.
    for (int instanceID : instanceIDs)
        DestroyObjectWithChecks(FindObjectInInstanceIDMap(instanceID), false);
}

void GameManager::ReleaseBeforeDelete()
{
    // Every slot is compared because a manager can be in none, or in a slot registered for one of
    // its base classes.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (g_ManagerTable.managers[slot] == this)
            g_ManagerTable.managers[slot] = nullptr;
}

const char* GlobalGameManager::GetName() const
{
    return ClassNameOfID(GetClassID());
}

const char* LevelGameManager::GetName() const
{
    return ClassNameOfID(GetClassID());
}
