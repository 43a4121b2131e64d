#pragma once
// QuarnEngine.Resources: assets of the resources folder by path and type,
// every loaded object of a type, and the unloading of an asset. One list
// gives both the full managed names the wrappers resolve and the
// registrations of the natives.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

namespace QuarnEngine
{
struct Resources : mrt::Object
{
    // The first entry of the path (any letter case) whose object is of the
    // type, or the first component of the type on a game object there; null
    // when none. A null type raises NullReferenceException "(null)".
    static QuarnEngine::Object* Load(mrt::String* path, mrt::SystemType* systemTypeInstance);
    // Every loaded object of the type, hidden and asset objects included, in
    // a new array of that type; null (with a logged error) for a type that is
    // not an engine object type.
    static mrt::ArrayOf<QuarnEngine::Object*>* FindObjectsOfTypeAll(mrt::SystemType* type);
    // Null or a dead object does nothing. An asset read from a file leaves
    // memory and is read again by a later load; any other object is destroyed.
    static void UnloadAsset(QuarnEngine::Object* assetToUnload);
};
} // namespace QuarnEngine

#define QUARN_RESOURCES_INTERNAL_CALLS(X)                                                                              \
    X(Resources_Load, "QuarnEngine.Resources::Load(System.String,System.Type)")                                        \
    X(Resources_FindObjectsOfTypeAll, "QuarnEngine.Resources::FindObjectsOfTypeAll(System.Type)")                      \
    X(Resources_UnloadAsset, "QuarnEngine.Resources::UnloadAsset(QuarnEngine.Object)")

namespace icall
{
QuarnEngine::Object* Resources_Load(mrt::String* path, mrt::SystemType* systemTypeInstance);
mrt::ArrayOf<QuarnEngine::Object*>* Resources_FindObjectsOfTypeAll(mrt::SystemType* type);
void Resources_UnloadAsset(QuarnEngine::Object* assetToUnload);
} // namespace icall

QUARN_RESOURCES_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// Registers every native of the list.
void RegisterResourcesInternalCalls();
