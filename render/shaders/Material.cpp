/*
 * Keeps a material's saved property values together with the property sheet built from them for
 * its shader, and applies shader passes with that sheet. BuildProperties makes the sheet from the
 * parsed shader, completes the saved values with the shader's defaults and writes the saved values
 * into the sheet. Setters update both sides and mark the hashes dirty when the shadow caster or
 * the render state depends on the property. The pass methods build a missing sheet and refresh
 * dirty hashes before they draw on them. Materials that build a sheet join a circular list,
 * through which their hashes can be marked dirty together.
 */
#include "render/shaders/Material.h"
#include "core/memory/MemoryManager.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/utility/Hashing.h"
#include "gfx/device/GfxDevice.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "render/textures/procedural/ProceduralMaterial.h"
#include "scene/ManagerContext.h"
#include "scene/ClassRegistry.h"
#include <new>

namespace Quarn
{
namespace
{
// Head of the circular list of materials with built sheets. It is null before InitializeClass and
// after CleanupClass, and linking does nothing then.
MaterialListNode* s_BuiltMaterials = nullptr;
Material* s_DefaultMaterial = nullptr;
Material* s_StandardMaterial = nullptr;

const int kHideFlagsEngineObject = 61;
} // namespace

// A null next pointer means the node is in no list, so a second call does nothing. Both pointers
// are cleared to keep that test valid.
void MaterialListNode::RemoveFromList()
{
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// Leaves its present list first, so a linked node can be moved. With the list head as position the
// node becomes the last one, because the list is circular.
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
    ReleaseProperties();
    // Does nothing when ReleaseBeforeDelete has already taken the node out.
    m_BuiltListNode.RemoveFromList();
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Material)

void Material::InitializeClass()
{
    if (s_BuiltMaterials != nullptr)
        return;
    void* storage = AllocateWithLabel(sizeof(MaterialListNode), 16, kMemShader, 0, "", __LINE__);
    s_BuiltMaterials = new (storage) MaterialListNode();
    // An empty list is a head that points at itself. That keeps it distinct from an unlinked node,
    // whose pointers are null, and spares the insertion a special case.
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
    // The head still points at itself here, so its links are cleared by hand before its memory
    // goes back.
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
    // A material's sheet is its own copy, but the render-state objects its
    // state key selects were prepared in the passes just dropped: the hashes
    // are computed again (and the objects prepared) before the next draw.
    while (s_BuiltMaterials->next != s_BuiltMaterials)
    {
        MaterialListNode* node = s_BuiltMaterials->next;
        if (node->owner != nullptr)
            node->owner->SetHashesDirty();
        node->RemoveFromList();
    }
}

void Material::LinkToBuiltMaterialList()
{
    // A material that is already listed keeps its place, so BuildProperties can call this on every
    // rebuild.
    if (s_BuiltMaterials != nullptr && !m_BuiltListNode.IsInList())
        m_BuiltListNode.InsertBefore(*s_BuiltMaterials);
}

// Produces a ready material: ResetToDefaults clears the saved values and AfterLoad then builds the
// sheet again. Answers null when the object cannot be produced.
Material* Material::CreateObject(int afterLoadMode, MemLabelIdentifier label)
{
    Object* object = ProduceObject(ClassID::Material, 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    object->ResetToDefaults();
    object->AfterLoad(afterLoadMode);
    return static_cast<Material*>(object);
}

// Made on the first call and shared afterwards. A failed creation leaves the pointer null, so the
// next call tries again.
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

// Only reports the material; it stays null until CreateWithStandardShader has made it.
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
    // The reference is assigned directly, which leaves the sheet from CreateObject in place;
    // BuildProperties must follow to replace it with one for this shader. A null shader stores 0,
    // and GetShader then falls back to the default shader.
    material->m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    material->BuildProperties();
    return material;
}

Material* Material::CreateWithStandardShader()
{
    if (s_StandardMaterial == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
        // Without a script mapper, or when it does not find the shader, the shared material is
        // made with the default shader instead and kept that way.
        if (shader == nullptr)
            shader = Shader::GetDefault();
        s_StandardMaterial = CreateMaterial(shader, kHideFlagsEngineObject);
    }
    return s_StandardMaterial;
}

// Gives a renderer its own copy of a material. The sheet is copied, not built anew, so values that
// were set only in the sheet survive, and the hashes come along with it.
Material* Material::GetInstantiatedMaterial(Material* material, const Object* renderer, int flags)
{
    if (material == nullptr)
        material = CreateWithStandardShader();
    if (material == nullptr)
        return nullptr;
    const int rendererID = renderer != nullptr ? renderer->GetInstanceID() : 0;
    // The material is already this renderer's own copy. Returning it keeps repeated calls from
    // making a copy of a copy.
    if (material->m_InstantiatedForRenderer == rendererID)
        return material;
    // Bit 0 of the flags silences the message; it does not stop the copy.
    if ((flags & 1) == 0 && !IsInPlayMode())
        LogOutput("Instantiating material due to calling renderer.material during edit mode. This will leak materials "
                  "into the scene. You most likely want to use renderer.sharedMaterial instead.",
                  0, "", __LINE__, LogModeError, rendererID, 0);
    if (material->m_Properties == nullptr)
        material->BuildProperties();
    // A procedural material makes its own copy, which shares its outputs.
    Material* copy = material->GetClassID() == ProceduralMaterial::kClassID
                         ? static_cast<ProceduralMaterial*>(material)->Clone()
                         : CreateObject(4, material->GetMemoryLabel());
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_InstantiatedForRenderer = rendererID;
    // The new object may already have a sheet of its own from its creation. It is released before
    // the pointer is overwritten, or it would leak.
    copy->ReleaseProperties();
    if (material->m_Properties != nullptr)
    {
        copy->m_Properties = QuarnNew<Lumaform::PropertySheet>(kMemShader, *material->m_Properties);
        // The copied sheet has to name the copy as its owner, not the material it was copied from.
        copy->m_Properties->SetOwner(copy);
        copy->LinkToBuiltMaterialList();
    }
    copy->m_CustomRenderQueue = material->m_CustomRenderQueue;
    // The copy gets its own maps, so later changes to scale, offset, floats or colours do not
    // reach the source. Textures are held by reference and stay shared.
    copy->m_SavedProperties.m_TexEnvs = material->m_SavedProperties.m_TexEnvs;
    copy->m_SavedProperties.m_Floats = material->m_SavedProperties.m_Floats;
    copy->m_SavedProperties.m_Colors = material->m_SavedProperties.m_Colors;
    copy->m_ShaderKeywords = material->m_ShaderKeywords;
    copy->m_ShaderKeywordSet = material->m_ShaderKeywordSet;
    copy->m_ShadowCasterHash = material->m_ShadowCasterHash;
    copy->m_StateKey = material->m_StateKey;
    // The dirty flag travels with the hashes: if those of the source were stale, the copy computes
    // its own before its next pass.
    copy->m_HashesDirty = material->m_HashesDirty;
    return copy;
}

// Only drops the sheet when the reference really changes; the next user that needs a sheet builds
// one. Assigning the same shader keeps the sheet and its values.
void Material::SetShaderPPtr(PPtr<Shader> shader)
{
    if (shader.GetInstanceID() != m_Shader.GetInstanceID())
        ReleaseProperties();
    m_Shader = shader;
}

void Material::SetShader(Shader* shader)
{
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>(0);
        return;
    }
    m_Shader = PPtr<Shader>(shader->GetInstanceID());
    BuildProperties();
    Lumaform::RuntimeShader* parsed = shader->GetParsedForm();
    // The new shader's queue replaces a custom queue set earlier. It is -1 when the shader has no
    // parsed form.
    m_CustomRenderQueue = parsed != nullptr ? parsed->GetShaderQueue() : -1;
}

