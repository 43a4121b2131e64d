#pragma once
#include "core/memory/DynamicArray.h"
#include "core/memory/MemoryLabels.h"
#include "scene/ClassIDs.h"
#include "scene/Object.h"
#include <cstdint>
#include <vector>

// The class registry: persistent class IDs with their names, base classes,
// instance sizes and factories; the class-derivation matrix; object creation
// by class ID; and each class's start-up and shut-down hooks. Registration
// happens once at start-up on the main thread; afterwards everything here is
// read-only and may be read from any thread.

typedef Object* (*ObjectFactory)(MemLabelIdentifier label, ObjectCreationMode mode);
typedef void (*ClassCallback)();

// One registered class. Records live until the registry's clean-up.
struct ClassRecord
{
    // The base class's record; null only for Object (base ID -1).
    const ClassRecord* base;
    // Null for Object; abstract classes have factories that answer null.
    ObjectFactory factory;
    int classID;
    // Also the type name of the class's "Base" node in type trees.
    const char* className;
    // Size of the implementing class in bytes.
    int size;
    // No object of exactly this class may exist.
    bool isAbstract;
};

// Enters the class's hooks in the callback array (grown as needed). A second
// registration for one class ID is reported and then overwrites the first.
void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup);

// Creates the class's record and enters its name. Nothing happens when the
// class ID has a record already.
void RegisterEngineClass(int classID, int baseClassID, const char* name, int size, ObjectFactory factory,
                         bool isAbstract);

// Calls every register hook in ascending class-ID order, then builds the
// registered-class bits and the derivation matrix.
void BuildClassRegistry();
// Initialise / post-initialise hooks in ascending class-ID order.
void RunClassInitializers();
void RunClassPostInitializers();
// Clean-up hooks in ascending class-ID order, then the callback array is freed.
void RunClassCleanups();

// The record, or null.
const ClassRecord* LookupClassInfo(int classID);
// The name, or "" when the class is not registered.
const char* ClassNameOfID(int classID);
// The class ID, or -1 when no class has that name.
int ClassIDOfName(const char* name);
// The base class's ID, or 0 when the class has no registered base or is not registered.
int BaseClassIDOf(int classID);
// True when the class ID is registered (after BuildClassRegistry).
bool IsClassIDRegistered(int classID);

// The derivation matrix: bit (base + derived x 303) is set when derived is
// registered and base is derived itself or one of its ancestors.
extern const uint32_t* gClassDerivationMatrix;

// True when classID is baseClassID or derives from it. IDs outside the table
// (negative ones too) derive from nothing.
inline bool IsDerivedFromClassID(int classID, int baseClassID)
{
    if (unsigned(classID) >= unsigned(kLargestRegisteredClassIDBound) ||
        unsigned(baseClassID) >= unsigned(kLargestRegisteredClassIDBound) || gClassDerivationMatrix == nullptr)
        return false;
    const unsigned bit = unsigned(baseClassID) + unsigned(classID) * unsigned(kLargestRegisteredClassIDBound);
    return ((gClassDerivationMatrix[bit >> 5] >> (bit & 31)) & 1) != 0;
}

// Appends in ascending class-ID order every registered class that derives from
// the base (the base included), leaving out abstract classes when asked.
void ListDerivedClasses(int baseClassID, std::vector<int>& classIDs, bool onlyConcrete);

// Creates an object of the class: null for an unregistered or abstract class.
// With an instance ID the object is registered under it by mode (0 under the
// object lock, 1 not at all, 2 without the lock); with 0, mode 2 takes a new
// run-time ID without the lock and other modes through AssignNewInstanceID.
// The object is constructed only: callers reset and load it themselves.
Object* ProduceObject(int classID, int instanceID, MemLabelIdentifier label, ObjectCreationMode mode);

// Take every object of the instance-ID map whose class derives from the
// base. With an output they append (sorted by instance ID ascending when asked
// and something was found, else in the map's order); without one they only
// count. They answer the number found. Sorted collections and counts visit
// the objects of the class only (the class index), unsorted ones the map.
int CollectObjectsOfClass(int baseClassID, dynamic_array<Object*>* objects, bool sortByInstanceID);
int CollectObjectsOfClassVector(int baseClassID, std::vector<Object*>* objects, bool sortByInstanceID);
int CollectInstanceIDsOfClass(int baseClassID, dynamic_array<int>* instanceIDs, bool sortByInstanceID);

// The registry's containers, created and destroyed by the object registry's
// start-up and clean-up hooks.
void CreateClassRegistryContainers();
void DestroyClassRegistryContainers();
