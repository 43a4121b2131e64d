#pragma once
// One shared record per managed script class: the class's engine callbacks and
// the engine messages it handles, each checked once against the signature the
// engine calls it with, and the class's script type. The scripting manager
// keeps the caches in a table keyed by a hash of the class's full name; a
// reference count frees a cache when its last holder lets go.
#include "core/memory/DynamicArray.h"
#include "scripting/ScriptingTypes.h"
#include <atomic>
#include <cstdint>
#include <string>

class Object;
struct ScriptCommandTable;

// Indices of the callback entries; message entries follow from kScriptCallbackCount.
enum ScriptCallbackIndex
{
    kUpdate = 0,
    kLateUpdate = 1,
    kFixedUpdate = 2,
    kAwake = 3,
    kStart = 4,
    kMain = 5,
    kRenderObject = 6,
    kAddToManager = 7,
    kRemoveFromManager = 8,
    kRemoveFromManagerInternal = 9,
    kCoroutineStart = 10,
    kCoroutineMain = 11,
    kRenderImageFilter = 12,
    kDrawGizmos = 13,
    kGUI = 14,
    kValidateProperties = 15,
    kSerializeNetView = 16,
    kNetworkInstantiate = 17,
    kOnDestroy = 18,
    kAudioFilterRead = 19,
    kOnDidApplyAnimationProperties = 20,
    kOnStateEnter = 21,
    kOnStateExit = 22,
    kOnStateUpdate = 23,
    kOnStateMove = 24,
    kOnStateIK = 25,
    kOnStateMachineEnter = 26,
    kOnStateMachineExit = 27,
    kScriptCallbackCount = 28,
};

// Script types held by a cache: 0, 1 and 2 are valid.
enum ScriptType
{
    kScriptTypeMonoBehaviourDerived = 0,
    kScriptTypeScriptableObjectDerived = 1,
    kScriptTypeEditorScriptableObjectDerived = 2,
    kScriptTypeNotInitialized = -1,
    kScriptTypeClassNotDerived = -2,
    kScriptTypeClassNotFound = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7,
};

inline bool IsValidScriptType(int type) { return type >= 0 && type <= 2; }
// The message that explains a script type ("%s" is the class name, "Unknown"
// when empty); valid and unknown types give an empty text.
std::string FormatScriptTypeMessage(int type, const char* className);

struct MonoScriptCache
{
    // 1 at creation: the reference of the scripting manager's table.
    std::atomic<int32_t> referenceCount{1};
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods{kMemDynamicArray};
    int32_t scriptType = kScriptTypeNotInitialized;
    uint32_t keyHash = 0;
    bool isStateMachineBehaviour = false;
    bool isSharedBetweenAnimators = false;
    // Owned; freed with the cache.
    ScriptCommandTable* commandTable = nullptr;

    ScriptingClassPtr GetClass() const { return klass; }
    int GetScriptType() const { return scriptType; }
    int GetReferenceCount() const { return referenceCount.load(std::memory_order_acquire); }
    // An empty handle for entries the class does not handle and for indices
    // outside the array.
    ScriptingMethodPtr GetMethod(int index) const;

    // +1, then enters the cache into the manager's table.
    static void Retain(MonoScriptCache* cache);
    // -1; frees the cache at 0, otherwise lets the table drop its own
    // reference once no holder is left.
    static void Release(MonoScriptCache* cache);
};

// "ClassNotFound" for null, else "<assembly>:<namespace>:<class>".
std::string GetScriptClassKey(ScriptingClassPtr klass);
// MurmurHash2 of the key's bytes, seed 0xD00DD00D.
uint32_t GetScriptClassKeyHash(ScriptingClassPtr klass);
// MurmurHash2 (32-bit).
uint32_t ComputeMurmurHash2(const void* bytes, uint32_t count, uint32_t seed);

// The shared cache of the class: the one in the manager's table, or a new one
// (not yet counted for the caller). The flag is carried for the caller and
// not used; the context object's instance ID is the context of the reports.
MonoScriptCache* BuildScriptMethodCache(ScriptingClassPtr klass, int isEditorScript, Object* contextScript);
// Finds or builds the class's cache and retains it for the caller, as one
// step under the table's lock (the loading thread and the main thread both
// take caches).
MonoScriptCache* AcquireScriptMethodCache(ScriptingClassPtr klass, int isEditorScript, Object* contextScript);

// Frees a cache whose count has dropped to 0 (its method array and command table too).
void DestroyMonoScriptCache(MonoScriptCache* cache);
