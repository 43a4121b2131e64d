/*
 * Resolves an animated property, given as a class ID, an object and an attribute string, to a
 * location and a packed kind word, and writes float values back through records holding that pair.
 * Binding does the string work once: BindAnimatedProperty handles transform, active-state,
 * blend-shape and material attributes itself and looks other fields up in a type tree.
 * WriteBoundFloat then only switches on the kind. Trees for classes other than scripts are shared
 * through one lazily created cache. Curve keys give equal curves one index, and the transform
 * marks let a caller gather the topmost bound transforms of a hierarchy.
 */
#include "animation/LegacyCurveBinding.h"
#include "animation/AnimationBindingCache.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/CommonString.h"
#include "core/utility/InitializeAndCleanup.h"
#include "render/mesh/BlendShapeData.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/Renderer.h"
#include "render/mesh/SkinnedMeshRenderer.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include <cstring>

namespace
{
LegacyTypeTreeCache* g_TypeTreeCache = nullptr;

void InitializeTypeTreeCache(void*)
{
    // The test makes repeated calls harmless: both the registration below and
    // GetLegacyTypeTreeCache come through here, and whichever runs first creates the cache.
    if (g_TypeTreeCache == nullptr)
        g_TypeTreeCache = QuarnNew<LegacyTypeTreeCache>(kMemAnimation);
}

void CleanupTypeTreeCache(void*)
{
    QuarnDelete(g_TypeTreeCache, kMemAnimation);
    // Resetting the pointer lets a later initialization create a fresh cache instead of returning
    // the deleted one.
    g_TypeTreeCache = nullptr;
}

InitializeAndCleanupRegistration s_TypeTreeCacheRegistration(&InitializeTypeTreeCache, &CleanupTypeTreeCache, 0);

// A name ID is squeezed into 24 bits: its top two bits are the tag, placed at bit 22, above a
// 22-bit index. MakeMaterialKindWord and GetPropertyNameID must agree on this layout.
const uint32_t kPropertyTagShift = 22;
const uint32_t kPropertyIndexMask = (1u << kPropertyTagShift) - 1;

bool StartsWith(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && text.compare(0, length, prefix) == 0;
}

// Curves deliver floats even for on/off values, so anything further than 0.001 from zero counts as
// true: -1 is true, 0.0005 is false.
bool IsBoolValue(float value) { return value > 0.001f || value < -0.001f; }

// A material attribute: "[n]." then the property part, or the property
// part alone (material 0). The property part is a float property "_Name",
// or "_Name.c" with c a colour or vector component, or "_Name.scale.x",
// "_Name.offset.y" and the like for a texture's scale and offset.
bool BindMaterialProperty(const std::string& attribute, void*& location, uint32_t& kind)
{
    // Without a "[n]" prefix the index stays 0. As an example, "[2]._Color.g" gives index 2, name
    // "_Color" and component 1.
    uint32_t materialIndex = 0;
    std::string property = attribute;
    if (StartsWith(attribute, "["))
    {
        // The index comes from clip data: decimal digits only, and one an
        // int holds, so the material-count test sees the real number.
        size_t i = 1;
        uint64_t index = 0;
        for (; i < attribute.size() && attribute[i] >= '0' && attribute[i] <= '9'; ++i)
        {
            index = index * 10 + uint64_t(attribute[i] - '0');
            // Testing after each digit keeps the 64-bit sum from overflowing, however long the
            // digit string is.
            if (index > 0x7FFFFFFFu)
                return false;
        }
        // No digit was read, as in "[]" or "[x]".
        if (i == 1)
            return false;
        const size_t dot = attribute.find('.');
        if (dot == std::string::npos)
            return false;
        materialIndex = uint32_t(index);
        property = attribute.substr(dot + 1);
    }
    const size_t dot = property.find('.');
    if (dot == std::string::npos)
    {
        kind = MakeMaterialKindWord(kLegacyMaterialFloat, FastPropertyName::GetOrRegisterIndex(property.c_str()), 0);
        // For material kinds the location is the material index itself stored as a pointer value,
        // so it must not be dereferenced.
        location = reinterpret_cast<void*>(uintptr_t(materialIndex));
        return true;
    }
    // A property that ends in its dot yields '\0' here and is refused by the default case.
    const char c = dot + 1 < property.size() ? property[dot + 1] : '\0';
    const char last = attribute.back();
    int valueKind = kLegacyMaterialVector;
    int component = 0;
    switch (c)
    {
    case 'r':
        // The letter r is accepted only as the whole suffix; a longer word starting with r is
        // refused.
        if (dot + 2 != property.size())
            return false;
        component = 0;
        break;
    case 'x': component = 0; break;
    case 'g':
    case 'y': component = 1; break;
    case 'b':
    case 'z': component = 2; break;
    case 'a':
    case 'w': component = 3; break;
    case 's':
        valueKind = kLegacyMaterialScaleOffset;
        // Scale and offset share one four-component value: scale x and y are components 0 and 1,
        // offset x and y are 2 and 3. The axis is the last character of the attribute, so
        // "_MainTex.offset.y" gives 3.
        component = last == 'x' ? 0 : 1;
        break;
    case 'o':
        valueKind = kLegacyMaterialScaleOffset;
        component = last == 'x' ? 2 : 3;
        break;
    default:
        return false;
    }
    const std::string name = property.substr(0, dot);
    kind = MakeMaterialKindWord(valueKind, FastPropertyName::GetOrRegisterIndex(name.c_str()), component);
    location = reinterpret_cast<void*>(uintptr_t(materialIndex));
    return true;
}

// Maps a field's serialized type to a kind. A UInt8 is taken as a bool only when the tested meta
// flag is set; otherwise it stays unbound, like any type not listed. Material and sprite
// references get kinds of their own, which WriteBoundFloat does not write.
int ClassifyTypeName(const TypeTreeCursor& node)
{
    const char* type = node.Type();
    if (CommonStringEquals(type, CommonString::kFloat))
        return kLegacyFloatField;
    if (CommonStringEquals(type, CommonString::kBool))
        return kLegacyBoolField;
    if (CommonStringEquals(type, CommonString::kUInt8) && (node.MetaFlags() & 0x100) != 0)
        return kLegacyBoolField;
    if (CommonStringEquals(type, CommonString::kPPtrMaterial))
        return kLegacyMaterialField;
    if (CommonStringEquals(type, CommonString::kPPtrSprite))
        return kLegacySpriteField;
    return kLegacyUnbound;
}

bool BindGenericField(const TypeTree& tree, Object& target, const std::string& attribute, void*& location, uint32_t& kind)
{
    const TypeTreeCursor node = TypeTreeCursor(tree).FindChild(attribute.c_str());
    if (!node.IsValid())
        return false;
    const int32_t offset = node.GetByteOffset();
    // This must come before the high-bit test below: -1 has that bit set too and would pass for a
    // managed field.
    if (offset == -1)
        return false;
    const int found = ClassifyTypeName(node);
    if (found == kLegacyUnbound)
        return false;
    const uint32_t raw = uint32_t(offset);
    // The top bit of the offset selects the base address and the other 31 bits are the distance.
    // For example, 0x80000018 means 0x18 bytes into the script instance, while 0x18 means 0x18
    // bytes into the native object.
    if ((raw & 0x80000000u) != 0)
    {
        // A field of the script instance's managed data.
        ScriptingObjectPtr instance =
            target.IsScriptBehaviourVirtual() ? static_cast<MonoBehaviour&>(target).GetInstance() : nullptr;
        if (instance == nullptr)
            return false;
        location = reinterpret_cast<char*>(instance) + (raw & 0x7FFFFFFFu);
    }
    else
        location = reinterpret_cast<char*>(&target) + raw;
    kind = uint32_t(found);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------
// Binding records

uint32_t MakeMaterialKindWord(int kind, int32_t propertyNameID, int component)
{
    // Layout of the word: kind in bits 0-3, packed name in bits 4-27, component in bits 28-31. ID
    // 0x40000005 has tag 1 and index 5, so it packs to 0x400005; with component 2 the word is
    // 0x24000050 plus the kind. Bits 22 to 29 of the ID are not kept.
    const uint32_t id = uint32_t(propertyNameID);
    const uint32_t packed = ((id >> 30) << kPropertyTagShift) | (id & kPropertyIndexMask);
    return uint32_t(kind) | (packed << 4) | (uint32_t(component) << 28);
}

int32_t AnimationBinding::GetPropertyNameID() const
{
    // Undoes the packing: the mask drops the component, then the tag returns to bits 30 and 31.
    const uint32_t packed = (kind >> 4) & 0xFFFFFFu;
    return int32_t(((packed >> kPropertyTagShift) << 30) | (packed & kPropertyIndexMask));
}

// ---------------------------------------------------------------------------
// Curve keys

void CurveKey::ComputeHash()
{
    // A null string and an empty one hash alike, matching operator==, which treats them as equal.
    const uint32_t p = path == nullptr || path->empty() ? 4u : CommonStringHash(path->c_str()) ^ 4u;
    const uint32_t a = attribute == nullptr || attribute->empty() ? 0u : CommonStringHash(attribute->c_str());
    hash = p ^ a;
    // Keeps 0 and 1 from ever being the hash of a computed key.
    if (hash < 2)
        hash = 2;
}

bool CurveKey::operator==(const CurveKey& other) const
{
    // The hash covers only path and attribute, so class and script are compared here. Both keys
    // need ComputeHash to have run, or equal keys can compare as different.
    if (hash != other.hash || classID != other.classID || script != other.script)
        return false;
    const std::string empty;
    const std::string& p = path != nullptr ? *path : empty;
    const std::string& q = other.path != nullptr ? *other.path : empty;
    const std::string& a = attribute != nullptr ? *attribute : empty;
    const std::string& b = other.attribute != nullptr ? *other.attribute : empty;
    return p == q && a == b;
}

int CurveKeySet::FindOrAdd(const CurveKey& key)
{
    // A new key gets the current size as its index, so indices run 0, 1, 2 in order of first
    // appearance; a key already present keeps its index.
    return m_Map.emplace(key, int(m_Map.size())).first->second;
}

int CurveKeySet::Find(const CurveKey& key) const
{
    const auto it = m_Map.find(key);
    return it != m_Map.end() ? it->second : -1;
}

// ---------------------------------------------------------------------------
// Type-tree cache

LegacyTypeTreeCache::~LegacyTypeTreeCache()
{
    for (auto& entry : m_Trees)
        QuarnDelete(entry.second, kMemAnimation);
}

TypeTree** LegacyTypeTreeCache::Find(int classID)
{
    auto it = m_Trees.find(classID);
    // Returns the address of the slot, not the tree, so null means the class has no entry.
    return it != m_Trees.end() ? &it->second : nullptr;
}

LegacyTypeTreeCache& GetLegacyTypeTreeCache()
{
    InitializeTypeTreeCache(nullptr);
    return *g_TypeTreeCache;
}

// ---------------------------------------------------------------------------
// Bound transforms

void ClearBoundTransformFlags(Transform& transform)
{
    // Clears the whole subtree, including below unmarked nodes, so no old mark can affect a later
    // collection.
    transform.SetBoundTransformMark(false);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        ClearBoundTransformFlags(transform.GetChild(i));
}

void CollectMarkedTransforms(Transform& transform, dynamic_array<Transform*>& output)
{
    if (transform.HasBoundTransformMark())
    {
        output.push_back(&transform);
        // The descent stops at a marked transform, so marked descendants are not listed: with A
        // marked and its child B marked, only A is output.
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectMarkedTransforms(transform.GetChild(i), output);
}

// ---------------------------------------------------------------------------
// Binding a property

bool BindAnimatedProperty(LegacyTypeTreeCache& cache, int classID, Object& target, const std::string& attribute,
                          void*& location, uint32_t& kind)
{
    // Reset first, so every false return leaves a null location and an unbound kind; the helpers
    // set both only on success.
    location = nullptr;
    kind = kLegacyUnbound;
    switch (classID)
    {
    case ClassID::Transform:
    {
        Transform& transform = static_cast<Transform&>(target);
        if (attribute == "m_LocalPosition")
        {
            // The three transform kinds point straight at the stored vectors. WriteBoundFloat has
            // no case for them and returns false.
            location = const_cast<Vector3f*>(&transform.GetLocalPosition());
            kind = kLegacyLocalPosition;
            return true;
        }
        if (attribute == "m_LocalRotation")
        {
            location = const_cast<Quaternionf*>(&transform.GetLocalRotation());
            kind = kLegacyLocalRotation;
            return true;
        }
        if (attribute == "m_LocalScale")
        {
            location = const_cast<Vector3f*>(&transform.GetLocalScale());
            kind = kLegacyLocalScale;
            return true;
        }
        // Other transform attributes go on to the type-tree lookup after the switch.
        break;
    }
    case ClassID::GameObject:
        if (attribute == "m_IsActive")
        {
            location = &target;
            kind = kLegacyGameObjectActive;
            return true;
        }
        break;
    case kSkinnedMeshRendererClassID:
        if (StartsWith(attribute, "blendShape."))
        {
            SkinnedMeshRenderer* renderer = dynamic_cast<SkinnedMeshRenderer*>(&target);
            Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
            // Skips the 11 characters of "blendShape." to get the channel name. A missing mesh or
            // unknown channel fails outright, without trying the type tree.
            const int channel = mesh != nullptr ? mesh->GetBlendShapeData().GetChannelIndex(attribute.c_str() + 11) : -1;
            if (channel < 0)
                return false;
            location = &target;
            // The channel sits above the low four bits that hold the kind: channel 3 adds 48.
            kind = uint32_t(kLegacyBlendShape) + 16u * uint32_t(channel);
            return true;
        }
        break;
    case ClassID::Material:
        return BindMaterialProperty(attribute, location, kind);
    default:
        break;
    }

    if (classID == ClassID::MonoBehaviour)
    {
        // Scripts share one class ID but can have different fields, so their tree is built for
        // each bind and not cached by class.
        TypeTree tree;
        GenerateTypeTreeForObject(target, tree, 0);
        return BindGenericField(tree, target, attribute, location, kind);
    }
    // The tree is kept for the object's own class: a key names a base class
    // (Renderer) whose derived classes lay their fields out differently.
    const int ownClass = target.GetClassID();
    // A reference to the cache slot, so the tree created below is stored for later binds of the
    // same class and freed by the cache's destructor.
    TypeTree*& tree = cache.FindOrAdd(ownClass);
    if (tree == nullptr)
    {
        tree = QuarnNew<TypeTree>(kMemAnimation);
        GenerateTypeTreeForObject(target, *tree, 0);
    }
    return BindGenericField(*tree, target, attribute, location, kind);
}

// ---------------------------------------------------------------------------
// Write-back

bool WriteBoundFloat(const AnimationBinding& binding, float value)
{
    switch (binding.GetKind())
    {
    case kLegacyFloatField:
        *static_cast<float*>(binding.location) = value;
        return true;
    case kLegacyBoolField:
        *static_cast<uint8_t*>(binding.location) = IsBoolValue(value) ? 1 : 0;
        return true;
    case kLegacyBlendShape:
        // Here and for the active state the write goes through targetObject, whose type must match
        // the kind because the casts are unchecked.
        static_cast<SkinnedMeshRenderer*>(binding.targetObject)->SetBlendShapeWeight(binding.GetBlendShapeIndex(), value);
        return true;
    case kLegacyGameObjectActive:
        static_cast<Quarn::GameObject*>(binding.targetObject)->SetActive(IsBoolValue(value));
        return true;
    case kLegacyMaterialFloat:
    case kLegacyMaterialVector:
    case kLegacyMaterialScaleOffset:
    {
        // For material kinds targetObject must be the renderer that owns the materials, not a
        // material.
        Renderer* renderer = static_cast<Renderer*>(binding.targetObject);
        const int index = binding.GetMaterialIndex();
        // Binding does not compare the index with the renderer's material count, so it is tested
        // at every write.
        if (index < 0 || index >= renderer->GetMaterialCount())
            return false;
        Quarn::Material* material = renderer->GetAndInstantiateMaterial(index, 1);
        if (material == nullptr)
            return false;
        const FastPropertyName name(binding.GetPropertyNameID());
        if (binding.GetKind() == kLegacyMaterialScaleOffset)
            material->SetTextureScaleOffsetComponent(name, binding.GetComponent(), value);
        else if (binding.GetKind() == kLegacyMaterialVector)
            material->SetColorComponent(name, binding.GetComponent(), value);
        else
            material->SetFloat(name, value);
        return true;
    }
    default:
        return false;
    }
}