// A reference that does not resolve falls back to the default shader, so callers get null only
// when there is no default either. Code that must know the material's own shader calls
// DereferenceShader itself.
Shader* Material::GetShader() const
{
    Shader* shader = DereferenceShader(m_Shader.GetInstanceID());
    return shader != nullptr ? shader : Shader::GetDefault();
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid custom queue; only negative values mean that the shader decides.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    Lumaform::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
    return parsed != nullptr ? parsed->GetShaderQueue() : -1;
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    Lumaform::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
    // The sub-shader count is checked first because the line below needs an active sub-shader.
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return 0;
    return parsed->GetActiveSubShader().GetValidPassCount();
}

// --- The property sheet ---

bool QuarnPropertySheet::AddDefaults(const Lumaform::PropertySheet& defaults)
{
    bool added = false;
    // insert leaves an existing saved value alone, so defaults only fill gaps. The |= operator
    // runs the insert for every item, where a short-circuiting || would stop after the first one
    // added.
    for (const auto& item : defaults.GetFloats())
        added |= m_Floats.insert(std::make_pair(item.first, item.second)).second;
    const Lumaform::PropertySheet::TexEnvMap& envs = defaults.GetTexEnvs();
    for (const auto& item : defaults.GetVectors())
    {
        // The derived vectors of a texture environment are not saved values.
        const Vector4f* vector = &item.second;
        bool derived = false;
        // Compared by address, not by value: the environment entries point at their vectors inside
        // the same sheet. A declared vector with equal numbers is therefore still saved.
        for (const auto& env : envs)
            if (vector == env.second.scaleOffset || vector == env.second.texelSize || vector == env.second.hdr)
            {
                derived = true;
                break;
            }
        if (derived || m_Colors.count(item.first) != 0)
            continue;
        const Vector4f& v = item.second;
        m_Colors.insert(std::make_pair(item.first, QuarnSavedColor{v.x, v.y, v.z, v.w}));
        added = true;
    }
    for (const auto& item : envs)
    {
        if (m_TexEnvs.count(item.first) != 0)
            continue;
        // Only scale and offset come from the shader's default. The texture reference stays as
        // constructed, so the default texture itself is not recorded as a saved value.
        QuarnTexEnv env;
        if (const Lumaform::TexEnv* defaultEnv = item.second.texEnv)
        {
            env.m_Scale = Vector2f(defaultEnv->scale[0], defaultEnv->scale[1]);
            env.m_Offset = Vector2f(defaultEnv->offset[0], defaultEnv->offset[1]);
        }
        m_TexEnvs.insert(std::make_pair(item.first, env));
        added = true;
    }
    // True when at least one value was missing and has been added.
    return added;
}

