#pragma once
#include "core/memory/MemoryLabels.h"
#include "scene/ClassIDs.h"
#include "scripting/ScriptingTypes.h"
#include "serialize/TransferVisitorsFwd.h"
#include <cstddef>
#include <cstdint>

// The root of every engine object: game objects, components, assets and
// managers. Each registered object has a process-wide instance ID and can be
// found through the instance-ID map; 0 means no object everywhere.

class Object;

// Base of classes whose instances must not be copied.
class NonCopyable
{
protected:
    NonCopyable() = default;
    ~NonCopyable() = default;

public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;
};

// How ProduceObject registers a new object (and what a factory is told).
enum ObjectCreationMode
{
    // Registered in the instance-ID map under the object lock.
    kCreateObjectDefault = 0,
    // Not registered yet (objects read on the loading thread).
    kCreateObjectFromNonMainThread = 1,
    // Registered without taking the object lock: the caller holds it.
    kCreateObjectDefaultNoLock = 2,
};

// Hide flags with an effect in the object model.
enum
{
    // Keeps a game object alive across a level change.
    kHideFlagKeepAcrossLevelLoad = 4,
    // Never unloaded as an unused asset.
    kHideFlagDontUnloadUnusedAsset = 32,
    kHideFlagsMask = 0x3F,
};

// Event codes handed to object event callbacks.
enum
{
    kObjectEventRendererChanged = 0,
    kObjectEventWillDestroy = 2,
    kObjectEventAnimatorCleared = 3,
};

// An event callback gets (user data, the object, event code).
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int event);

// One entry of an object's event-callback list; entries come from a
// fixed-size pool.
struct ObjectEventEntry
{
    void* userData;
    ObjectEventEntry* next;
    ObjectEventCallback callback;
};

class Object : public NonCopyable
{
public:
    // Bits of the packed word.
    enum
    {
        kMemLabelBits = 12,
        kMemLabelMask = (1 << kMemLabelBits) - 1,
        // The stored-place table (serialize/StoredValueChecks.h) holds a place
        // for the object, which it forgets as the object goes.
        kStoredPlaceBit = 1 << 12,
        // Set by the legacy animation on transforms that receive curves.
        kBoundTransformBit = 1 << 13,
        kHideFlagsShift = 14,
        kHideFlagsWordMask = kHideFlagsMask << kHideFlagsShift,
        kPersistentBit = 1 << 20,
        kClassIDShift = 21,
        kClassIDBits = 11,
        kClassIDWordMask = uint32_t(0x7FF) << kClassIDShift,
    };

    static constexpr int kClassID = ClassID::Object;
    static const char* GetClassStringStatic() { return "Object"; }

    // Stores the label, clears hide flags and the persistent flag; instance
    // ID 0, no event callbacks, no managed wrapper. The object is not
    // registered: ProduceObject, AssignNewInstanceID or InsertIntoIDMap do that.
    Object(MemLabelIdentifier label, ObjectCreationMode mode);

    virtual ~Object();

    // Called by the destruction prelude while the object is still whole.
    virtual void ReleaseBeforeDelete() {}
    // After the object was loaded, produced or added (load mode bits).
    virtual void AfterLoad(int loadMode) { (void)loadMode; }
    // On the loading thread after a background read.
    virtual void AfterLoadOnWorker() {}
    // Repairs references after loading.
    virtual void CheckConsistency() {}
    // Sets serialized fields to their defaults.
    virtual void ResetToDefaults() {}
    // Second reset step once the object is attached.
    virtual void ResetUsingContext() {}
    virtual const char* GetName() const;
    // The base ignores the name.
    virtual void SetName(const char* name) { (void)name; }
    // True for classes whose references the unused-asset collector does not follow.
    virtual bool IgnoreInGarbageTracking() const { return false; }
    // Stores the low 6 bits of flags in bits 14-19; the other bits stay.
    virtual void SetHideFlags(int flags);
    virtual int64_t GetRuntimeMemorySize() const { return 0; }
    // The class ID of the most derived class.
    virtual int GetClassID() const { return kClassID; }
    // With a wrapper: creates a strong handle to it, stores handle and wrapper
    // and answers the handle. With null: detaches an attached wrapper (its
    // native pointer cleared, the handle freed) and answers 0.
    virtual ScriptingGCHandle AttachManagedWrapper(ScriptingObjectPtr wrapper);
    virtual bool IsScriptBehaviourVirtual() const { return false; }
    virtual void ReservedVirtual22() {}

