/*
 * Takes a snapshot of the loaded objects as an array of entries, marks what can be reached from a
 * set of roots and batch-deletes the rest. References found during a visit go through
 * GarbageCollectorMarkReference, which turns an instance ID into an entry index and pushes it on a
 * pending stack that DrainPending works off. The run's state is shared through s_State, because
 * the transfer visitor and the scripting runtime call back without it. Roots, pending stack and
 * mapping all hold indices into the entry array, so the array is compacted before the mapping is
 * built and keeps its size during marking.
 */
#include "scene/GarbageCollector.h"
#include "scene/ManagerContext.h"
#include "core/log/LogOutput.h"
#include "core/memory/DynamicArray.h"
#include "core/threads/Thread.h"
#include "scene/BatchDelete.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/PPtrRemapVisitor.h"
#include <cstdio>

namespace
{
// The class ID shares one word with three state bits. A persistent object of class 28 has the
// flags 0x4000001C, and marking it gives 0x6000001C. The mask must be applied before the value is
// used as a class ID.
enum : uint32_t
{
    kClassIDMask = (1u << 29) - 1,
    kMarkedBit = 1u << 29,
    kPersistentBit = 1u << 30,
    kKeepBit = 1u << 31,
};

// Transfer flags of the generic reference walk.
const uint32_t kGarbageCollectorTransferFlags = 0x2002000;

// Holds a plain pointer and owns nothing. The class ID and persistence are copied out once, so the
// marking tests need not touch the object's own memory.
struct Entry
{
    Object* object;
    uint32_t flags;
    int ClassID() const { return int(flags & kClassIDMask); }
    bool IsMarked() const { return (flags & kMarkedBit) != 0; }
    bool IsPersistent() const { return (flags & kPersistentBit) != 0; }
};

// Lives on the stack of UnloadUnusedAssets. The mapping is borrowed from the same stack frame, and
// liveness is non-null only while managed references are being traced.
struct CollectorState
{
    dynamic_array<Entry> entries{kMemTempAlloc};
    dynamic_array<int> roots{kMemTempAlloc};
    dynamic_array<int> pending{kMemTempAlloc};
    InstanceIDTable<int>* mapping = nullptr;
    ScriptingLivenessState liveness = nullptr;
};

// Set only while marking runs. At other times it is null, which turns
// GarbageCollectorMarkReference into a no-op.
CollectorState* s_State = nullptr;

// Classes whose references are not followed (marked, never visited).
bool IsNoTraverseClass(int classID)
{
    switch (classID)
    {
        case 27: case 28: case 43: case 78: case 84: case 89:
        case 115: case 117: case 142: case 147: case 149: case 150:
            return true;
        default:
            return false;
    }
}

// The mark is set before the index is pushed, so reference cycles end and an entry enters the
// pending stack at most once.
void MarkEntry(CollectorState& state, int index)
{
    Entry& entry = state.entries[index];
    if (entry.IsMarked())
        return;
    entry.flags |= kMarkedBit;
    if (!IsNoTraverseClass(entry.ClassID()))
        state.pending.push_back(index);
}

// Uses the ID-remapping transfer as a read-only walk: each reference is reported for marking and
// its own ID is handed back, so the visited object keeps its references unchanged.
class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    int GenerateInstanceID(int instanceID, uint32_t) override
    {
        GarbageCollectorMarkReference(instanceID);
        return instanceID;
    }
};

void MarkGameObjectOf(Quarn::Component& component)
{
    if (Quarn::GameObject* gameObject = component.GetGameObjectPtr())
        GarbageCollectorMarkReference(gameObject->GetInstanceID());
}

void GenericWalk(Object& object)
{
    GenericSlowGarbageCollector functor;
    PPtrRemapVisitor transfer(functor, false, kGarbageCollectorTransferFlags);
    object.VirtualTransferRemap(transfer);
}

