#pragma once
#include "core/memory/DynamicArray.h"
#include "scene/PPtr.h"
#include "serialize/TypeTree.h"
#include <cstdint>
#include <set>

class Object;

// An object's serialized bytes in memory: exactly its streamed write under
// the given transfer flags, native byte order, no header.
void WriteObjectToMemory(Object& object, dynamic_array<uint8_t>& image, uint32_t flags);
void ReadObjectFromMemory(Object& object, const dynamic_array<uint8_t>& image, uint32_t flags);
// Copies the serialized state of source into destination (same class; for
// script behaviours also the same layout), then AfterLoad(4).
void CopySerializedObject(Object& source, Object& destination);
// Makes the tree describe the object's layout.
void GenerateTypeTreeForObject(Object& object, TypeTree& tree, uint32_t flags);
// Adds the object and everything it keeps alive through references marked
// 0x40.
void CollectReferencedInstanceIDs(Object& object, std::set<int>& instanceIDs);

// Collects the objects reached through references whose meta flags carry
// 0x40, walking each new object's references once.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<int>& instanceIDs) : m_InstanceIDs(instanceIDs) {}
    int GenerateInstanceID(int instanceID, uint32_t metaFlags) override;

private:
    std::set<int>& m_InstanceIDs;
};