    // The six transfer entry points, one per back end. Each runs the class's
    // one Transfer function (QUARN_DECLARE_OBJECT_TRANSFERS in the class,
    // QUARN_IMPLEMENT_OBJECT_TRANSFERS in its source); Object's own run its
    // empty Transfer.
    virtual void VirtualTransferWrite(StreamWriteVisitor& transfer);
    virtual void VirtualTransferRead(StreamReadVisitor& transfer);
    virtual void VirtualTransferRemap(PPtrRemapVisitor& transfer);
    virtual void VirtualTransferGenerateTypeTree(TypeTreeGenerateVisitor& transfer);
    virtual void VirtualTransferSwappedRead(SwappedStreamReadVisitor& transfer);
    virtual void VirtualTransferSafeRead(SafeReadVisitor& transfer);

    // Object's own serialized state has no fields. Every class's Transfer
    // begins with its base's; classes without fields of their own inherit it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { (void)transfer; }

    int GetInstanceID() const { return m_InstanceID; }
    // Only the persistent manager and the registry set IDs directly.
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    MemLabelIdentifier GetMemoryLabel() const { return MemLabelIdentifier(m_Bits & kMemLabelMask); }
    // The class ID kept in the packed word (written when the object gets an ID).
    int GetClassIDFromBits() const { return int(m_Bits >> kClassIDShift); }
    int GetHideFlags() const { return int((m_Bits & kHideFlagsWordMask) >> kHideFlagsShift); }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetPersistentFlag(bool persistent);
    bool HasStoredPlaceEntry() const { return (m_Bits & kStoredPlaceBit) != 0; }
    void MarkStoredPlaceEntry() { m_Bits |= uint32_t(kStoredPlaceBit); }
    // The object whose stored values this one holds copies of: for a copy
    // (Instantiate) its original, followed back to the first; for an object
    // that has been copied, its own ID; 0 otherwise. The checks of a copy's
    // values name the place of that object.
    int GetOriginalInstanceID() const { return m_OriginalInstanceID; }
    void SetOriginalInstanceID(int instanceID) { m_OriginalInstanceID = instanceID; }
    uint32_t GetPackedBits() const { return m_Bits; }
    bool HasBoundTransformMark() const { return (m_Bits & kBoundTransformBit) != 0; }
    void SetBoundTransformMark(bool marked)
    {
        m_Bits = marked ? (m_Bits | uint32_t(kBoundTransformBit)) : (m_Bits & ~uint32_t(kBoundTransformBit));
    }
    // The registry's name for the class ID in the packed word.
    const char* GetClassName() const;

    // True when the class in the packed word is the class or derives from it.
    bool IsDerivedFromClassID(int classID) const;

    // Under the object lock: a new run-time ID, the class bits, and the entry
    // in the instance-ID map. Answers the object.
    Object* AssignNewInstanceID();
    // Writes the class bits and inserts without taking the lock (the caller
    // holds it or owns every access).
    void SetClassIDAndInsert(int instanceID);
    // Inserts the object under its current instance ID, under the object lock.
    void InsertIntoIDMap();
    // The same for a caller that holds the object lock.
    void InsertIntoIDMapNoLock();

    // The destruction prelude. The caller holds the object lock: event 2 to
    // the callbacks, out of the instance-ID map, ReleaseBeforeDelete, ID 0,
    // managed wrapper detached.
    void ReleaseInstanceBeforeDelete();

