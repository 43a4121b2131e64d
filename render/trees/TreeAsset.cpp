/*
 * Finds a tree asset by instance ID, checking the object's class before casting it.
 */
#include "render/trees/TreeAsset.h"
#include "scene/ClassRegistry.h"

TreeAsset* ResolveTreeAsset(int instanceID)
{
    Object* object = PPtr<Object>(instanceID).Dereference();
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), kTreeAssetClassID))
        return nullptr;
    return static_cast<TreeAsset*>(object);
}