namespace
{
// A value is converted only if the active colour space is 1 and the sheet marks the property as
// gamma. Writing and reading both use this test, so the two conversions cancel out.
bool ConvertsInSheet(const Lumaform::PropertySheet& sheet, FastPropertyName name)
{
    return GetActiveColorSpace() == 1 && sheet.IsGammaProperty(name);
}
} // namespace

// Writes the saved values over those the sheet was made with. Saved values the shader does not
// declare remain in the maps and take effect again with a shader that declares them.
void QuarnPropertySheet::ApplyTo(Lumaform::PropertySheet& sheet) const
{
    // Only declared properties are touched; setting a declared value changes
    // the entry in place, so walking the sheet's maps stays valid.
    for (const auto& item : sheet.GetFloats())
    {
        FloatMap::const_iterator saved = m_Floats.find(item.first);
        if (saved == m_Floats.end())
            continue;
        sheet.SetFloat(item.first, ConvertsInSheet(sheet, item.first) ? GammaToLinearSpace(saved->second) : saved->second);
    }
    for (const auto& item : sheet.GetVectors())
    {
        ColorMap::const_iterator saved = m_Colors.find(item.first);
        if (saved == m_Colors.end())
            continue;
        QuarnSavedColor c = saved->second;
        if (ConvertsInSheet(sheet, item.first))
        {
            c.r = GammaToLinearSpace(c.r);
            c.g = GammaToLinearSpace(c.g);
            c.b = GammaToLinearSpace(c.b);
        }
        // Alpha goes through unconverted; only red, green and blue are colour-space dependent.
        sheet.SetVector(item.first, Vector4f(c.r, c.g, c.b, c.a));
    }
    for (const auto& item : sheet.GetTexEnvs())
    {
        TexEnvMap::const_iterator saved = m_TexEnvs.find(item.first);
        if (saved == m_TexEnvs.end())
            continue;
        const QuarnTexEnv& env = saved->second;
        sheet.SetTextureWithScaleAndOffset(item.first, env.m_Texture.DereferenceChecked(), env.m_Scale.x, env.m_Scale.y,
                                           env.m_Offset.x, env.m_Offset.y);
    }
}

