#pragma once
// What the scripting layer needs of the engine's object model (instance IDs,
// class IDs and their registry, the global object mutex, the instance-ID map
// and the persistent manager). The object model implements these functions.
#include "scripting/ScriptingTypes.h"
#include <vector>

class Object;

// Fields of every engine object.
int GetObjectInstanceID(const Object* object);
int GetObjectClassID(const Object* object);
// The wrapper pointer stored in the object (null when none is attached).
ScriptingObjectPtr GetObjectCachedScriptingObject(const Object* object);
// Object::AttachManagedWrapper: with a wrapper, stores a new strong handle to
// it and the wrapper pointer in the object; with null, clears the attached
// wrapper's cached pointer, frees the handle and clears both fields.
void ObjectAttachManagedWrapper(Object* object, ScriptingObjectPtr wrapper);

// Class registry.
int GetBaseClassID(int classID);
const char* GetClassNameForClassID(int classID);
void GetAllRegisteredClassIDs(std::vector<int>& classIDs);

// The global object mutex (recursive): instance-ID assignment, the
// instance-ID map and object deletion.
void LockObjectCreation();
void UnlockObjectCreation();

// The loaded object with the ID, without loading; null when none.
Object* FindObjectInInstanceIDMap(int instanceID);
// Dereferences an instance ID as an object reference: the loaded object, else
// the object loaded from its file; null when there is none.
Object* DereferenceInstanceID(int instanceID);
// PersistentManager::GetObjectOnWorker: the object for a caller on the loading
// thread (see the persistent manager); null when there is none.
Object* GetObjectOnWorker(int instanceID);
