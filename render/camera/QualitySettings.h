#pragma once
#include "core/math/Vector3.h"
#include "core/memory/LabelledAllocator.h"
#include "scene/GlobalGameManager.h"
#include "scene/ManagerContext.h"
#include "serialize/ObjectTransfers.h"
#include <string>
#include <vector>
#include "serialize/StoredValueChecks.h"
#include <algorithm>

// One quality level: every renderer-side value that depends on quality.
// Stored as "QualitySetting" (version 2). A new level holds the "Fastest"
// values.
struct QualitySetting
{
    std::string name = "Fastest";
    int pixelLightCount = 0;
    int shadows = 0;            // 0 none, 1 hard only, 2 hard and soft
    int shadowResolution = 0;   // 0 lowest .. 3 highest
    int shadowProjection = 1;   // 0 or 1
    int shadowCascades = 1;     // 1, 2 or 4
    float shadowDistance = 15.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split = Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f);
    int blendWeights = 1;       // bones per skinned vertex: 1, 2 or 4
    int textureQuality = 1;     // top mip levels skipped at upload
    int anisotropicTextures = 0;
    int antiAliasing = 0;       // back-buffer samples: 0, 2, 4 or 8
    int vSyncCount = 0;         // vertical blanks per frame: 0, 1 or 2
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int maximumLODLevel = 0;
    int particleRaycastBudget = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    // Brings every field into its range (see the field comments).
    void Clamp();
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // After a read: names and replaces settings no frame can be drawn with.
    template<class TransferFunction>
    void CheckStoredValues(TransferFunction& transfer);
};

// The quality levels and the index of the one in use (a global manager).
// Rendering reads the current level directly; applying a level pushes its
// texture limit, anisotropy and level-of-detail values outward.
class QualitySettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
public:
    typedef std::vector<QualitySetting, LabelledAllocator<QualitySetting>> QualitySettingVector;
    enum { kDefaultLevelCount = 6 };

    QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}

    // The six default levels "Fastest" .. "Fantastic", the last one current.
    void ResetToDefaults() override;
    // An empty list gets the "Good" level; every level is clamped; the
    // current index is brought into the list.
    void CheckConsistency() override;
    // The player preference "QuarnGraphicsQuality" chooses the current level
    // (clamped to the list; absent: the stored index), then it is applied.
    void AfterLoad(int loadMode) override;

    // The six default levels, in order.
    static void GetDefaultLevels(QualitySetting levels[kDefaultLevelCount]);

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    const QualitySettingVector& GetLevels() const { return m_QualitySettings; }
    void SetLevels(const QualitySettingVector& levels, int current);
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int level) { m_StrippedMaximumLODLevel = level; }

    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // Negative distances are stored as 0. Not saved.
    void SetShadowDistance(float distance);

    // The vertical-sync count of the current level: 0 renders without
    // waiting for the display, n waits for every n-th refresh.
    int GetCurrentVSyncCount() const { return GetCurrent().vSyncCount; }
    void SetCurrentVSyncCount(int count) { m_QualitySettings[m_CurrentQuality].vSyncCount = count; }

    // Pushes the current level outward: anisotropic filtering mode, master
    // texture limit (textures reload when it changes), and the LOD bias and
    // maximum LOD level to the level-of-detail receiver when one is set.
    void ApplySettings();
    // The maximum LOD level the current level allows: its own, raised to the
    // finest level the build kept.
    int CalculateMaximumLODLevel() const;

    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // Data may hold no level or an index outside the list: an empty list
    // gets the "Good" level and the index is brought into the list, so that
    // the current level always exists.
    void EnsureCurrentLevel();

    QualitySettingVector m_QualitySettings;
    int m_StrippedMaximumLODLevel;
    int m_CurrentQuality;
};

// The level-of-detail system takes the LOD bias and maximum LOD level of an
// applied quality level through this receiver; the LOD group manager installs
// it while it exists (null: nobody takes them).

// The manager in its global-manager slot, or null when there is none.
QualitySettings* GetQualitySettingsPtr();
// The manager; only while rendering runs, when it exists.
QualitySettings& GetQualitySettings();

inline QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromTable(kQualitySettingsSlot));
}
inline QualitySettings& GetQualitySettings() { return *GetQualitySettingsPtr(); }

namespace detail
{
// Whether the stored version of the current node is at most `version`
// (reading older data; writers and current data answer false).
template<class TransferFunction>
bool StoredVersionAtMost(TransferFunction& transfer, int version)
{
    for (int v = 1; v <= version; ++v)
        if (transfer.IsOldVersion(v))
            return true;
    return false;
}
} // namespace detail

