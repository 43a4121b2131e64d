// Natives of the resources folder over the resource manager's path table, the
// managed members that call them, and their registration.
#include "scriptapi/app/Resources.h"
#include "files/ResourceManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingObjectServices.h"
#include "scripting/ScriptingRuntime.h"
#include <string>
#include <vector>

namespace icall
{
// Tries the entries of the path in table order and returns the first match. Within an entry the
// object itself is tested before its components, but a component found in an earlier entry still
// wins over a later entry that is itself of the type.
QuarnEngine::Object* Resources_Load(mrt::String* path, mrt::SystemType* systemTypeInstance)
{
    // Tested before the manager lookup, so a null type raises even when there is no resource
    // manager; a missing manager or class just gives null.
    if (systemTypeInstance == nullptr)
        RaiseNullReferenceException("(null)");
    ScriptingObjectPtr type = reinterpret_cast<ScriptingObjectPtr>(systemTypeInstance);
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    ResourceManager* resources = static_cast<ResourceManager*>(GetManagerPtrFromTable(kResourceManagerSlot));
    if (resources == nullptr || klass == nullptr)
        return nullptr;
    const std::string text = ScriptingStringToCpp(reinterpret_cast<ScriptingStringPtr>(path));
    // Loading can run code that changes the table: walk a copy of the entries.
    std::vector<PPtr<Object>> entries;
    const ResourceManager::Range range = resources->FindPath(text);
    for (ResourceManager::Container::const_iterator it = range.first; it != range.second; ++it)
        entries.push_back(it->second);
    for (const PPtr<Object>& entry : entries)
    {
        // Works from the instance ID alone, so it can run before the entry is resolved to an
        // object.
        resources->PreloadDependencies(entry.GetInstanceID());
        Object* object = entry.Dereference();
        // An entry that resolves to nothing is passed over, so another object under the same path
        // can still answer.
        if (object == nullptr)
            continue;
        ScriptingObjectPtr wrapper = GetOrCreateScriptingObject(object);
        // The test is on the managed class, so asking for a base class also accepts objects of the
        // classes deriving from it.
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            return reinterpret_cast<QuarnEngine::Object*>(wrapper);
        // With a texture and a game object under one path, a request for a component type fails on
        // the texture and is answered by the component of the game object.
        if (object->IsDerivedFromClassID(ClassID::GameObject))
            if (ScriptingObjectPtr component =
                    FindComponentOfTypeForScripting(*static_cast<Quarn::GameObject*>(object), type))
                return reinterpret_cast<QuarnEngine::Object*>(component);
    }
    return nullptr;
}

mrt::ArrayOf<QuarnEngine::Object*>* Resources_FindObjectsOfTypeAll(mrt::SystemType* type)
{
    return reinterpret_cast<mrt::ArrayOf<QuarnEngine::Object*>*>(
        FindObjectsOfTypeAll(reinterpret_cast<ScriptingObjectPtr>(type), 2));
}

void Resources_UnloadAsset(QuarnEngine::Object* assetToUnload)
{
    ::Object* object = UnwrapOrNull<::Object>(assetToUnload);
    // Covers both a null reference and a wrapper whose native object is already gone.
    if (object == nullptr)
        return;
    // An object without a file could not be read again, so it takes the ordinary destruction path
    // and returns before the lock below is taken.
    if (!object->IsPersistent())
    {
        UnloadObjectFromScripting(object);
        return;
    }
    // An asset of a file only leaves memory: its instance ID stays mapped to
    // the file, so a later load reads it again instead of finding it
    // destroyed there.
    ObjectCreationLock lock;
    DeleteObjectInternal(object);
}
} // namespace icall

namespace QuarnEngine
{
QuarnEngine::Object* Resources::Load(mrt::String* path, mrt::SystemType* systemTypeInstance)
{
    return QUARN_ICALL(Resources_Load)(path, systemTypeInstance);
}
mrt::ArrayOf<QuarnEngine::Object*>* Resources::FindObjectsOfTypeAll(mrt::SystemType* type)
{
    return QUARN_ICALL(Resources_FindObjectsOfTypeAll)(type);
}
void Resources::UnloadAsset(QuarnEngine::Object* assetToUnload) { QUARN_ICALL(Resources_UnloadAsset)(assetToUnload); }

MRT_CLASS(Resources, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Resources")
{
    // Sealed but not abstract, so managed code sees an ordinary class here and not a static one as
    // with EngineClock.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&Resources::Load>("Load", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&Resources::FindObjectsOfTypeAll>("FindObjectsOfTypeAll", mrt::kMethodPublic | mrt::kMethodStatic);
    c.Method<&Resources::UnloadAsset>("UnloadAsset", mrt::kMethodPublic | mrt::kMethodStatic);
}
} // namespace QuarnEngine

// Expands the same list that declares the slots in the header, so a native added there needs no
// further line here.
void RegisterResourcesInternalCalls() { QUARN_RESOURCES_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
