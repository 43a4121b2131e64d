#pragma once
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/lighting/EnlightenSceneMapping.h"
#include "scene/LevelGameManager.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/StoredValueChecks.h"
#include <vector>

class Texture2D;
class LightProbes;

// One baked lightmap of the scene: the lightmap and its second texture.
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_IndirectLightmap;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_IndirectLightmap, "m_IndirectLightmap");
    }
};

// A global illumination scale (bounce, output, albedo) or coherence threshold
// past this brightens past any HDR colour.
constexpr float kMaxStoredGIFactor = 100.0f;
// The share of a core the real-time global illumination takes, in percent.
constexpr int kMaxStoredRuntimeCPUUsage = 100;

// Settings of the real-time global illumination.
struct GISettings
{
    float m_BounceScale = 1.0f;
    float m_IndirectOutputScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    float m_TemporalCoherenceThreshold = 1.0f;
    uint32_t m_EnvironmentLightingMode = 0;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    static const char* GetTypeString() { return "GISettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        bool old = false;
        for (int v = 1; v <= 1; ++v)
            old = old || transfer.IsOldVersion(v);
        transfer.Transfer(m_BounceScale, "m_BounceScale");
        transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
        transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
        transfer.Transfer(m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold");
        transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
        const bool environmentRead = transfer.IsReading() && transfer.DidReadLastField();
        transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
        transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
        transfer.Align();
        if (transfer.IsReading() && old)
        {
            // Version 1 kept a flag for dynamic environment lighting.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = transfer.DidReadLastField() && !dynamicEnvironment ? 1u : 0u;
        }
        // Past their bounds the settings are damage and read as the defaults;
        // the environment is lit in real time or baked.
        const struct
        {
            float* value;
            const char* field;
        } factors[] = {{&m_BounceScale, "m_BounceScale"},
                       {&m_IndirectOutputScale, "m_IndirectOutputScale"},
                       {&m_AlbedoBoost, "m_AlbedoBoost"},
                       {&m_TemporalCoherenceThreshold, "m_TemporalCoherenceThreshold"}};
        for (const auto& factor : factors)
            CheckStoredFloatRange(transfer, *factor.value, factor.field, 0.0f, kMaxStoredGIFactor, 1.0f,
                                  StoredRangeRead::Fallback);
        if (environmentRead)
            CheckStoredEnumeration(transfer, m_EnvironmentLightingMode, "m_EnvironmentLightingMode", 0, 1, 0u);
    }
};

// A baked lightmap entry: the two texture identifiers bound per object.
struct LightmapEntry
{
    TextureID lightmap;
    TextureID indirectLightmap;
};
// A real-time lightmap entry, one per GI system atlas.
struct DynamicLightmapEntry
{
    TextureID lightmap;
    TextureID directionality;
    TextureID normal;
};

// The scene's baked lightmaps, lightmaps mode, light probes, GI settings and
// GI scene mapping. At run time it keeps the tables of texture identifiers
// the render loops bind per object: the baked entries (from the stored list)
// and the dynamic entries (from the GI manager).
class LightmapSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT(LightmapSettings, LevelGameManager)
public:
    enum { kMaxLightmaps = 254 };

    LightmapSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // Rebuilds the baked entries; a reference that does not resolve binds the
    // black texture.
    void AfterLoad(int loadMode) override;
    void ResetToDefaults() override;

    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    // The scene's probes: m_LightProbes when it names light probes, else null.
    LightProbes* GetLightProbes() const;
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;
    void GetInterpolatedProbeSH(const Vector3f& position, int& hint, SphericalHarmonicsL2& sh) const;
    bool GetProbeSH(int probe, SphericalHarmonicsL2& sh) const;

    // The HDR decode values of the first baked lightmap (usage mode 0 without
    // one) and those of the real-time lightmaps.
    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetDynamicLightmapDecodeValues() const;

    void SetDynamicLightmaps(const DynamicLightmapEntry* entries, int count);
    // Appends up to the 254 lightmap limit, reporting what does not fit.
    void AppendLightmaps(const std::vector<LightmapData>& lightmaps);

    // The additive-load merge, after the loaded objects' after-load calls.
    static void OnSceneObjectsLoaded(const void* sceneData, void* afterLoadQueue, int loadMode);

    const std::vector<LightmapEntry>& GetLightmapEntries() const { return m_LightmapEntries; }
    const std::vector<DynamicLightmapEntry>& GetDynamicLightmapEntries() const { return m_DynamicEntries; }
    // The entry of an index, the empty entry past the end of the table.
    const LightmapEntry& GetLightmapEntry(uint32_t index) const;
    const DynamicLightmapEntry& GetDynamicLightmapEntry(uint32_t index) const;

    int GetLightmapsMode() const { return m_LightmapsMode; }

    EnlightenSceneMapping m_EnlightenSceneMapping;
    PPtr<Object> m_LightProbes;
    std::vector<LightmapData> m_Lightmaps;
    int m_LightmapsMode;
    GISettings m_GISettings;
    int m_RuntimeCPUUsage;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

private:
    void RebuildLightmapEntries();

    std::vector<LightmapEntry> m_LightmapEntries;
    std::vector<DynamicLightmapEntry> m_DynamicEntries;
};

// The current scene's lightmap settings (manager slot 22), or null.
LightmapSettings* GetLightmapSettingsPtr();
// The GI settings of the current lightmap settings, or null.
GISettings* GetGISettings();
// The texture's identifier, the black texture's for none.
TextureID GetTextureIDOrBlack(const Texture2D* texture);

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    bool atMost1 = false, atMost3 = false;
    for (int v = 1; v <= 3; ++v)
        if (transfer.IsOldVersion(v))
        {
            atMost3 = true;
            atMost1 = v <= 1;
        }
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.TransferWithTypeName(m_LightProbes, "m_LightProbes", "PPtr<LightProbes>");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(m_GISettings, "m_GISettings");
    transfer.Transfer(m_RuntimeCPUUsage, "m_RuntimeCPUUsage");
    // Non-directional, combined directional, separate directional.
    CheckStoredEnumeration(transfer, m_LightmapsMode, "m_LightmapsMode", 0, 2, 1);
    CheckStoredEnumeration(transfer, m_RuntimeCPUUsage, "m_RuntimeCPUUsage", 0, kMaxStoredRuntimeCPUUsage, 25);
    if (transfer.IsReading())
    {
        if (atMost3)
            m_LightmapsMode = 1;
        if (atMost1)
        {
            m_GISettings.m_EnableBakedLightmaps = true;
            m_GISettings.m_EnableRealtimeLightmaps = false;
        }
    }
}
