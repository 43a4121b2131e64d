#include "render/shaders/Material.h"
#include "core/memory/MemoryManager.h"
#include "core/log/LogOutput.h"
#include "render/shaders/ShaderTags.h"
#include "scene/ManagerContext.h"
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

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    Material* material = CreateObject(4, kMemShader);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    return material;
}

Material* Material::CreateWithStandardShader()
{
    // The shader lookup by name belongs to the script mapper's shader table,
    // which comes with shader assets: until then no "Standard" shader is
    // found and the material draws with the default shader.
    if (s_StandardMaterial == nullptr)
        s_StandardMaterial = CreateMaterial(nullptr, kHideFlagsEngineObject);
    return s_StandardMaterial;
}

Material* Material::GetInstantiatedMaterial(Material* material, const Object* renderer, int flags)
{
    if (material == nullptr)
        material = CreateWithStandardShader();
    if (material == nullptr)
        return nullptr;
    const int rendererID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    if (material->m_InstantiatedForRenderer == rendererID)
        return material;
    if ((flags & 1) == 0 && !IsInPlayMode())
        LogOutput("Instantiating material due to calling renderer.material during edit mode. This will leak materials "
                  "into the scene. You most likely want to use renderer.sharedMaterial instead.",
                  0, "", __LINE__, LogModeError, rendererID, 0);
    Material* copy = CreateObject(4, material->GetMemoryLabel());
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_InstantiatedForRenderer = rendererID;
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    copy->m_SavedProperties.m_TexEnvs = material->m_SavedProperties.m_TexEnvs;
    copy->m_SavedProperties.m_Floats = material->m_SavedProperties.m_Floats;
    copy->m_SavedProperties.m_Colors = material->m_SavedProperties.m_Colors;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_StateKey = material->m_StateKey;
    copy->m_HashesDirty = material->m_HashesDirty;
    return copy;
}

namespace
{
// The saved value of the property in one of the saved maps, null when the
// map holds none.
template<class Map>
auto FindSaved(Map& map, FastPropertyName name) -> decltype(&map.begin()->second)
{
    auto found = map.find(name);
    return found != map.end() ? &found->second : nullptr;
}
} // namespace

void Material::SetFloat(FastPropertyName name, float value)
{
    if (float* saved = FindSaved(m_SavedProperties.m_Floats, name))
        *saved = value;
    m_PropertiesChanged = true;
}

float Material::GetFloat(FastPropertyName name) const
{
    const float* saved = FindSaved(m_SavedProperties.m_Floats, name);
    return saved != nullptr ? *saved : 0.0f;
}

void Material::SetColor(FastPropertyName name, const QuarnSavedColor& color)
{
    if (QuarnSavedColor* saved = FindSaved(m_SavedProperties.m_Colors, name))
        *saved = color;
    m_PropertiesChanged = true;
}

QuarnSavedColor Material::GetColor(FastPropertyName name) const
{
    const QuarnSavedColor* saved = FindSaved(m_SavedProperties.m_Colors, name);
    return saved != nullptr ? *saved : QuarnSavedColor();
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    QuarnSavedColor* saved = FindSaved(m_SavedProperties.m_Colors, name);
    if (saved != nullptr && component >= 0 && component < 4)
    {
        float* channels[4] = {&saved->r, &saved->g, &saved->b, &saved->a};
        *channels[component] = value;
    }
    m_PropertiesChanged = true;
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    if (QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name))
        saved->m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    m_PropertiesChanged = true;
}

Texture* Material::GetTexture(FastPropertyName name) const
{
    const QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name);
    return saved != nullptr ? saved->m_Texture.DereferenceChecked() : nullptr;
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    if (QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name))
        saved->m_Offset = offset;
    m_PropertiesChanged = true;
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    if (QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name))
        saved->m_Scale = scale;
    m_PropertiesChanged = true;
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name);
    if (saved != nullptr && index >= 0 && index < 4)
    {
        float* values[4] = {&saved->m_Scale.x, &saved->m_Scale.y, &saved->m_Offset.x, &saved->m_Offset.y};
        *values[index] = value;
    }
    m_PropertiesChanged = true;
}

Vector2f Material::GetTextureOffset(FastPropertyName name) const
{
    const QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name);
    return saved != nullptr ? saved->m_Offset : Vector2f(0.0f, 0.0f);
}

bool Material::HasProperty(FastPropertyName) const
{
    // Only a property sheet declares properties, and none exists yet.
    return false;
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