// Calling it without a sheet does nothing. The owner is cleared before the release, so a sheet
// still held elsewhere would not point back at this material.
void Material::ReleaseProperties()
{
    if (m_Properties == nullptr)
        return;
    m_Properties->SetOwner(nullptr);
    m_Properties->Release(kMemShader);
    m_Properties = nullptr;
}

// Replaces the sheet with a new one for the current shader. Without a parsed shader the material
// is left with no sheet, which callers must expect.
void Material::BuildProperties()
{
    ReleaseProperties();
    Shader* shader = GetShader();
    Lumaform::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (parsed == nullptr)
        return;
    m_Properties = parsed->MakeProperties();
    m_Properties->SetOwner(this);
    // Defaults are merged before the saved values are applied. A value saved earlier wins, and a
    // property seen for the first time gets an entry that the setters can then update.
    if (const Lumaform::PropertySheet* defaults = parsed->GetDefaultProperties())
        m_SavedProperties.AddDefaults(*defaults);
    m_SavedProperties.ApplyTo(*m_Properties);
    LinkToBuiltMaterialList();
    // Must come last, because the hashes are computed from the finished sheet.
    UpdateHashes();
}

Lumaform::PropertySheet* Material::GetProperties()
{
    if (m_Properties == nullptr)
        BuildProperties();
    return m_Properties;
}

// Completes the saved values without building a sheet. An existing sheet means BuildProperties has
// already done the merge.
void Material::EnsureSavedDefaults()
{
    if (m_Properties != nullptr)
        return;
    Shader* shader = GetShader();
    Lumaform::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedForm() : nullptr;
    if (parsed != nullptr && parsed->GetDefaultProperties() != nullptr)
        m_SavedProperties.AddDefaults(*parsed->GetDefaultProperties());
}

// Recomputes the shadow caster hash and the state key, then prepares the render-state objects for
// that key.
void Material::UpdateHashes()
{
    // Cleared before the checks, so each early return leaves zero hashes that count as current
    // rather than values from a former shader or sheet.
    m_ShadowCasterHash = 0;
    m_StateKey = 0;
    m_HashesDirty = false;
    // Resolves the reference without the fallback to the default shader: a material whose own
    // shader is absent keeps zero hashes.
    Shader* shader = DereferenceShader(m_Shader.GetInstanceID());
    if (shader == nullptr || m_Properties == nullptr)
        return;
    Lumaform::RuntimeShader* parsed = shader->GetParsedForm();
    if (parsed == nullptr)
        return;
    GlobalShaderProperties& global = GetGlobalShaderProperties();
    if (Lumaform::Pass* shadowCaster = shader->GetShadowCasterPass())
        m_ShadowCasterHash = uint32_t(Lumaform::ComputePassHash(*shadowCaster, m_ShaderKeywordSet, m_Properties, global.sheet, shader));
    m_StateKey = uint32_t(Lumaform::ComputeReferencedPropertiesHash(parsed->GetReferencedProperties(), m_Properties, global.sheet));
    // The pass methods hand the same key to ApplyPass, so the objects have to be prepared whenever
    // the key is recomputed. The cast keeps the bits: 0xFFFFFFFF is passed as -1.
    parsed->PrepareStateObjects(int32_t(m_StateKey), m_Properties, global.sheet);
}

