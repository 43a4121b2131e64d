#pragma once
#include "core/math/Color.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightingTransfer.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/textures/BuiltinTextures.h"
#include "scene/LevelGameManager.h"
#include "scene/PPtr.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/StoredValueChecks.h"

class Texture2D;
class Cubemap;
namespace Quarn
{
class Material;
}

// Ambient light modes of the scene.
enum AmbientMode
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

// Ambient light, fog, skybox, halo and flare strengths, the default spot
// cookie and halo texture, the default reflection and the sun of the scene.
// Stored with its scene; the computed ambient probe, the fog and the ambient
// colours are pushed to the device and the global shader state from here.
class RenderSettings : public LevelGameManager
{
    QUARN_DECLARE_OBJECT(RenderSettings, LevelGameManager)
public:
    RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode);

    // Class hooks run by the class registry: the two old field names, then
    // the light manager and the reflection-probe manager live from the class
    // initialisation to the clean-up.
    static void InitializeClass();
    // After every class is initialised (and the device exists): the
    // built-in textures.
    static void PostInitializeClass() { BuiltinTextures::Create(); }
    // The light manager and the built-in textures go with the class.
    static void CleanupClass()
    {
        DestroyReflectionProbes();
        DestroyLightManager();
        BuiltinTextures::Destroy();
    }

    // The scene's current fog mode, one process-wide value: 0 while fog is
    // off, else the fog mode. Passes without a fog mode of their own draw
    // with it.
    static int GetCurrentFogMode() { return s_CurrentFogMode; }
    static void SetCurrentFogMode(int mode) { s_CurrentFogMode = mode; }

    void AfterLoad(int loadMode) override;
    // Fog density and halo strength into [0, 1], the reflection resolution at
    // least 2, the linear fog end at least start + 0.01, the bounces into
    // [1, 5].
    void CheckConsistency() override;
    // Every field to its default except the skybox material, both stored
    // probes, the generated reflection and the sun.
    void ResetToDefaults() override;

    // Rebuilds the computed ambient probe from the mode, colours, intensity
    // and stored probes.
    void UpdateAmbientProbe();
    // The computed ambient probe (27 SH coefficients, channel-major).
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_ComputedAmbientProbe; }
    void GetAmbientProbe(float out[27]) const
    {
        for (int i = 0; i < 27; ++i)
            out[i] = m_ComputedAmbientProbe.sh[i];
    }
    // The fog values, the current fog mode and the fog keyword.
    void ApplyFog();
    // The fixed-function ambient (sky x 0.5) and the three ambient colours
    // towards the device; once per forward or vertex-lit camera render.
    void SetupAmbient() const;
    // The sky colour times the intensity, all four channels, unconverted.
    ColorRGBAf GetScaledAmbientColor() const;
    void SetUseFog(bool fog);
    bool GetUseFog() const { return m_Fog; }
    // 0 without fog, else 1 - e^(-(density x distance)^2) whatever the mode.
    float CalcFogFactor(float distance) const;
    Texture2D* GetSpotCookie() const;
    // The stored sun when it resolves, else the brightest directional light.
    Light* GetSun() const;
    // "_HaloFalloff": the halo texture, or the built-in one.
    void ApplyHaloTexture();
    // Light textures, halos and flares of every light.
    static void UpdateAllLights();
    // The default reflection and its intensity to the reflection probes.
    void ApplyDefaultReflection();
    Quarn::Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Quarn::Material* material);

    // The lights' halos and flares read these.
    // Intensities and strengths past this brighten past any HDR colour: the
    // lighting offers 0 to 8.
    static constexpr float kMaxStoredLightingFactor = 8.0f;
    // The largest reflection cubemap face a device makes.
    static constexpr int kMaxStoredReflectionResolution = 2048;
    static constexpr float kDefaultHaloStrength = 0.5f;
    static constexpr float kDefaultFlareStrength = 1.0f;
    static constexpr float kDefaultFlareFadeSpeed = 3.0f;

    // Stored fields, in stored order.
    bool m_Fog;
    ColorRGBAf m_FogColor;
    int m_FogMode;
    float m_FogDensity;
    float m_LinearFogStart;
    float m_LinearFogEnd;
    ColorRGBAf m_AmbientSkyColor;
    ColorRGBAf m_AmbientEquatorColor;
    ColorRGBAf m_AmbientGroundColor;
    float m_AmbientIntensity;
    int m_AmbientMode;
    PPtr<Quarn::Material> m_SkyboxMaterial;
    float m_HaloStrength;
    float m_FlareStrength;
    float m_FlareFadeSpeed;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
    int m_DefaultReflectionMode;
    int m_DefaultReflectionResolution;
    int m_ReflectionBounces;
    float m_ReflectionIntensity;
    PPtr<Cubemap> m_CustomReflection;
    SphericalHarmonicsL2 m_AmbientProbe;
    SphericalHarmonicsL2 m_AmbientProbeInGamma;
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

private:
    void SetDefaultValues();
    // The stored upgrades of older data, after a read.
    void UpgradeStored(int storedVersionAtMost1, int atMost2, int atMost4, int atMost5, const ColorRGBAf* oldAmbient);

    SphericalHarmonicsL2 m_ComputedAmbientProbe;
    static inline int s_CurrentFogMode = 0;
};

