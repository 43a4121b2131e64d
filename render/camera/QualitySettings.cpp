/*
 * Builds the default quality levels, forces level values into range and hands the level in use to
 * the texture and level-of-detail systems. The current level is read by indexing the list without
 * a check, so code here that replaces the list also sets an index inside it. After loading, the
 * player's preference picks the index before the level is pushed outward. The setters push nothing
 * themselves; textures and level-of-detail see a change at the next ApplySettings.
 */
#include "render/camera/QualitySettings.h"
#include "core/utility/PlayerPrefs.h"
#include "render/mesh/LODGroupManager.h"
#include "render/textures/Texture.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(QualitySettings)

namespace
{
// 1, 2 or 4: below 1 gives 1, above 4 gives 4, 3 gives 2.
int ClampOneTwoFour(int value)
{
    // Clamping first leaves 1 to 4, so 3 is the one value still to be mapped.
    value = std::clamp(value, 1, 4);
    return value == 3 ? 2 : value;
}
} // namespace

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = ClampOneTwoFour(shadowCascades);
    shadowDistance = std::max(shadowDistance, 0.0f);
    blendWeights = ClampOneTwoFour(blendWeights);
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 3);
    // Rounds down to a supported sample count: 1 or a negative count gives 0, 3 gives 2, 7 gives 4
    // and 16 gives 8.
    if (antiAliasing < 2)
        antiAliasing = 0;
    else if (antiAliasing < 4)
        antiAliasing = 2;
    else if (antiAliasing < 8)
        antiAliasing = 4;
    else
        antiAliasing = 8;
    vSyncCount = std::clamp(vSyncCount, 0, 2);
    // Not greater than 0, or not a number, gives 0.
    if (!(lodBias > 0.0f))
        lodBias = 0.0f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
}

QualitySettings::QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
    , m_QualitySettings(QualitySettingVector::allocator_type(label))
    , m_StrippedMaximumLODLevel(0)
    , m_CurrentQuality(0)
{
    // Never empty: a level to read before the stored levels arrive.
    m_QualitySettings.resize(1);
}

void QualitySettings::GetDefaultLevels(QualitySetting levels[kDefaultLevelCount])
{
    // The order matters beyond this table: EnsureCurrentLevel takes index 3 as its fallback, and
    // Transfer reads old named levels over the defaults at the same index.
    static const char* const kNames[kDefaultLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    static const int kPixelLights[] = {0, 0, 1, 2, 3, 4};
    static const int kShadows[] = {0, 0, 1, 2, 2, 2};
    static const int kShadowResolution[] = {0, 0, 0, 1, 2, 2};
    static const int kCascades[] = {1, 1, 1, 2, 2, 4};
    static const float kShadowDistance[] = {15.0f, 20.0f, 20.0f, 40.0f, 70.0f, 150.0f};
    static const int kBlendWeights[] = {1, 2, 2, 2, 4, 4};
    // The first level alone skips a top mip, which halves texture width and height.
    static const int kTextureQuality[] = {1, 0, 0, 0, 0, 0};
    static const int kAniso[] = {0, 0, 1, 1, 2, 2};
    static const int kAntiAliasing[] = {0, 0, 0, 0, 2, 2};
    static const float kLODBias[] = {0.3f, 0.4f, 0.7f, 1.0f, 1.5f, 2.0f};
    static const int kRaycastBudget[] = {4, 16, 64, 256, 1024, 4096};
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        QualitySetting& level = levels[i];
        // Clears whatever the caller's array held; shadowProjection and the cascade splits have no
        // table here and keep these initial values.
        level = QualitySetting();
        level.name = kNames[i];
        level.pixelLightCount = kPixelLights[i];
        level.shadows = kShadows[i];
        level.shadowResolution = kShadowResolution[i];
        level.shadowCascades = kCascades[i];
        level.shadowDistance = kShadowDistance[i];
        level.blendWeights = kBlendWeights[i];
        level.textureQuality = kTextureQuality[i];
        level.anisotropicTextures = kAniso[i];
        level.antiAliasing = kAntiAliasing[i];
        // "Beautiful" and up fade particles; "Good" and up the rest.
        level.softParticles = i >= 4;
        level.softVegetation = level.realtimeReflectionProbes = level.billboardsFaceCameraPosition = i >= 3;
        level.vSyncCount = i >= 3 ? 1 : 0;
        level.lodBias = kLODBias[i];
        level.maximumLODLevel = 0;
        level.particleRaycastBudget = kRaycastBudget[i];
    }
}

void QualitySettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    QualitySetting levels[kDefaultLevelCount];
    GetDefaultLevels(levels);
    m_QualitySettings.assign(levels, levels + kDefaultLevelCount);
    m_CurrentQuality = kDefaultLevelCount - 1;
}

void QualitySettings::EnsureCurrentLevel()
{
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[kDefaultLevelCount];
        GetDefaultLevels(levels);
        m_QualitySettings.push_back(levels[3]);
    }
    // Runs after the list has been filled, so the upper bound is at least 0; with a single level,
    // an index of 4 becomes 0.
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Comes before the loop so that a level added to an empty list is clamped too.
    EnsureCurrentLevel();
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
}

void QualitySettings::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    const int preference = PlayerPrefs::GetInt("QuarnGraphicsQuality", m_CurrentQuality);
    // The list must hold a level by now, or the upper bound would be -1. With six levels, a
    // preference of 9 gives 5.
    m_CurrentQuality = preference < 0 ? 0 : std::min(preference, int(m_QualitySettings.size()) - 1);
    ApplySettings();
}

void QualitySettings::SetLevels(const QualitySettingVector& levels, int current)
{
    // Copies the elements, so this list keeps its own allocator. Values are taken as given,
    // without Clamp.
    m_QualitySettings.assign(levels.begin(), levels.end());
    // An empty list gets a newly constructed level here, with the "Fastest" values, unlike the
    // "Good" one from EnsureCurrentLevel.
    if (m_QualitySettings.empty())
        m_QualitySettings.resize(1);
    m_CurrentQuality = std::clamp(current, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::SetShadowDistance(float distance)
{
    // Changes the current level's entry in the list; the other levels keep their distances.
    m_QualitySettings[m_CurrentQuality].shadowDistance = std::max(distance, 0.0f);
}

// A level value of 0 with a stripped level of 2 gives 2; 3 with 2 stays 3.
int QualitySettings::CalculateMaximumLODLevel() const
{
    // The player always runs in play mode, where the stripped level counts.
    return std::max(GetCurrent().maximumLODLevel, m_StrippedMaximumLODLevel);
}

void QualitySettings::ApplySettings()
{
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures, false);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    LODGroupManager* lod = GetLODGroupManager();
    lod->SetLODBias(level.lodBias);
    // Passes the calculated maximum instead of the level's own field, which could be lower than
    // the stripped level.
    lod->SetMaximumLODLevel(CalculateMaximumLODLevel());
}