// Bounds of a quality level's stored settings past which they are damage.
// No forward pass lights an object with more than 64 lights of its own.
constexpr int kMaxStoredPixelLights = 64;
// Top mip levels skipped: full, half, quarter, eighth resolution.
constexpr int kMaxStoredTextureQuality = 3;
// Vertical blanks a frame waits for: the platforms take at most 4.
constexpr int kMaxStoredVSyncCount = 4;
// A level-of-detail bias past this keeps the finest level at any distance.
constexpr float kMaxStoredLODBias = 1e6f;
// A level-of-detail group holds at most 8 levels.
constexpr int kMaxStoredLODLevel = 7;
// Particle collision raycasts a frame: the settings offer at most 4096.
constexpr int kMaxStoredRaycastBudget = 4096;

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name", 0x800);
    transfer.Transfer(pixelLightCount, "pixelLightCount", 0x800);
    transfer.Transfer(shadows, "shadows", 0x800);
    transfer.Transfer(shadowResolution, "shadowResolution", 0x800);
    transfer.Transfer(shadowProjection, "shadowProjection", 0x800);
    transfer.Transfer(shadowCascades, "shadowCascades", 0x800);
    transfer.Transfer(shadowDistance, "shadowDistance", 0x800);
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split", 0x800);
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", 0x800);
    transfer.Transfer(blendWeights, "blendWeights", 0x800);
    transfer.Transfer(textureQuality, "textureQuality", 0x800);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", 0x800);
    // Off, per texture, forced on.
    CheckStoredEnumeration(transfer, anisotropicTextures, "anisotropicTextures", 0, 2, 0);
    transfer.Transfer(antiAliasing, "antiAliasing", 0x800);
    transfer.Transfer(softParticles, "softParticles", 0x800);
    transfer.Transfer(softVegetation, "softVegetation", 0x801);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes", 0x800);
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition", 0x800);
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount", 0x800);
    transfer.Transfer(lodBias, "lodBias", 0x800);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", 0x800);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", 0x800);
    // Version 1 kept a flag in place of the count.
    if (transfer.IsOldVersion(1))
    {
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL", 0x800);
        if (transfer.DidReadLastField())
            vSyncCount = syncToVBL ? 1 : 0;
    }
    if (transfer.IsReading())
        CheckStoredValues(transfer);
}

template<class TransferFunction>
void QualitySetting::CheckStoredValues(TransferFunction& transfer)
{
    // Past their values or bounds, a level's settings are damage and read as
    // a new level's.
    CheckStoredEnumeration(transfer, pixelLightCount, "pixelLightCount", 0, kMaxStoredPixelLights, 0);
    CheckStoredEnumeration(transfer, shadows, "shadows", 0, 2, 0);
    CheckStoredEnumeration(transfer, shadowResolution, "shadowResolution", 0, 3, 0);
    CheckStoredEnumeration(transfer, shadowProjection, "shadowProjection", 0, 1, 1);
    CheckStoredEnumeration(transfer, shadowCascades, "shadowCascades", {1, 2, 4}, 1);
    CheckStoredFloatRange(transfer, shadowDistance, "shadowDistance", 0.0f, kMaxStoredCoordinate, 15.0f,
                          StoredRangeRead::Fallback);
    // Cascade splits are shares of the shadow distance.
    CheckStoredFloatRange(transfer, shadowCascade2Split, "shadowCascade2Split", 0.0f, 1.0f, 1.0f / 3.0f,
                          StoredRangeRead::Fallback);
    CheckStoredVector(transfer, shadowCascade4Split, "shadowCascade4Split", 1.0f,
                      Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f));
    CheckStoredEnumeration(transfer, blendWeights, "blendWeights", {1, 2, 4}, 1);
    CheckStoredEnumeration(transfer, textureQuality, "textureQuality", 0, kMaxStoredTextureQuality, 1);
    CheckStoredEnumeration(transfer, antiAliasing, "antiAliasing", {0, 2, 4, 8}, 0);
    CheckStoredEnumeration(transfer, vSyncCount, "vSyncCount", 0, kMaxStoredVSyncCount, 0);
    CheckStoredFloatRange(transfer, lodBias, "lodBias", 0.0f, kMaxStoredLODBias, 0.3f, StoredRangeRead::Fallback);
    CheckStoredEnumeration(transfer, maximumLODLevel, "maximumLODLevel", 0, kMaxStoredLODLevel, 0);
    CheckStoredEnumeration(transfer, particleRaycastBudget, "particleRaycastBudget", 0, kMaxStoredRaycastBudget, 4);
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", 0x800);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", 0x800);
    if (detail::StoredVersionAtMost(transfer, 4))
    {
        int defaultStandalone = 3, defaultWebPlayer = 3, defaultMobile = 2, editorQuality = 3;
        transfer.Transfer(defaultStandalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(defaultWebPlayer, "m_DefaultWebPlayerQuality");
        transfer.Transfer(defaultMobile, "m_DefaultMobileQuality");
        transfer.Transfer(editorQuality, "m_EditorQuality");
        m_CurrentQuality = defaultMobile;
        static const char* const kNames[kDefaultLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful",
                                                               "Fantastic"};
        if (m_QualitySettings.size() == kDefaultLevelCount)
            for (int i = 0; i < kDefaultLevelCount; ++i)
                m_QualitySettings[i].name = kNames[i];
        if (detail::StoredVersionAtMost(transfer, 3))
        {
            // The levels were six named fields, each read over its default.
            QualitySetting levels[kDefaultLevelCount];
            GetDefaultLevels(levels);
            for (int i = 0; i < kDefaultLevelCount; ++i)
            {
                transfer.Transfer(levels[i], kNames[i]);
                if (detail::StoredVersionAtMost(transfer, 2))
                    levels[i].shadowProjection = 0;
            }
            m_QualitySettings.assign(levels, levels + kDefaultLevelCount);
        }
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    // The current level indexes the levels: one past them is damage, and
    // reads as the nearest level, as the check below makes it.
    if (!m_QualitySettings.empty())
        CheckStoredEnumeration(transfer, m_CurrentQuality, "m_CurrentQuality", 0, int(m_QualitySettings.size()) - 1,
                               std::clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1));
    if (transfer.IsReading())
        EnsureCurrentLevel();
}