// The current scene's render settings (manager slot 20), or null.
RenderSettings* GetRenderSettingsPtr();
RenderSettings& GetRenderSettings();

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    using lightingtransfer::StoredColor;
    using lightingtransfer::StoredSH;
    Super::Transfer(transfer);
    transfer.SetVersion(6);
    const bool v1 = lightingtransfer::StoredVersionAtMost(transfer, 1);
    const bool v2 = lightingtransfer::StoredVersionAtMost(transfer, 2);
    const bool v4 = lightingtransfer::StoredVersionAtMost(transfer, 4);
    const bool v5 = lightingtransfer::StoredVersionAtMost(transfer, 5);
    transfer.Transfer(m_Fog, "m_Fog", 0x800);
    transfer.Align();
    StoredColor fogColor{m_FogColor};
    transfer.Transfer(fogColor, "m_FogColor", 0x800);
    transfer.Transfer(m_FogMode, "m_FogMode", 0x800);
    transfer.Transfer(m_FogDensity, "m_FogDensity", 0x800);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", 0x800);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", 0x800);
    StoredColor sky{m_AmbientSkyColor};
    transfer.Transfer(sky, "m_AmbientSkyColor");
    StoredColor equator{m_AmbientEquatorColor};
    transfer.Transfer(equator, "m_AmbientEquatorColor");
    StoredColor ground{m_AmbientGroundColor};
    transfer.Transfer(ground, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", 0x800);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection", 0x800);
    StoredSH probe{m_AmbientProbe};
    transfer.Transfer(probe, "m_AmbientProbe");
    StoredSH probeInGamma{m_AmbientProbeInGamma};
    transfer.Transfer(probeInGamma, "m_AmbientProbeInGamma");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection", 0x800);
    transfer.Transfer(m_Sun, "m_Sun");
    // Fog off, linear, exponential, squared exponential; the ambient modes;
    // fog distances and density the fog parameters are made from.
    CheckStoredEnumeration(transfer, m_FogMode, "m_FogMode", 0, 3, 3);
    CheckStoredEnumeration(transfer, m_AmbientMode, "m_AmbientMode",
                           {kAmbientSkybox, kAmbientTrilight, kAmbientFlat, kAmbientCustom}, int(kAmbientSkybox));
    CheckStoredFloat(transfer, m_FogDensity, "m_FogDensity", kMaxStoredCoordinate, 0.01f);
    CheckStoredFloat(transfer, m_LinearFogStart, "m_LinearFogStart", kMaxStoredCoordinate, 0.0f);
    CheckStoredFloat(transfer, m_LinearFogEnd, "m_LinearFogEnd", kMaxStoredCoordinate, 300.0f);
    // Colours past any HDR colour; brightness factors past those the
    // lighting offers; a reflection cubemap larger than any device makes.
    CheckStoredColor(transfer, m_FogColor, "m_FogColor", ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    CheckStoredColor(transfer, m_AmbientSkyColor, "m_AmbientSkyColor", ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f));
    CheckStoredColor(transfer, m_AmbientEquatorColor, "m_AmbientEquatorColor", ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f));
    CheckStoredColor(transfer, m_AmbientGroundColor, "m_AmbientGroundColor", ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f));
    CheckStoredFloatRange(transfer, m_AmbientIntensity, "m_AmbientIntensity", 0.0f, kMaxStoredLightingFactor, 1.0f,
                          StoredRangeRead::Fallback);
    CheckStoredFloatRange(transfer, m_ReflectionIntensity, "m_ReflectionIntensity", 0.0f, kMaxStoredLightingFactor, 1.0f,
                          StoredRangeRead::Fallback);
    CheckStoredFloatRange(transfer, m_HaloStrength, "m_HaloStrength", 0.0f, 1.0f, kDefaultHaloStrength,
                          StoredRangeRead::Fallback);
    CheckStoredFloatRange(transfer, m_FlareStrength, "m_FlareStrength", 0.0f, kMaxStoredLightingFactor,
                          kDefaultFlareStrength, StoredRangeRead::Fallback);
    CheckStoredFloatRange(transfer, m_FlareFadeSpeed, "m_FlareFadeSpeed", 0.0f, kMaxStoredCoordinate,
                          kDefaultFlareFadeSpeed, StoredRangeRead::Fallback);
    CheckStoredEnumeration(transfer, m_DefaultReflectionMode, "m_DefaultReflectionMode", 0, 1, 0);
    CheckStoredEnumeration(transfer, m_DefaultReflectionResolution, "m_DefaultReflectionResolution", 1,
                           kMaxStoredReflectionResolution, 128);
    CheckStoredEnumeration(transfer, m_ReflectionBounces, "m_ReflectionBounces", 1, 5, 1);

    if (transfer.IsReading() && (v1 || v2 || v4 || v5))
    {
        // Version 1 kept one ambient colour (also under its older name).
        ColorRGBAf oldAmbient(0, 0, 0, 1);
        bool haveOldAmbient = false;
        if (v1)
        {
            StoredColor stored{oldAmbient};
            transfer.Transfer(stored, "m_AmbientLight");
            haveOldAmbient = transfer.DidReadLastField();
        }
        UpgradeStored(v1, v2, v4, v5, haveOldAmbient ? &oldAmbient : nullptr);
    }
}
