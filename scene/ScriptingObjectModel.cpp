// The object model's side of the scripting layer: what the managed wrappers and
// the scripting manager ask of engine objects and the class registry.
#include "scripting/ScriptingObjectModel.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "scene/PPtr.h"
#include "serialize/PersistentManager.h"

int GetObjectInstanceID(const Object* object)
{
    return object->GetInstanceID();
}

int GetObjectClassID(const Object* object)
{
    return object->GetClassIDFromBits();
}

ScriptingObjectPtr GetObjectCachedScriptingObject(const Object* object)
{
    return object->GetCachedScriptingObject();
}

void ObjectAttachManagedWrapper(Object* object, ScriptingObjectPtr wrapper)
{
    object->AttachManagedWrapper(wrapper);
}

int GetBaseClassID(int classID)
{
    return BaseClassIDOf(classID);
}

const char* GetClassNameForClassID(int classID)
{
    const ClassRecord* record = LookupClassInfo(classID);
    return record != nullptr ? record->className : nullptr;
}

void GetAllRegisteredClassIDs(std::vector<int>& classIDs)
{
    for (int classID = 0; classID < kLargestRegisteredClassIDBound; ++classID)
    {
        if (LookupClassInfo(classID) != nullptr)
            classIDs.push_back(classID);
    }
}

Object* DereferenceInstanceID(int instanceID)
{
    return PPtr<Object>(instanceID).Dereference();
}

Object* GetObjectOnWorker(int instanceID)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager != nullptr)
        return manager->GetObjectOnWorker(instanceID);
    ObjectCreationLock lock;
    return FindObjectInInstanceIDMap(instanceID);
}
