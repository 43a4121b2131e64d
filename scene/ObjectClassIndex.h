#pragma once
#include "core/memory/DynamicArray.h"
#include "scripting/ScriptingTypes.h"

class Object;

// The objects of the instance-ID map by class: each object under its class ID
// (its class bits), and the behaviours (class MonoBehaviour) that carry a
// managed wrapper also under the wrapper's class. A collection of one class
// then visits the objects of that class only, not every object of the map.
//
// An object is filed when the map takes it and when its class bits or its
// wrapper change; its erasure from the map costs the index nothing, the
// stale entries being dropped by the collections and by a prune once they
// outnumber the map's objects (ObjectClassIndex.cpp). A lock of its own
// guards it: its changes come from whichever thread changes the map or a
// wrapper, and its collections may run on any thread.

// Made and destroyed with the instance-ID map (the object registry's hooks).
// Without an index every call below does nothing or finds nothing.
void CreateObjectClassIndex();
void DestroyObjectClassIndex();

// The object has just become the map's object for its instance ID.
void IndexObjectAdded(Object& object);
// The object's class bits or its managed wrapper have just changed: it is
// filed again under what it carries now.
void IndexObjectClassChanged(Object& object, int oldClassID);
// The wrapper change is told with the class of the old wrapper (none without one).
void IndexObjectWrapperChanged(Object& object, ScriptingClassPtr oldWrapperClass);

// Appends the instance IDs and objects of every indexed object whose class
// derives from the base class, ascending by instance ID. Answers the number
// found.
int CollectIndexedObjectsOfClass(int baseClassID, dynamic_array<int>* instanceIDs, dynamic_array<Object*>* objects);

// The behaviours a look-up by script class can find: every indexed object of
// class MonoBehaviour whose wrapper's class the test accepts, and every object
// of a class derived from MonoBehaviour (whose wrappers are made on demand).
// Appends their instance IDs ascending; answers the number found.
typedef bool (*WrapperClassTest)(ScriptingClassPtr klass, void* data);
int CollectIndexedBehaviours(WrapperClassTest accepts, void* data, dynamic_array<int>* instanceIDs);

// Holds the index's lock for a batch of map changes made by this thread (the
// objects of a loaded file put in the map at once), so that each change of the
// batch takes no lock of its own. The lock order is the one of every change:
// the object lock first, when the batch needs it, then this one. Batches nest.
class ObjectClassIndexBatch
{
public:
    ObjectClassIndexBatch();
    ~ObjectClassIndexBatch();
    // That many objects of the class are about to be added in the batch:
    // the class's table makes room for them at once.
    void ExpectObjects(int classID, size_t count);
    ObjectClassIndexBatch(const ObjectClassIndexBatch&) = delete;
    ObjectClassIndexBatch& operator=(const ObjectClassIndexBatch&) = delete;
};

// The number of objects the index holds (the map's size while they agree).
size_t GetObjectClassIndexSize();