void GarbageCollectorMarkObject(CollectorState& state, int index)
{
    const Entry entry = state.entries[index];
    Object& object = *entry.object;
    switch (entry.ClassID())
    {
        case ClassID::GameObject:
        {
            Quarn::GameObject& gameObject = static_cast<Quarn::GameObject&>(object);
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                GarbageCollectorMarkReference(gameObject.GetComponentAtIndex(i).GetInstanceID());
            return;
        }
        case ClassID::Transform:
        {
            // Parent and children are both followed, so reaching one renderer, filter or transform
            // of a prefab keeps the whole hierarchy: the component marks its game object, that
            // marks its components, and the transform leads up and down from there.
            Transform& transform = static_cast<Transform&>(object);
            MarkGameObjectOf(transform);
            for (int i = 0; i < transform.GetChildrenCount(); ++i)
                GarbageCollectorMarkReference(transform.GetChild(i).GetInstanceID());
            if (transform.GetParent() != nullptr)
                GarbageCollectorMarkReference(transform.GetParent()->GetInstanceID());
            return;
        }
        case ClassID::Material:
            MarkMaterialReferences(static_cast<Quarn::Material&>(object));
            return;
        case ClassID::MeshRenderer:
        {
            MeshRenderer& renderer = static_cast<MeshRenderer&>(object);
            // Non-persistent game objects have no entry in the mapping, so looking up the owner of
            // a scene renderer would find nothing.
            if (entry.IsPersistent())
                MarkGameObjectOf(renderer);
            for (const PPtr<Quarn::Material>& material : renderer.GetMaterialArray())
                GarbageCollectorMarkReference(material.GetInstanceID());
            GarbageCollectorMarkReference(renderer.GetProbeAnchor().GetInstanceID());
            GarbageCollectorMarkReference(renderer.GetAdditionalVertexStreamsID().GetInstanceID());
            return;
        }
        case ClassID::MeshFilter:
        {
            MeshFilter& filter = static_cast<MeshFilter&>(object);
            if (entry.IsPersistent())
                MarkGameObjectOf(filter);
            GarbageCollectorMarkReference(filter.GetSharedMeshID().GetInstanceID());
            return;
        }
        case ClassID::MonoBehaviour:
            if (entry.IsPersistent())
                MarkGameObjectOf(static_cast<Quarn::Component&>(object));
            // With managed tracing the script instance's fields are walked
            // from here: a behaviour reached through the object graph (a
            // prefab's component, say) keeps what its fields refer to even
            // when no static field leads to it. A behaviour without a script
            // instance holds nothing more.
            if (state.liveness != nullptr)
            {
                // The runtime reports what it finds to MarkManagedObjects, which only pushes
                // indices. The visits happen later in DrainPending.
                if (ScriptingObjectPtr instance = static_cast<MonoBehaviour&>(object).GetInstance())
                    ScriptingLivenessFromRoot(instance, state.liveness);
                return;
            }
            GenericWalk(object);
            return;
        default:
            GenericWalk(object);
            return;
    }
}

void DrainPending(CollectorState& state)
{
    // An explicit stack replaces recursion, so a long chain of references does not use up the call
    // stack. The index is popped before the visit because the visit pushes onto the same array.
    while (!state.pending.empty())
    {
        const int index = state.pending.back();
        state.pending.pop_back();
        GarbageCollectorMarkObject(state, index);
    }
}

void MarkManagedObjects(ScriptingObjectPtr* objects, int count, void*)
{
    for (int i = 0; i < count; ++i)
        if (objects[i] != nullptr)
            GarbageCollectorMarkReference(ScriptingObjectGetInstanceID(objects[i]));
}

size_t CountLiveObjects()
{
    return GetInstanceIDMapSize();
}

double Milliseconds(double from, double to)
{
    return (to - from) * 1000.0;
}
} // namespace

void MarkMaterialReferences(Quarn::Material& material)
{
    // Only instance IDs are read and no pointer is dereferenced. A texture that is not loaded has
    // no entry in the mapping and is passed over.
    GarbageCollectorMarkReference(material.GetShaderPPtr().GetInstanceID());
    for (const auto& texEnv : material.GetSavedProperties().m_TexEnvs)
        GarbageCollectorMarkReference(texEnv.second.m_Texture.GetInstanceID());
}

void GarbageCollectorMarkReference(int instanceID)
{
    // The two marker keys must be stopped here. The table compares a bucket with the key before it
    // tests for an empty bucket, so looking up -1 would answer an empty bucket as a hit, with a
    // meaningless index.
    if (s_State == nullptr || s_State->mapping == nullptr || instanceID == 0 || instanceID == kInstanceIDMapEmptyKey ||
        instanceID == kInstanceIDMapDeletedKey)
        return;
    InstanceIDTable<int>::const_iterator it = s_State->mapping->find(instanceID);
    // A miss is normal: the object is a root and already marked, was dropped from the entries, or
    // is not loaded.
    if (it == s_State->mapping->end())
        return;
    MarkEntry(*s_State, it->second);
}

