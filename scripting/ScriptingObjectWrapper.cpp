/*
 * Links engine objects to the managed objects that stand for them. The instance ID and native
 * pointer are read and written at fixed offsets inside the managed object, so the field layout
 * here has to match the managed class. A lookup first takes the wrapper the engine object already
 * holds; failing that, it allocates one by class ID and binds it under the creation lock. Lookups
 * by instance ID resolve the engine object first and then take the same path.
 */
#include "scripting/ScriptingObjectWrapper.h"
#include "scene/ObjectRegistry.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingObjectModel.h"
#include "scripting/ScriptingRuntime.h"
#include <cstring>

namespace
{
const int kMonoBehaviourClassID = 114;

// Overlay for the part of the wrapper that starts at byte 16. The padding fills bytes 20 to 23, so
// the pointer starts at 24.
struct WrapperFields
{
    int32_t instanceID;
    int32_t padding;
    Object* cachedPtr;
};

WrapperFields* Fields(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<WrapperFields*>(reinterpret_cast<char*>(wrapper) + kScriptingWrapperInstanceIDOffset);
}

static_assert(offsetof(WrapperFields, cachedPtr) + kScriptingWrapperInstanceIDOffset == kScriptingWrapperCachedPtrOffset);
} // namespace

Object* ScriptingObjectGetCachedPtr(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? Fields(wrapper)->cachedPtr : nullptr;
}

// Unlike the getters, the setters do not accept a null wrapper.
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, Object* object) { Fields(wrapper)->cachedPtr = object; }

int ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? Fields(wrapper)->instanceID : 0;
}

void ScriptingObjectSetInstanceID(ScriptingObjectPtr wrapper, int instanceID) { Fields(wrapper)->instanceID = instanceID; }

ScriptingObjectPtr GetOrCreateScriptingObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    ScriptingObjectPtr existing = GetObjectCachedScriptingObject(object);
    if (existing != nullptr)
        return existing;
    const int classID = GetObjectClassID(object);
    // Tested after the cached lookup, so a script component that already has a wrapper still gets
    // it; only one without is answered with null.
    if (classID == kMonoBehaviourClassID)
        return nullptr;
    ScriptingObjectPtr wrapper = CreateScriptingObjectForClassID(classID);
    if (wrapper == nullptr)
        return nullptr;
    return BindScriptingObject(wrapper, object);
}

ScriptingObjectPtr CreateScriptingObjectForClassID(int classID)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    while (true)
    {
        ScriptingClassPtr klass = manager->GetClassForClassID(classID);
        if (klass != nullptr)
            return ScriptingObjectNew(klass);
        // Climbs one base class per round, until a class is registered or the ID drops to 0 or
        // below.
        classID = GetBaseClassID(classID);
        if (classID <= 0)
            return nullptr;
    }
}

ScriptingObjectPtr BindScriptingObject(ScriptingObjectPtr wrapper, Object* object)
{
    // Held over both the check and the attach, so two threads cannot each attach a wrapper. The
    // loser's new wrapper stays unbound.
    ObjectCreationLock lock;
    ScriptingObjectPtr existing = GetObjectCachedScriptingObject(object);
    if (existing != nullptr)
        return existing;
    // Both fields are filled before the engine object starts handing out the wrapper.
    ScriptingObjectSetCachedPtr(wrapper, object);
    ScriptingObjectSetInstanceID(wrapper, GetObjectInstanceID(object));
    ObjectAttachManagedWrapper(object, wrapper);
    return wrapper;
}

ScriptingObjectPtr InstanceIDToScriptingObject(int instanceID, int flags)
{
    if (instanceID == 0)
        return nullptr;
    if (flags == 0)
        return GetOrCreateScriptingObject(DereferenceInstanceID(instanceID));
    Object* object;
    {
        // BindScriptingObject takes this lock again while it is held here, so the lock must allow
        // nested use by one thread. The scope ends before GetObjectOnWorker is called.
        ObjectCreationLock lock;
        object = FindObjectInInstanceIDMap(instanceID);
        if (object != nullptr)
            return GetOrCreateScriptingObject(object);
    }
    object = GetObjectOnWorker(instanceID);
    return object != nullptr ? GetOrCreateScriptingObject(object) : nullptr;
}

ScriptingObjectPtr GetOrCreateGCHandleObject(ScriptingGCHandle* slot, ScriptingClassPtr klass)
{
    if (slot == nullptr)
        return nullptr;
    if (*slot != 0)
    {
        ScriptingObjectPtr target = ScriptingGCHandleGetTarget(*slot);
        if (target != nullptr)
            return target;
        // The target is gone, so the stale handle is released before a new object takes over the
        // slot.
        ScriptingGCHandleFree(*slot);
        *slot = 0;
    }
    ScriptingObjectPtr obj = ScriptingObjectNew(klass);
    if (obj == nullptr)
        return nullptr;
    *slot = ScriptingGCHandleNew(obj);
    ScriptingGCHandle* address = slot;
    // Stores the address of the slot, not the handle in it, at byte 16 of the object. The slot
    // must therefore stay in place as long as the object uses it.
    std::memcpy(reinterpret_cast<char*>(obj) + 16, &address, sizeof(address));
    return obj;
}
