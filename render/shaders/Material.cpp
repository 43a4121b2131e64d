#include "render/shaders/Material.h"
#include "core/memory/MemoryManager.h"
#include "render/shaders/ShaderTags.h"
#include "scene/ClassRegistry.h"
#include <new>

namespace Quarn
{
namespace
{
MaterialListNode* s_BuiltMaterials = nullptr;
Material* s_DefaultMaterial = nullptr;
Material* s_StandardMaterial = nullptr;

const int kHideFlagsEngineObject = 61;
} // namespace

void MaterialListNode::RemoveFromList()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

void MaterialListNode::InsertBefore(MaterialListNode& position)
{
    RemoveFromList();
    prev = position.prev;
    next = &position;
    prev->next = this;
    position.prev = this;
}

Material::Material(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SavedProperties(label), m_Tags(std::less<int>(), TagMap::allocator_type(label))
{
    m_BuiltListNode.owner = this;
}

Material::~Material()
{
    m_BuiltListNode.RemoveFromList();
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Material)

void Material::InitializeClass()
{
    if (s_BuiltMaterials != nullptr)
        return;
    void* storage = AllocateWithLabel(sizeof(MaterialListNode), 16, kMemShader, 0, "", __LINE__);
    s_BuiltMaterials = new (storage) MaterialListNode();
    s_BuiltMaterials->prev = s_BuiltMaterials->next = s_BuiltMaterials;
}

void Material::CleanupClass()
{
    // The default and "Standard" materials are forgotten, not destroyed:
    // they are objects of the instance-ID map like any other.
    s_DefaultMaterial = nullptr;
    s_StandardMaterial = nullptr;
    if (s_BuiltMaterials == nullptr)
        return;
    // Unlink whatever is still listed so that no node points at the freed head.
    while (s_BuiltMaterials->next != nullptr && s_BuiltMaterials->next != s_BuiltMaterials)
        s_BuiltMaterials->next->RemoveFromList();
    s_BuiltMaterials->prev = s_BuiltMaterials->next = nullptr;
    FreeWithLabel(s_BuiltMaterials, kMemShader);
    s_BuiltMaterials = nullptr;
}

MaterialListNode* Material::GetBuiltMaterialList()
{
    return s_BuiltMaterials;
}

void Material::DropBuiltDataOfAllMaterials()
{
    if (s_BuiltMaterials == nullptr)
        return;
    // No per-shader data is built yet (the property sheet comes with the
    // shader system), so dropping it is leaving the list.
    while (s_BuiltMaterials->next != s_BuiltMaterials)
        s_BuiltMaterials->next->RemoveFromList();
}

void Material::LinkToBuiltMaterialList()
{
    if (s_BuiltMaterials != nullptr && !m_BuiltListNode.IsInList())
        m_BuiltListNode.InsertBefore(*s_BuiltMaterials);
}

Material* Material::CreateObject(int afterLoadMode, MemLabelIdentifier label)
{
    Object* object = ProduceObject(ClassID::Material, 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetToDefaults();
    object->AfterLoad(afterLoadMode);
    return static_cast<Material*>(object);
}

Material* Material::GetDefaultMaterial()
{
    if (s_DefaultMaterial == nullptr)
    {
        s_DefaultMaterial = CreateObject(4, kMemShader);
        if (s_DefaultMaterial != nullptr)
            s_DefaultMaterial->SetHideFlags(kHideFlagsEngineObject);
    }
    return s_DefaultMaterial;
}

Material* Material::GetStandardMaterial()
{
    return s_StandardMaterial;
}

void Material::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_CustomRenderQueue = -1;
    m_SavedProperties.Clear();
}

int Material::GetTag(int tagNameID) const
{
    TagMap::const_iterator found = m_Tags.find(tagNameID);
    return found != m_Tags.end() ? found->second : -1;
}

void Material::BuildStringTagMap(StringTagMap& out) const
{
    out.clear();
    for (const auto& tag : m_Tags)
        out[ShaderTagIDToName(tag.first)] = ShaderTagIDToName(tag.second);
}

void Material::SetTagsFromStringTagMap(const StringTagMap& tags)
{
    m_Tags.clear();
    for (const auto& tag : tags)
    {
        const int value = ShaderTagNameToID(tag.second.c_str());
        const int key = ShaderTagNameToID(tag.first.c_str());
        m_Tags[key] = value;
    }
}
} // namespace Quarn