    // Event callbacks: newest first. Removing takes the first entry whose
    // callback and user data match; nothing happens without one. Invoking
    // reads each next entry before calling, so a callback may remove itself.
    void AddEventCallback(ObjectEventCallback callback, void* userData);
    void RemoveEventCallback(ObjectEventCallback callback, void* userData);
    bool HasEventCallback(ObjectEventCallback callback, void* userData) const;
    void InvokeEventCallbacks(int event);

    ScriptingObjectPtr GetCachedScriptingObject() const { return m_ManagedWrapper; }
    ScriptingGCHandle GetManagedHandle() const { return m_ManagedHandle; }

    // Writes the class ID from GetClassID into the packed word.
    void WriteClassIDBits() { SetClassIDBits(GetClassID()); }

    // Start-up and shut-down of the event-callback pool.
    static void StaticInitializeEventPool(void*);
    static void StaticCleanupEventPool(void*);

private:
    void SetClassIDBits(int classID);
    void ReleaseEventEntries();

    int m_InstanceID;
    uint32_t m_Bits;
    ObjectEventEntry* m_EventIndex;
    ScriptingGCHandle m_ManagedHandle;
    // Beside the 4-byte handle, where the pointer's alignment leaves room.
    int m_OriginalInstanceID;
    ScriptingObjectPtr m_ManagedWrapper;
};

// Declares a registered engine class: its base (Super), its class ID constant
// and name, and its GetClassID. Name must be in QUARN_REGISTERED_CLASSES.
#define QUARN_DECLARE_OBJECT(Name, Base)                          \
public:                                                           \
    typedef Base Super;                                           \
    static constexpr int kClassID = ClassID::Name;                \
    static const char* GetClassStringStatic() { return #Name; }   \
    int GetClassID() const override { return kClassID; }

// The instance-ID map and the run-time ID counter.

// The object registered under the ID, or null (0, -1, -2 and unknown IDs).
// No lock: see the notes on thread use in Object.cpp.
Object* FindObjectInInstanceIDMap(int instanceID);
// Number of registered objects.
size_t GetInstanceIDMapSize();

// Moves the run-time counter to -10,000 unless it is lower already, so that
// the next run-time ID is at most -10,002.
void ReserveLowInstanceIDs();
// The run-time ID counter (the last ID handed out, -10 before the first).
int GetRunTimeInstanceIDCounter();
// Takes the next run-time ID. The caller holds the object lock.
int AllocateRunTimeInstanceID();

// True when the ID map holds an object for the ID, or the persistent manager
// can load one.
bool IsObjectLoadedOrLoadable(int instanceID);
// Replaces by 0 every ID whose object is in the ID map.
void FilterUnloadedInstanceIDs(int* instanceIDs, int count);

// Immediate destruction is refused while this is set (physics callbacks,
// animation events and the like set it around their work).
void SetImmediateDestroyForbidden(bool forbidden);
bool IsImmediateDestroyForbidden();

// Forbids immediate destruction for a scope and restores the value it found.
class ImmediateDestroyForbiddenScope
{
public:
    ImmediateDestroyForbiddenScope() : m_Previous(IsImmediateDestroyForbidden()) { SetImmediateDestroyForbidden(true); }
    ~ImmediateDestroyForbiddenScope() { SetImmediateDestroyForbidden(m_Previous); }
    ImmediateDestroyForbiddenScope(const ImmediateDestroyForbiddenScope&) = delete;
    ImmediateDestroyForbiddenScope& operator=(const ImmediateDestroyForbiddenScope&) = delete;

private:
    bool m_Previous;
};

// Hands every registered object to the function (used by the class
// collections). The walk order is the map's.
template<class Function>
void ForEachObjectInInstanceIDMap(Function&& function);

#include "scene/ObjectRegistry.h"

template<class Function>
void ForEachObjectInInstanceIDMap(Function&& function)
{
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr)
        return;
    for (InstanceIDToObjectMap::const_iterator it = map->begin(); it != map->end(); ++it)
        function(it->second);
}
