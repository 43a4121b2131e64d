#pragma once
#include <string>
#include <vector>

class Object;

// The process-wide table of game managers: one slot per manager class, found
// by slot number. Slots 0-18 hold the global managers, 19-23 the managers of
// the loaded scene. Each slot also holds the class ID of its class, -1 when
// that class is not registered in this build (its slot then stays empty).
enum ManagerSlot
{
    kPlayerSettingsSlot = 0,
    kInputManagerSlot = 1,
    kTagManagerSlot = 2,
    kAudioManagerSlot = 3,
    kScriptMapperSlot = 4,
    kScriptingManagerSlot = 5,
    kGraphicsSettingsSlot = 6,
    kTimeManagerSlot = 7,
    kDelayedCallManagerSlot = 8,
    kPhysicsManagerSlot = 9,
    kBuildSettingsSlot = 10,
    kQualitySettingsSlot = 11,
    kResourceManagerSlot = 12,
    kNetworkManagerSlot = 13,
    kMasterServerInterfaceSlot = 14,
    kNavMeshAreasSlot = 15,
    kPhysics2DSettingsSlot = 16,
    kRuntimeInitializeOnLoadManagerSlot = 17,
    kCloudWebServicesManagerSlot = 18,
    kSceneSettingsSlot = 19,
    kRenderSettingsSlot = 20,
    kHaloManagerSlot = 21,
    kLightmapSettingsSlot = 22,
    kNavMeshSettingsSlot = 23,

    kGlobalManagerCount = 19,
    kFirstLevelManagerSlot = 19,
    kManagerSlotCount = 24,
};

struct ManagerContext
{
    Object* managers[kManagerSlotCount];
    int classIDs[kManagerSlotCount];
};

// The table itself.
ManagerContext& GetManagerTable();

// The class name a slot is looked up by (also for the slots whose class does
// not exist in this build).
const char* GetManagerSlotClassName(int slot);

// Sets every class ID to -1, then to the ID of the slot's class name. Called
// once by engine start-up after the class registry is built.
void InitManagerClassIDs();
// Empties the 24 slots; the class IDs stay.
void ClearManagerTable();

// The manager in the slot, possibly null. The slot is the caller's constant.
Object& GetManagerFromTable(int slot);
Object* GetManagerPtrFromTable(int slot);
bool IsManagerSetInTable(int slot);
void SetManagerInTable(int slot, Object* manager);

// True for the whole run: the engine has no edit mode.
bool IsInPlayMode();

// Creates a manager of the class without data: produced with a new run-time
// ID, reset to its defaults, after-load mode 0, named after its class. With
// the message flag it prints "Loading manager failed, creating from code %d\n".
Object* CreateGameManagerFromCode(int classID, bool printMessage);

// Fills the global slots 0-18 from loaded managers: a slot whose class is not
// registered becomes empty; otherwise it takes what findLoaded answers for the
// class ID, and a manager is created from code (with the message) when that is
// null.
typedef Object* (*LoadedManagerFinder)(int classID, void* userData);
void FillGlobalManagerSlots(LoadedManagerFinder findLoaded, void* userData);

// Checks the table against every object whose class derives from GameManager:
// each registered slot takes the one object deriving from its class. With
// none or with more than one the slot is emptied and, for global slots,
// " Missing <class>" or " Too many instances of <class>" is appended to
// the error text.
void CheckManagerTableAgainstLoadedObjects(std::string& error);

// Puts the managers of a loaded scene into the table: objects deriving from
// GameManager grouped by exact class. A class without an object gets one
// created from code (no message); a class with several reports "Multiple
// managers are loaded of type: %s" and takes the first (lowest address).
void AssignLoadedManagersToTable();

// Instance IDs of the managers in the table that derive from LevelGameManager;
// with onlyIfQueried, only those whose ShouldBeDestroyedOnLevelLoad answers true.
void CollectLevelGameManagerIDs(std::vector<int>& instanceIDs, bool onlyIfQueried);
// Destroys every level manager in the table (their slots are cleared by their
// own release step).
void DestroyLevelGameManagers();
