#pragma once
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/memory/LabelledAllocator.h"
#include <utility>
#include <vector>

// Live copies of engine objects. A game object is copied whole: all its
// components and all its descendants; cloning a component clones its game
// object and answers the copy of that component. References between members
// of the copied set point to the copies; references to anything else stay.

class Object;

// (source instance ID, copy instance ID), sorted by source once produced.
typedef std::vector<std::pair<int, int>, LabelledAllocator<std::pair<int, int>>> TempRemapTable;

// A copy named "<name>(Clone)", hide flags cleared, every copy after-loaded.
Object* CloneObject(Object& object);
// The same, with the root copy placed at the world position and rotation.
Object* InstantiateObject(Object& object, const Vector3f& position, const Quaternionf& rotation);
// Copy, name and placement; FinishClonedObjects is left to the caller.
Object* InstantiateObjectAt(Object& object, const Vector3f& position, const Quaternionf& rotation,
                            TempRemapTable& remap);
// Produces the copies, copies the serialized state and remaps references.
Object* CloneObjectImpl(Object& object, TempRemapTable& remap);
// Hide flags 0 and AfterLoad(4) on every copy of the table.
void FinishClonedObjects(TempRemapTable& remap);