// Only sets a flag; the work waits for the next pass, so ten changes in a row cost one update.
// Without a sheet there is nothing to mark, as BuildProperties computes the hashes itself.
void Material::InvalidateHashesForProperty(FastPropertyName name)
{
    Shader* shader = DereferenceShader(m_Shader.GetInstanceID());
    if (shader == nullptr || m_Properties == nullptr)
        return;
    if (Lumaform::Pass* shadowCaster = shader->GetShadowCasterPass())
        if (shadowCaster->GetProgramContext().names.count(name.index) != 0)
        {
            // One flag covers both hashes, so the state properties need no search after this.
            m_HashesDirty = true;
            return;
        }
    if (Lumaform::RuntimeShader* parsed = shader->GetParsedForm())
    {
        const LabelledVector<FastPropertyName>& stateProperties = parsed->GetReferencedProperties();
        if (std::find(stateProperties.begin(), stateProperties.end(), name) != stateProperties.end())
            m_HashesDirty = true;
    }
}

// Answers false without a sheet, since the sheet knows which properties are gamma. Setters
// therefore ask after GetProperties has had the chance to build it.
bool Material::ConvertsColorSpace(FastPropertyName name) const
{
    return m_Properties != nullptr && ConvertsInSheet(*m_Properties, name);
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

float ToLinear(bool convert, float value)
{
    return convert ? GammaToLinearSpace(value) : value;
}

float ToGamma(bool convert, float value)
{
    return convert ? LinearToGammaSpace(value) : value;
}
} // namespace

// The saved map keeps the value as given and the sheet gets the converted one. A name without a
// saved entry is written to the sheet only.
void Material::SetFloat(FastPropertyName name, float value)
{
    // Written before GetProperties, which may build the sheet from the saved values.
    if (float* saved = FindSaved(m_SavedProperties.m_Floats, name))
        *saved = value;
    m_PropertiesChanged = true;
    if (Lumaform::PropertySheet* sheet = GetProperties())
        sheet->SetFloat(name, ToLinear(ConvertsColorSpace(name), value));
    InvalidateHashesForProperty(name);
}

// Reads the sheet and reverses the conversion made on writing, so the caller sees the value as it
// was set, apart from rounding. Without a sheet the saved value is returned as it is, having never
// been converted.
float Material::GetFloat(FastPropertyName name) const
{
    const Lumaform::PropertySheet* sheet = GetPropertiesForReading();
    if (sheet == nullptr)
    {
        const float* saved = FindSaved(m_SavedProperties.m_Floats, name);
        return saved != nullptr ? *saved : 0.0f;
    }
    Lumaform::PropertySheet::FloatMap::const_iterator found = sheet->GetFloats().find(name);
    return found != sheet->GetFloats().end() ? ToGamma(ConvertsColorSpace(name), found->second) : 0.0f;
}

void Material::SetColor(FastPropertyName name, const QuarnSavedColor& color)
{
    if (QuarnSavedColor* saved = FindSaved(m_SavedProperties.m_Colors, name))
        *saved = color;
    m_PropertiesChanged = true;
    if (Lumaform::PropertySheet* sheet = GetProperties())
    {
        const bool convert = ConvertsColorSpace(name);
        sheet->SetVector(name, Vector4f(ToLinear(convert, color.r), ToLinear(convert, color.g), ToLinear(convert, color.b), color.a));
    }
    InvalidateHashesForProperty(name);
}

QuarnSavedColor Material::GetColor(FastPropertyName name) const
{
    const Lumaform::PropertySheet* sheet = GetPropertiesForReading();
    if (sheet == nullptr)
    {
        const QuarnSavedColor* saved = FindSaved(m_SavedProperties.m_Colors, name);
        return saved != nullptr ? *saved : QuarnSavedColor();
    }
    Lumaform::PropertySheet::VectorMap::const_iterator found = sheet->GetVectors().find(name);
    if (found == sheet->GetVectors().end())
        return QuarnSavedColor();
    // The reverse of SetColor: three components are converted back and alpha is taken directly.
    const bool convert = ConvertsColorSpace(name);
    const Vector4f& v = found->second;
    return QuarnSavedColor{ToGamma(convert, v.x), ToGamma(convert, v.y), ToGamma(convert, v.z), v.w};
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    // An index outside 0 to 3 is ignored before anything is touched, so the change flag stays as
    // it was.
    if (component < 0 || component > 3)
        return;
    if (QuarnSavedColor* saved = FindSaved(m_SavedProperties.m_Colors, name))
    {
        float* channels[4] = {&saved->r, &saved->g, &saved->b, &saved->a};
        *channels[component] = value;
    }
    m_PropertiesChanged = true;
    if (Lumaform::PropertySheet* sheet = GetProperties())
        sheet->SetVectorComponent(name, component, ToLinear(component < 3 && ConvertsColorSpace(name), value));
    InvalidateHashesForProperty(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    if (QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name))
        saved->m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    m_PropertiesChanged = true;
    // Unlike the other setters, this one reaches the sheet only if the material's own shader
    // resolves and has a parsed form; the default shader does not count. The saved reference is
    // updated either way.
    Shader* own = DereferenceShader(m_Shader.GetInstanceID());
    if (own != nullptr && own->GetParsedForm() != nullptr)
        if (Lumaform::PropertySheet* sheet = GetProperties())
            sheet->SetTexture(name, texture);
    InvalidateHashesForProperty(name);
}