void UnloadUnusedAssets(bool includeManagedReferences)
{
    const double start = GetTimeSinceStartup();
    const size_t countBefore = CountLiveObjects();

    CollectorState state;
    state.entries.reserve(countBefore);
    ForEachObjectInInstanceIDMap([&](Object* object) {
        uint32_t flags = uint32_t(object->GetClassIDFromBits()) & kClassIDMask;
        if (object->IsPersistent())
            flags |= kPersistentBit;
        if (object->GetHideFlags() & kHideFlagDontUnloadUnusedAsset)
            flags |= kKeepBit;
        state.entries.push_back(Entry{object, flags});
    });

    // Roots; scene game objects, transforms and asset bundles are dropped
    // (never deleted here).
    size_t n = state.entries.size();
    for (size_t j = 0; j < n;)
    {
        Entry& entry = state.entries[j];
        const int classID = entry.ClassID();
        const bool persistent = entry.IsPersistent();
        if ((!persistent && (classID == ClassID::GameObject || classID == ClassID::Transform)) ||
            classID == ClassID::AssetBundle)
        {
            // The last entry fills the gap and j stays, because the moved entry has not been
            // tested yet. With n = 5 and a drop at j = 1, entry 4 moves to 1, n becomes 4 and
            // index 1 is tested again. Indices already in roots lie below j, so they stay valid.
            entry = state.entries[n - 1];
            --n;
            continue;
        }
        bool root = false;
        if (!persistent && classID == ClassID::MonoBehaviour)
            root = static_cast<Quarn::Component*>(entry.object)->GetGameObjectPtr() != nullptr;
        if (!root && !persistent && IsDerivedFromClassID(classID, ClassID::Component))
            root = true;
        if (!root && (entry.flags & kKeepBit))
            root = true;
        if (root)
        {
            // Roots are marked at once and so stay out of the mapping. One whose class is not
            // traversed is kept without being queued for a visit.
            entry.flags |= kMarkedBit;
            if (!IsNoTraverseClass(classID))
                state.roots.push_back(int(j));
        }
        ++j;
    }
    state.entries.resize_uninitialized(n);
    const double foundLive = GetTimeSinceStartup();

    // Sized so that filling it never rebuilds the table. For n = 1000 it expects 2000 entries and
    // takes 4096 buckets, the first power of two whose half exceeds 2000.
    InstanceIDTable<int> mapping(n * 2);
    for (size_t i = 0; i < n; ++i)
        if (!state.entries[i].IsMarked())
            mapping[state.entries[i].object->GetInstanceID()] = int(i);
    state.mapping = &mapping;
    // Enough for the whole run, since an entry is pushed at most once.
    state.pending.reserve(n);
    s_State = &state;
    const double mapped = GetTimeSinceStartup();

    // The managers in the manager table.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (Object* manager = GetManagerPtrFromTable(slot))
            GarbageCollectorMarkReference(manager->GetInstanceID());

    // When this is skipped, or the class or the liveness state cannot be had, liveness stays null
    // and behaviours are visited by the generic walk instead.
    if (includeManagedReferences && GetMonoManager() != nullptr)
    {
        ScriptingClassPtr engineObject = GetMonoManager()->GetEngineClass("Object", 1);
        if (engineObject != nullptr)
        {
            state.liveness = ScriptingLivenessBegin(engineObject, 64, &MarkManagedObjects, nullptr);
            if (state.liveness != nullptr)
                ScriptingLivenessFromStatics(state.liveness);
        }
    }
    DrainPending(state);
    for (size_t i = state.roots.size(); i-- > 0;)
    {
        // Each root's graph is drained before the next root is visited, which keeps the pending
        // stack short.
        GarbageCollectorMarkObject(state, state.roots[i]);
        DrainPending(state);
    }
    DrainPending(state);
    // The liveness state must outlast the last drain, because visits to behaviours still trace
    // from it.
    if (state.liveness != nullptr)
        ScriptingLivenessEnd(state.liveness);
    state.liveness = nullptr;
    const double marked = GetTimeSinceStartup();

    // An object loaded during marking has no entry, so it could be neither marked nor deleted. The
    // check only reports this and the run goes on.
    if (CountLiveObjects() != countBefore)
        ReportError(LogModeError, __LINE__,
                    "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    dynamic_array<int> unused(kMemTempAlloc);
    dynamic_array<int> behaviours(kMemTempAlloc);
    for (size_t i = 0; i < n; ++i)
    {
        const Entry& entry = state.entries[i];
        if (entry.IsMarked())
            continue;
        unused.push_back(entry.object->GetInstanceID());
        if (entry.ClassID() == ClassID::MonoBehaviour)
            behaviours.push_back(entry.object->GetInstanceID());
    }
    // Marking is switched off before callbacks and deletion run, and the pointers to this
    // function's locals are cleared.
    s_State = nullptr;
    state.mapping = nullptr;
    // Behaviours are looked up again by ID, so one that an earlier callback destroyed is skipped
    // rather than reached through a dangling pointer.
    for (int id : behaviours)
        if (Object* behaviour = FindObjectInInstanceIDMap(id))
            static_cast<MonoBehaviour*>(behaviour)->InvokeCachedCallbackPair();
    BatchDeleteObjects(unused.data(), int(unused.size()));
    const double deleted = GetTimeSinceStartup();

    const size_t countNow = CountLiveObjects();
    char buffer[512];
    // The number is the difference of two counts, not the length of the unused list: 1200 objects
    // before and 950 after are logged as 250. Objects that the callbacks create or destroy
    // therefore change it.
    std::snprintf(buffer, sizeof(buffer),
                  "\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                  int(countBefore) - int(countNow), int(countNow));
    LogOutput(buffer, 0, "", 0, LogModeLog, 0, 0);
    // The delete time starts at the end of marking, so it also covers the listing of unused
    // objects and the behaviour callbacks.
    std::snprintf(buffer, sizeof(buffer),
                  "Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: "
                  "%f ms)\n\n",
                  Milliseconds(start, deleted), Milliseconds(start, foundLive), Milliseconds(foundLive, mapped),
                  Milliseconds(mapped, marked), Milliseconds(marked, deleted));
    LogOutput(buffer, 0, "", 0, LogModeLog, 0, 0);
}
