#pragma once
#include "core/memory/DynamicArray.h"
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

class Object;
class Transform;
class TypeTree;
class MonoScript;

// The skinned mesh renderer has no class registration; curves still name it
// by its class ID.
constexpr int kSkinnedMeshRendererClassID = 137;

// Value kinds of a legacy binding, in bits 0-3 of its kind word.
enum LegacyBoundKind
{
    kLegacyUnbound = 0,
    kLegacyLocalPosition = 1,
    kLegacyLocalRotation = 2,
    kLegacyLocalScale = 3,
    kLegacyFloatField = 5,
    kLegacyBoolField = 6,
    kLegacyBlendShape = 7,
    kLegacyGameObjectActive = 8,
    kLegacyMaterialField = 9,
    kLegacySpriteField = 10,
    kLegacyMaterialFloat = 11,
    kLegacyMaterialVector = 12,
    kLegacyMaterialScaleOffset = 13,
};

// One animated property of an Animation component: the bound object (its
// instance ID kept to notice when it goes away), where the value lives (a
// transform channel or field; the material index for material kinds; the
// target itself for the game-object and blend-shape kinds), the kind word,
// and the mask of the active states that have a curve for it.
struct AnimationBinding
{
    int32_t targetInstanceID;
    void* location;
    uint32_t kind;
    uint32_t stateMask;
    Object* targetObject;

    int GetKind() const { return int(kind & 0xF); }
    // Kind 7: the blend-shape channel.
    int GetBlendShapeIndex() const { return int(kind >> 4); }
    // Kinds 11-13: the shader property and the component (0-3).
    int32_t GetPropertyNameID() const;
    int GetComponent() const { return int(kind >> 28); }
    int GetMaterialIndex() const { return int(intptr_t(location)); }
};

// The kind word of a material kind. The shader property identifier keeps
// its two tag bits and the low 22 bits of its index in the 24 bits the word
// has for it.
uint32_t MakeMaterialKindWord(int kind, int32_t propertyNameID, int component);

// What a curve drives: the transform at path (relative to the component's
// game object), the class of the component, the attribute and, for script
// fields, the script. The hash depends on path and attribute only.
struct CurveKey
{
    const std::string* path = nullptr;
    int classID = -1;
    const std::string* attribute = nullptr;
    Object* script = nullptr;
    uint32_t hash = 0;

    void ComputeHash();
    bool operator==(const CurveKey& other) const;
};

// Numbers the distinct keys densely in order of first appearance.
class CurveKeySet
{
public:
    explicit CurveKeySet(size_t reserve = 1024) { m_Map.reserve(reserve); }
    // The index of the key, added with the next index when new.
    int FindOrAdd(const CurveKey& key);
    // -1 when the key is not in the set.
    int Find(const CurveKey& key) const;
    int GetCount() const { return int(m_Map.size()); }

    template<class Function>
    void ForEach(Function&& function) const
    {
        for (const auto& entry : m_Map)
            function(entry.first, entry.second);
    }

private:
    struct Hasher
    {
        size_t operator()(const CurveKey& key) const { return key.hash; }
    };
    std::unordered_map<CurveKey, int, Hasher> m_Map;
};

// Type trees by class ID, generated on first use for the generic binding of
// engine classes; freed at shut-down.
class LegacyTypeTreeCache
{
public:
    ~LegacyTypeTreeCache();
    // The tree slot of the class; a new class ID gets a null slot.
    TypeTree*& FindOrAdd(int classID) { return m_Trees[classID]; }
    // Null when the class has no slot.
    TypeTree** Find(int classID);

private:
    std::map<int, TypeTree*> m_Trees;
};
LegacyTypeTreeCache& GetLegacyTypeTreeCache();

// Clears the bound-transform mark of the transform and all below it.
void ClearBoundTransformFlags(Transform& transform);
// Appends the topmost marked transforms of each branch below (and
// including) the transform, depth first.
void CollectMarkedTransforms(Transform& transform, dynamic_array<Transform*>& output);

// Finds the value the attribute names on the target (an object of class
// classID); false when there is none of an animatable kind.
bool BindAnimatedProperty(LegacyTypeTreeCache& cache, int classID, Object& target, const std::string& attribute,
                          void*& location, uint32_t& kind);

// Writes a sampled float into a float-valued binding; false when nothing was
// written (transform and object-reference kinds, a missing material).
bool WriteBoundFloat(const AnimationBinding& binding, float value);