// The answer comes from the saved reference, not from the sheet, so a texture set under a name
// without a saved entry is not found here.
Texture* Material::GetTexture(FastPropertyName name) const
{
    GetPropertiesForReading();
    const QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name);
    return saved != nullptr ? saved->m_Texture.DereferenceChecked() : nullptr;
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    if (QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name))
        saved->m_Offset = offset;
    m_PropertiesChanged = true;
    if (Lumaform::PropertySheet* sheet = GetProperties())
        sheet->SetTextureOffset(name, offset.x, offset.y);
    InvalidateHashesForProperty(name);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    if (QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name))
        saved->m_Scale = scale;
    m_PropertiesChanged = true;
    if (Lumaform::PropertySheet* sheet = GetProperties())
        sheet->SetTextureScale(name, scale.x, scale.y);
    InvalidateHashesForProperty(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    if (QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name))
    {
        // Index 0 and 1 are the scale's x and y, 2 and 3 the offset's. Index 2 with value 0.5 thus
        // sets the horizontal offset to 0.5 and leaves the rest.
        float* values[4] = {&saved->m_Scale.x, &saved->m_Scale.y, &saved->m_Offset.x, &saved->m_Offset.y};
        *values[index] = value;
    }
    m_PropertiesChanged = true;
    if (Lumaform::PropertySheet* sheet = GetProperties())
        sheet->SetTextureScaleOffsetComponent(name, index, value);
    InvalidateHashesForProperty(name);
}

Vector2f Material::GetTextureOffset(FastPropertyName name) const
{
    // The sheet has precedence; the saved offset answers when the sheet or its environment is
    // absent, and zero when nothing is saved.
    if (const Lumaform::PropertySheet* sheet = GetPropertiesForReading())
        if (const Lumaform::PropertySheet::TexEnvEntry* entry = sheet->FindTexEnvEntry(name))
            if (entry->texEnv != nullptr)
                return Vector2f(entry->texEnv->offset[0], entry->texEnv->offset[1]);
    const QuarnTexEnv* saved = FindSaved(m_SavedProperties.m_TexEnvs, name);
    return saved != nullptr ? saved->m_Offset : Vector2f(0.0f, 0.0f);
}

// Asks the sheet alone: a value saved for another shader does not make the property present.
bool Material::HasProperty(FastPropertyName name) const
{
    const Lumaform::PropertySheet* sheet = GetPropertiesForReading();
    return sheet != nullptr && sheet->HasProperty(name);
}

