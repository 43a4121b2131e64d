/*
 * Keeps the state that texture kinds share in step with the graphics device and with the material
 * environments that show a texture. A setter that sees a changed value stores it and calls
 * ApplySettings, which sends the sampler state to the device and then hands the mip bias to the
 * users. A new anisotropy mode or master texture limit walks the live textures by instance ID,
 * passing over IDs that no longer resolve. The map from device IDs to textures exists between
 * InitializeClass and CleanupClass; outside that span registration and lookup do nothing. The
 * device ID goes back in ReleaseBeforeDelete, as the destructor only detaches users.
 */
#include "render/textures/Texture.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/TextureIdMap.h"
#include "render/shaders/TexEnv.h"
#include "render/textures/SubstanceSystem.h"
#include "render/textures/procedural/ProceduralTexture.h"
#include "render/textures/procedural/SubstanceLinker.h"
#include "scene/ClassRegistry.h"
#include <algorithm>
#include <cmath>

namespace
{
// Anisotropic filtering: the mode, the values modes 1 and 2 use, and the
// current limits.
int s_AnisoMode = 1;
const int kForcedMinAniso = 9;
const int kMaxAniso = 16;
int s_MinAniso = 1;
int s_MaxAniso = 16;
int s_MasterTextureLimit = 0;

// Texture ID -> texture, for the IDs uploads registered.
TextureIdMap* s_TextureIDMap = nullptr;
} // namespace

int GLTextureSettings::GetEffectiveAniso() const
{
    // Off wins over a forced minimum: with limits (9, 16) a stored 0 still gives 1, while 2 is
    // raised to 9 and 12 stays 12.
    if (m_Aniso == 0 || m_FilterMode == 0)
        return 1;
    if (m_Aniso < s_MinAniso)
        return s_MinAniso;
    return std::min(m_Aniso, s_MaxAniso);
}

void GLTextureSettings::Apply(TextureID texture, int dimension, bool hasMipMaps, int srgb) const
{
    if (IsGfxDevice())
        GetGfxDevice().SetTextureParams(texture, dimension, m_FilterMode, m_WrapMode, GetEffectiveAniso(), hasMipMaps, srgb);
}