void Material::SetShaderKeywords(const std::string& keywords)
{
    m_ShaderKeywords = keywords;
    // The string and the parsed set must change together, as passes use only the set while loading
    // rebuilds the set from the string.
    ParseShaderKeywordString(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
}

void Material::ResetWithShader(Shader* shader)
{
    m_CustomRenderQueue = -1;
    m_PropertiesChanged = true;
    ReleaseProperties();
    // With the saved values gone, BuildProperties takes all of them from the new shader's
    // defaults. The keyword string is kept and parsed again below.
    m_SavedProperties.Clear();
    m_Shader = PPtr<Shader>(shader != nullptr ? shader->GetInstanceID() : 0);
    // With neither a given nor a default shader there is nothing to build from, and the material
    // stays without a sheet.
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    ParseShaderKeywordString(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
    BuildProperties();
}

void Material::ResetToDefaults()
{
    Super::ResetToDefaults();
    ResetWithShader(DereferenceShader(m_Shader.GetInstanceID()));
}

// Loading can replace the saved values, the shader reference and the keyword string, so everything
// derived from them is made again.
void Material::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    ParseShaderKeywordString(m_ShaderKeywords.c_str(), m_ShaderKeywordSet);
    m_PropertiesChanged = true;
    ReleaseProperties();
    BuildProperties();
}

void Material::ReleaseBeforeDelete()
{
    // Lets go of the textures now, while the sheet itself stays until the destructor releases it.
    if (m_Properties != nullptr)
        m_Properties->ReleaseTextureReferences();
    // The built list is the main thread's (it links the materials it
    // builds): the material leaves it here, not in the destructor, which may
    // run on the batch-delete thread.
    m_BuiltListNode.RemoveFromList();
    Super::ReleaseBeforeDelete();
}

int64_t Material::GetRuntimeMemorySize() const
{
    int64_t size = Super::GetRuntimeMemorySize();
    if (m_Properties != nullptr)
        size += int64_t(m_Properties->GetMemoryUsage());
    return size;
}

// Checksum of the shader, the keywords and the saved values; the render queue and the tags do not
// count. Instance IDs and name indices go into it, and user names are numbered in order of
// registration, so results are comparable only within one run.
uint32_t Material::ComputeCRC() const
{
    uint32_t crc = CRCBegin();
    const int32_t shader = m_Shader.GetInstanceID();
    crc = CRCFeed(crc, &shader, sizeof(shader));
    crc = CRCFeed(crc, m_ShaderKeywordSet.words, sizeof(m_ShaderKeywordSet.words));
    for (const auto& item : m_SavedProperties.m_TexEnvs)
    {
        const int32_t texture = item.second.m_Texture.GetInstanceID();
        crc = CRCFeed(crc, &item.first.index, sizeof(int32_t));
        // Reads x and y as two adjacent floats, and the colours below as four. The saved types
        // must keep that layout without padding.
        crc = CRCFeed(crc, &item.second.m_Scale, 2 * sizeof(float));
        crc = CRCFeed(crc, &item.second.m_Offset, 2 * sizeof(float));
        crc = CRCFeed(crc, &texture, sizeof(texture));
    }
    for (const auto& item : m_SavedProperties.m_Floats)
    {
        crc = CRCFeed(crc, &item.first.index, sizeof(int32_t));
        crc = CRCFeed(crc, &item.second, sizeof(float));
    }
    for (const auto& item : m_SavedProperties.m_Colors)
    {
        crc = CRCFeed(crc, &item.first.index, sizeof(int32_t));
        crc = CRCFeed(crc, &item.second, 4 * sizeof(float));
    }
    return CRCDone(crc);
}

// --- Pass set-up ---

namespace
{
// The material's keywords ORed into the context's enabled keywords (the
// words in use only) for the life of the scope; the saved words come back
// on every return.
class KeywordScope
{
public:
    KeywordScope(GlobalShaderProperties& context, const ShaderKeywordSet& keywords)
        : m_Context(context), m_Saved(context.keywords)
    {
        // Bounded by both the words in use and the size of the array. Per word, enabled bits 0101
        // and material bits 0010 give 0111.
        const int words = std::min<int>(context.keywordWordCount, ShaderKeywordSet::kWordCount);
        for (int i = 0; i < words; ++i)
            context.keywords.words[i] = m_Saved.words[i] | keywords.words[i];
    }
    ~KeywordScope() { m_Context.keywords = m_Saved; }
    KeywordScope(const KeywordScope&) = delete;
    KeywordScope& operator=(const KeywordScope&) = delete;

private:
    GlobalShaderProperties& m_Context;
    ShaderKeywordSet m_Saved;
};
} // namespace

// Applies one pass of the material's shader. The keyword scope lasts until the return value has
// been computed, so ApplyPass sees the merged keywords and the caller gets its own back.
const ChannelAssigns* Material::SetPass(int passIndex, GlobalShaderProperties& context, int subShaderIndex)
{
    KeywordScope scope(context, m_ShaderKeywordSet);
    Shader* shader = GetShader();
    if (m_Properties == nullptr)
        BuildProperties();
    // Comes after the build, which clears the flag itself, so the hashes are not computed twice.
    if (m_HashesDirty)
        UpdateHashes();
    m_PropertiesChanged = false;
    GetGfxDevice().IncrementSetPassCount();
    if (shader == nullptr)
        return nullptr;
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKey), m_Properties, context);
}

const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, GlobalShaderProperties& context,
                                                  int subShaderIndex)
{
    // Compared with the resolved shader, so passing the default shader for a material whose own is
    // absent also takes the plain path.
    if (shader == GetShader())
        return SetPass(passIndex, context, subShaderIndex);
    KeywordScope scope(context, m_ShaderKeywordSet);
    if (m_HashesDirty)
        UpdateHashes();
    if (m_Properties == nullptr)
        BuildProperties();
    if (shader == nullptr)
        return nullptr;
    // The sheet and the state key are still those of the material's own shader; only the pass
    // comes from the given one.
    return shader->ApplyPass(subShaderIndex, passIndex, int32_t(m_StateKey), m_Properties, context);
}

const ChannelAssigns* Material::SetShadowCasterPass(int subShaderIndex, GlobalShaderProperties& context)
{
    KeywordScope scope(context, m_ShaderKeywordSet);
    Shader* shader = GetShader();
    int passIndex = 0;
    Lumaform::Pass* pass = shader != nullptr ? shader->GetShadowCasterPassToUse(subShaderIndex, passIndex) : nullptr;
    if (m_Properties == nullptr)
        BuildProperties();
    if (m_HashesDirty)
        UpdateHashes();
    // Counted even when no shadow caster pass is found and null is returned.
    GetGfxDevice().IncrementSetPassCount();
    if (pass == nullptr)
        return nullptr;
    return pass->ApplyPass(int32_t(m_StateKey), m_Properties, context, shader);
}

const ChannelAssigns* Material::SetShadowCasterPassWithShader(Shader* shader, GlobalShaderProperties& context,
                                                              int subShaderIndex)
{
    // The plain variant does its own counting, so this check comes before the increment below.
    if (shader == GetShader())
        return SetShadowCasterPass(subShaderIndex, context);
    GetGfxDevice().IncrementSetPassCount();
    KeywordScope scope(context, m_ShaderKeywordSet);
    if (m_HashesDirty)
        UpdateHashes();
    int passIndex = 0;
    Lumaform::Pass* pass = shader != nullptr ? shader->GetShadowCasterPassToUse(subShaderIndex, passIndex) : nullptr;
    if (m_Properties == nullptr)
        BuildProperties();
    if (pass == nullptr)
        return nullptr;
    return pass->ApplyPass(int32_t(m_StateKey), m_Properties, context, shader);
}

int Material::GetTag(int tagNameID) const
{
    TagMap::const_iterator found = m_Tags.find(tagNameID);
    // -1 means that the material does not set the tag.
    return found != m_Tags.end() ? found->second : -1;
}

// Replaces the contents of the map with the material's tags, keys and values turned from IDs into
// names. SetTagsFromStringTagMap goes the other way.
void Material::BuildStringTagMap(StringTagMap& out) const
{
    out.clear();
    for (const auto& tag : m_Tags)
        out[ShaderTagIDToName(tag.first)] = ShaderTagIDToName(tag.second);
}

void Material::SetTagsFromStringTagMap(const StringTagMap& tags)
{
    // The given tags replace the present ones instead of being merged, so an empty map removes
    // them all.
    m_Tags.clear();
    for (const auto& tag : tags)
    {
        const int value = ShaderTagNameToID(tag.second.c_str());
        const int key = ShaderTagNameToID(tag.first.c_str());
        m_Tags[key] = value;
    }
}
} // namespace Quarn