Texture::Texture(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Users(LabelledAllocator<Lumaform::TexEnv*>(kMemDynamicArray))
{
    if (IsGfxDevice())
        m_TexID = GetGfxDevice().CreateTextureID();
}

Texture::~Texture()
{
    DetachUsers();
}

void Texture::DetachUsers()
{
    // Back-references are cleared before the list goes, because a user that kept its pointer would
    // later reach a destroyed texture. After ReleaseBeforeDelete the destructor's call finds the
    // list empty.
    for (Lumaform::TexEnv* user : m_Users)
    {
        user->registeredTexture = nullptr;
        user->registrationIndex = 0;
    }
    m_Users.clear();
    m_Users.shrink_to_fit();
}

void Texture::FreeTextureID(TextureID id)
{
    if (!id.IsValid())
        return;
    // The map entry goes first, so a lookup cannot find this texture under an ID the device may
    // hand out again.
    UnregisterTextureID(id);
    if (IsGfxDevice())
        GetGfxDevice().FreeTextureID(id);
}

void Texture::ReleaseBeforeDelete()
{
    FreeTextureID(m_TexID);
    // FreeTextureID takes the ID by value, so the member is cleared here; a second release then
    // stops at the validity check.
    m_TexID = TextureID();
    DetachUsers();
}

void Texture::CheckConsistency()
{
    m_TextureSettings.m_FilterMode = std::clamp(m_TextureSettings.m_FilterMode, 0, 2);
    m_TextureSettings.m_WrapMode = std::clamp(m_TextureSettings.m_WrapMode, 0, 1);
}

void Texture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

int Texture::GetSRGBFlag() const
{
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

void Texture::ApplySettings()
{
    m_TextureSettings.Apply(m_TexID, GetDimension(), HasMipMap(), GetSRGBFlag());
    NotifyMipBiasUsers();
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    if (m_TextureSettings.m_WrapMode == mode)
        return;
    m_TextureSettings.m_WrapMode = mode;
    ApplySettings();
}

void Texture::SetLightmapFormat(int format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySettings();
}

void Texture::SetStoredColorSpace(int colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    ApplySettings();
}

void Texture::AddUser(Lumaform::TexEnv* user)
{
    user->registeredTexture = this;
    user->registrationIndex = static_cast<int64_t>(m_Users.size());
    m_Users.push_back(user);
}

void Texture::RemoveUser(Lumaform::TexEnv* user, size_t index)
{
    // The index comes from the caller, so both its range and the entry it names are checked before
    // anything moves.
    if (index >= m_Users.size() || m_Users[index] != user)
        return;
    Lumaform::TexEnv* last = m_Users.back();
    m_Users[index] = last;
    // With users A, B, C, removing A puts C at index 0 and records that in C. If the user is
    // itself the last one, this writes its own index, which the reset below clears.
    last->registrationIndex = static_cast<int64_t>(index);
    m_Users.pop_back();
    user->registeredTexture = nullptr;
    user->registrationIndex = 0;
}

void Texture::NotifyMipBiasUsers()
{
    for (Lumaform::TexEnv* user : m_Users)
        user->SetMipBias(m_TextureSettings.m_MipBias);
}

void Texture::NotifyUVScaleUsers()
{
    for (Lumaform::TexEnv* user : m_Users)
        user->SetUVScale(m_UVScaleX, m_UVScaleY);
}

void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    // With force the limits are set again for an unchanged mode, for instance after a direct call
    // to SetAnisoLimits changed them.
    if (mode == s_AnisoMode && !force)
        return;
    s_AnisoMode = mode;
    if (mode == 0)
        SetAnisoLimits(1, 1);
    else if (mode == 2)
        SetAnisoLimits(kForcedMinAniso, kMaxAniso);
    else
        SetAnisoLimits(1, kMaxAniso);

    // Effective anisotropy is worked out when settings are applied, so new limits reach existing
    // textures only through a fresh ApplySettings.
    dynamic_array<int> ids(kMemTempAlloc);
    CollectInstanceIDsOfClass(ClassID::Texture, &ids, false);
    for (int id : ids)
        if (Object* object = FindObjectInInstanceIDMap(id))
            static_cast<Texture*>(object)->ApplySettings();
}

int Texture::GetAnisotropicFilteringMode()
{
    return s_AnisoMode;
}

void Texture::SetAnisoLimits(int minimum, int maximum)
{
    s_MinAniso = minimum;
    s_MaxAniso = maximum;
    if (minimum < 1)
        ReportError(LogModeError, __LINE__, "gUserMinAniso < 1");
    if (maximum > 16)
        ReportError(LogModeError, __LINE__, "gUserMaxAniso > 16");
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = s_MinAniso;
    maximum = s_MaxAniso;
}

int Texture::GetMasterTextureLimit()
{
    return s_MasterTextureLimit;
}

namespace
{
// Runs the action on every live texture except procedural ones. The IDs are
// collected first: an upload may look objects up but never creates textures.
template<class Action>
void ForEachReloadableTexture(Action action)
{
    dynamic_array<int> ids(kMemTempAlloc);
    CollectInstanceIDsOfClass(ClassID::Texture, &ids, false);
    for (int id : ids)
    {
        Object* object = FindObjectInInstanceIDMap(id);
        // Procedural textures are left out because both callers hand them to
        // ReloadAllProceduralMaterials when a substance system exists.
        if (object != nullptr && object->GetClassID() != ProceduralTexture::kClassID)
            action(*static_cast<Texture*>(object));
    }
}
} // namespace

void Texture::SetMasterTextureLimit(int limit, bool reload)
{
    if (limit == s_MasterTextureLimit)
        return;
    // Stored before the reload, because uploads read the limit back through GetMasterTextureLimit.
    s_MasterTextureLimit = limit;
    if (!reload)
        return;
    ForEachReloadableTexture([](Texture& texture) {
        texture.UnloadFromGfxDevice(false);
        texture.UploadToGfxDevice();
    });
    if (GetSubstanceSystem() != nullptr)
        ReloadAllProceduralMaterials(true, true);
}

void Texture::ReloadAllTextures(bool unload, bool upload)
{
    ForEachReloadableTexture([unload, upload](Texture& texture) {
        if (unload)
            texture.UnloadFromGfxDevice(false);
        if (upload)
            texture.UploadToGfxDevice();
    });
    if (GetSubstanceSystem() != nullptr)
        ReloadAllProceduralMaterials(unload, upload);
}

bool Texture::ExtractImage(const ImageReference&, int) const
{
    return false;
}

Texture* Texture::FindTextureByID(TextureID id)
{
    if (s_TextureIDMap == nullptr)
        return nullptr;
    const uint64_t* value = s_TextureIDMap->Find(id.GetID());
    return value != nullptr ? reinterpret_cast<Texture*>(static_cast<uintptr_t>(*value)) : nullptr;
}

void Texture::RegisterTextureID(TextureID id, Texture* texture)
{
    if (s_TextureIDMap == nullptr || !id.IsValid())
        return;
    // An ID already in the map is pointed at the new texture, so the latest registration wins.
    if (uint64_t* value = s_TextureIDMap->InsertOrFind(id.GetID()))
        *value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(texture));
}

void Texture::UnregisterTextureID(TextureID id)
{
    if (s_TextureIDMap != nullptr)
        s_TextureIDMap->Remove(id.GetID());
}

void Texture::InitializeClass()
{
    if (s_TextureIDMap == nullptr)
        s_TextureIDMap = QuarnNew<TextureIdMap>(kMemTexture, kMemTexture);
}

void Texture::CleanupClass()
{
    if (s_TextureIDMap == nullptr)
        return;
    QuarnDelete(s_TextureIDMap, kMemTexture);
    s_TextureIDMap = nullptr;
}

Vector4f GetTextureDecodeValues(int lightmapFormat, bool srgb, float intensity)
{
    // Intensity ends up in x: format 1 at 1.5 gives 3, and format 2 without sRGB gives 7.5. With
    // srgb set, formats 0, 2 and 5 convert the intensity to linear first; format 4 and unlisted
    // formats ignore both arguments.
    switch (lightmapFormat)
    {
        case 0: return Vector4f(srgb ? GammaToLinearSpace(intensity) : intensity, 0.01f, 0.0f, 0.0f);
        case 1:
        case 7: return Vector4f(2.0f * intensity, 0.01f, 0.0f, 0.0f);
        case 2:
        case 5:
            return srgb ? Vector4f(34.493244f * GammaToLinearSpace(intensity), 2.2f, 0.0f, 0.0f)
                        : Vector4f(5.0f * intensity, 1.0f, 0.0f, 0.0f);
        case 4: return Vector4f(2.0f, 0.01f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 0.01f, 0.0f, 0.0f);
    }
}
