/*
 * Keeps the fog, ambient, halo, spot cookie and default reflection settings and pushes them into
 * state that rendering shares: the global property sheet, the shader keywords, the device's
 * built-in parameters and the reflection-probe manager. AfterLoad runs the whole chain once the
 * stored values are in, repairing a spot cookie that does not resolve before it applies the rest.
 * The Apply and Update methods each derive one group of values from the members, so a changed
 * member shows in that shared state after its method has run again. Colours are stored unconverted
 * and brought to the working colour space when they are used.
 */
#include "render/lighting/RenderSettings.h"
#include "core/math/ColorSpace.h"
#include "files/BuiltinResources.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "render/lighting/ObjectLighting.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/Cubemap.h"
#include "render/textures/Texture2D.h"
#include "scene/ClassRegistry.h"
#include "scene/ManagerContext.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cmath>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(RenderSettings)

namespace
{
// Reset looks this name up for an instance ID and AfterLoad loads the resource by it, so both end
// at the same built-in texture.
const char* const kSpotCookieName = "Soft.psd";

bool IsLinear() { return GetActiveColorSpace() == 1; }

// A colour in the working space: r, g, b to linear in linear colour space.
ColorRGBAf ToWorkingSpace(const ColorRGBAf& c)
{
    // Alpha is passed through unchanged in both colour spaces.
    if (!IsLinear())
        return c;
    return ColorRGBAf(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a);
}

// (colour.rgb x intensity in working space, colour.a x intensity).
ColorRGBAf ScaledAmbient(const ColorRGBAf& color, float intensity)
{
    // The colour is converted before the multiplication, so the intensity scales the working-space
    // value linearly and is not itself converted.
    const ColorRGBAf w = ToWorkingSpace(color);
    return ColorRGBAf(w.r * intensity, w.g * intensity, w.b * intensity, color.a * intensity);
}

Vector4f Splat(float v) { return Vector4f(v, v, v, v); }
Vector4f ToVector(const ColorRGBAf& c) { return Vector4f(c.r, c.g, c.b, c.a); }

// Callers keep the result in a function-local static, so the name is resolved on the first call
// and reused afterwards.
FastPropertyName PropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

int SpotCookieInstanceID()
{
    return GetBuiltinResourceTable().FindInstanceID(ClassID::Texture2D, kSpotCookieName);
}
} // namespace

RenderSettings* GetRenderSettingsPtr()
{
    return static_cast<RenderSettings*>(GetManagerPtrFromTable(kRenderSettingsSlot));
}

// Requires the manager slot to be filled, as the pointer is dereferenced without a test; use
// GetRenderSettingsPtr where the settings may be absent.
RenderSettings& GetRenderSettings() { return *GetRenderSettingsPtr(); }

RenderSettings::RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    // SetDefaultValues does not touch the three probes, so they are cleared here before any of
    // them can be read.
    m_AmbientProbe.SetZero();
    m_AmbientProbeInGamma.SetZero();
    m_ComputedAmbientProbe.SetZero();
    SetDefaultValues();
}

// The settings' default values, shared by construction and reset.
void RenderSettings::SetDefaultValues()
{
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    // Mode 3 picks the exp2 keyword in ApplyFog, but it counts only while m_Fog is true.
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_HaloStrength = kDefaultHaloStrength;
    m_FlareStrength = kDefaultFlareStrength;
    m_FlareFadeSpeed = kDefaultFlareFadeSpeed;
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
}

void RenderSettings::InitializeClass()
{
    // Data stored under the older field names is read into the present members through these
    // conversions.
    RegisterAllowNameConversion("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterAllowNameConversion("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    CreateLightManager();
    CreateReflectionProbes();
}

// The object references are set here rather than in SetDefaultValues, which the constructor also
// runs; construction therefore needs no lookup in the built-in resource table.
void RenderSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetDefaultValues();
    m_HaloTexture = PPtr<Texture2D>();
    m_SpotCookie = PPtr<Texture2D>(SpotCookieInstanceID());
    m_CustomReflection = PPtr<Cubemap>();
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // An end before the start is moved just past it: start 50 with end 20 gives end 50.01. Equal
    // values pass unchanged, and ApplyFog guards its division against that zero range.
    if (m_LinearFogEnd < m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// The steps run from the oldest format to the newest and build on each other: the first one sets
// the mode to flat, which the later steps test. Each flag is tested separately, so data from the
// oldest format needs all of them set.
void RenderSettings::UpgradeStored(int atMost1, int atMost2, int atMost4, int atMost5, const ColorRGBAf* oldAmbient)
{
    if (atMost1)
    {
        if (oldAmbient != nullptr)
            m_AmbientSkyColor = *oldAmbient;
        // The older format had a single ambient colour, so all three bands receive it. When no old
        // colour is passed, the sky colour already held is spread instead.
        m_AmbientEquatorColor = m_AmbientSkyColor;
        m_AmbientGroundColor = m_AmbientSkyColor;
        m_AmbientMode = kAmbientFlat;
    }
    if (atMost2)
        m_AmbientProbeInGamma = m_AmbientProbe;
    if (atMost4 && m_AmbientMode == kAmbientFlat)
        m_AmbientSkyColor = m_AmbientEquatorColor;
    if (atMost5)
    {
        // In the skybox and custom modes UpdateAmbientProbe turns the intensity from gamma to
        // linear, so the stored value is moved to gamma here and the probe keeps its earlier
        // strength.
        if (m_AmbientMode != kAmbientTrilight && IsLinear())
            m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
        m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
    }
}

void RenderSettings::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    static const FastPropertyName attenuation = PropertyName("_LightTextureB0");
    GetGlobalShaderProperties().GetSheet().SetTexture(attenuation, BuiltinTextures::GetAttenuationTexture());
    // The reference is replaced when it no longer resolves to a texture. The new ID is kept in the
    // member, so GetSpotCookie finds the built-in cookie later; without that resource the
    // reference becomes 0.
    if (m_SpotCookie.DereferenceChecked() == nullptr)
    {
        Texture2D* cookie = GetBuiltinResourceTable().GetResource<Texture2D>(kSpotCookieName);
        m_SpotCookie = PPtr<Texture2D>(cookie != nullptr ? cookie->GetInstanceID() : 0);
    }
    UpdateAmbientProbe();
    ApplyFog();
    ApplyHaloTexture();
    if (IsGfxDevice())
        GetGfxDevice().DisableLights(0);
    // Lights read from the same file set themselves up when they load.
    if ((loadMode & 1) == 0)
        UpdateAllLights();
    ApplyDefaultReflection();
}

void RenderSettings::UpdateAmbientProbe()
{
    SphericalHarmonicsL2& probe = m_ComputedAmbientProbe;
    // The Add calls below accumulate, so without clearing first each update would add to the
    // previous result.
    probe.SetZero();
    const bool linear = IsLinear();
    // Skybox mode without a material does not stop here: it falls through to the colour path and
    // is treated like flat ambient.
    if ((m_AmbientMode == kAmbientSkybox && GetSkyboxMaterial() != nullptr) || m_AmbientMode == kAmbientCustom)
    {
        const float scale = linear ? GammaToLinearSpace(m_AmbientIntensity) : m_AmbientIntensity;
        probe.AddWeighted(linear ? m_AmbientProbe : m_AmbientProbeInGamma, scale);
        return;
    }
    ColorRGBAf sky = ScaledAmbient(m_AmbientSkyColor, m_AmbientIntensity);
    ColorRGBAf equator = ScaledAmbient(m_AmbientEquatorColor, m_AmbientIntensity);
    ColorRGBAf ground = ScaledAmbient(m_AmbientGroundColor, m_AmbientIntensity);
    // With the three bands equal, both differences below are zero and only the uniform term
    // remains.
    if (m_AmbientMode == kAmbientSkybox || m_AmbientMode == kAmbientFlat)
        equator = ground = sky;
    // The equator colour is the uniform base, and the lights from above and below add just the
    // difference to sky and ground. With the default colours in gamma space, red has base 0.114,
    // +0.098 from above and -0.067 from below; the negative light darkens the underside.
    probe.AddAmbientLight(equator);
    probe.AddDirectionalLight(Vector3f(0, 1, 0),
                              ColorRGBAf(sky.r - equator.r, sky.g - equator.g, sky.b - equator.b, 0.0f));
    probe.AddDirectionalLight(Vector3f(0, -1, 0),
                              ColorRGBAf(ground.r - equator.r, ground.g - equator.g, ground.b - equator.b, 0.0f));
}

void RenderSettings::ApplyFog()
{
    // Fog that is switched off becomes mode 0, which keeps the far start and end, zero density and
    // zero parameters below and leaves all three keywords off.
    const int mode = m_Fog ? m_FogMode : 0;
    s_CurrentFogMode = mode;
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    Vector4f params(0, 0, 0, 0);
    if (mode != 0)
    {
        start = m_LinearFogStart;
        end = m_LinearFogEnd;
        density = m_FogDensity;
        params.x = density * 1.2011224f;
        params.y = density * 1.442695f;
        const float range = end - start;
        // The range test avoids dividing by zero when start and end meet. Otherwise distance * z +
        // w falls from 1 at the start to 0 at the end: for 0 and 300, z is -1/300 and w is 1, so
        // distance 150 gives 0.5.
        if (mode == 1 && std::fabs(range) > 0.0001f)
        {
            params.z = -1.0f / range;
            params.w = end / range;
        }
    }
    if (IsGfxDevice())
    {
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        static const BuiltinVectorHandle fogStart("quarn_FogStart");
        static const BuiltinVectorHandle fogEnd("quarn_FogEnd");
        static const BuiltinVectorHandle fogDensity("quarn_FogDensity");
        static const BuiltinVectorHandle fogParams("quarn_FogParams");
        static const BuiltinVectorHandle fogColor("quarn_FogColor");
        fogStart.Set(values, Splat(start));
        fogEnd.Set(values, Splat(end));
        fogDensity.Set(values, Splat(density));
        fogParams.Set(values, params);
        fogColor.Set(values, ToVector(ToWorkingSpace(m_FogColor)));
    }
    ShaderKeywordSet& keywords = GetGlobalShaderProperties().keywords;
    // All three are cleared first so that a change of mode cannot leave two fog keywords enabled;
    // a mode outside 1 to 3 leaves none.
    keywords.Disable(kKeywordFogLinear);
    keywords.Disable(kKeywordFogExp);
    keywords.Disable(kKeywordFogExp2);
    if (mode == 1)
        keywords.Enable(kKeywordFogLinear);
    else if (mode == 2)
        keywords.Enable(kKeywordFogExp);
    else if (mode == 3)
        keywords.Enable(kKeywordFogExp2);
}

void RenderSettings::SetupAmbient() const
{
    if (!IsGfxDevice())
        return;
    // The three stored colours are sent whatever the ambient mode is, whereas UpdateAmbientProbe
    // replaces equator and ground with the sky colour in its flat case.
    const ColorRGBAf sky = ScaledAmbient(m_AmbientSkyColor, m_AmbientIntensity);
    const ColorRGBAf equator = ScaledAmbient(m_AmbientEquatorColor, m_AmbientIntensity);
    const ColorRGBAf ground = ScaledAmbient(m_AmbientGroundColor, m_AmbientIntensity);
    GfxDevice& device = GetGfxDevice();
    device.SetAmbient(ColorRGBAf(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f));
    static const BuiltinVectorHandle ambientSky("quarn_AmbientSky");
    static const BuiltinVectorHandle ambientEquator("quarn_AmbientEquator");
    static const BuiltinVectorHandle ambientGround("quarn_AmbientGround");
    ambientSky.Set(device.GetBuiltinParamValues(), ToVector(sky));
    ambientEquator.Set(device.GetBuiltinParamValues(), ToVector(equator));
    ambientGround.Set(device.GetBuiltinParamValues(), ToVector(ground));
}

// Unlike ScaledAmbient, this scales the stored colour without converting it to the working space.
ColorRGBAf RenderSettings::GetScaledAmbientColor() const
{
    const float s = m_AmbientIntensity;
    return ColorRGBAf(m_AmbientSkyColor.r * s, m_AmbientSkyColor.g * s, m_AmbientSkyColor.b * s,
                      m_AmbientSkyColor.a * s);
}

// Applies the fog at once, so the keywords and device values never lag behind the flag set here.
void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    ApplyFog();
}

float RenderSettings::CalcFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0f;
    const float d = m_FogDensity;
    // Squared exponential fog, 0 at the viewer and approaching 1 far away: density 0.01 at
    // distance 100 gives 1 - exp(-1), about 0.63.
    return 1.0f - std::exp(-(d * d * distance * distance));
}

Texture2D* RenderSettings::GetSpotCookie() const { return m_SpotCookie.DereferenceChecked(); }

Light* RenderSettings::GetSun() const
{
    // The stored reference is taken only when it names a light.
    if (Light* sun = m_Sun.DereferenceChecked())
        return sun;
    return FindSunLight(false);
}

Quarn::Material* RenderSettings::GetSkyboxMaterial() const { return m_SkyboxMaterial.DereferenceChecked(); }

// Stores just the reference, and null clears it. In skybox mode the ambient probe depends on
// whether a material is present, so it keeps its old values until UpdateAmbientProbe runs.
void RenderSettings::SetSkyboxMaterial(Quarn::Material* material)
{
    m_SkyboxMaterial = PPtr<Quarn::Material>(material != nullptr ? material->GetInstanceID() : 0);
}

void RenderSettings::ApplyHaloTexture()
{
    static const FastPropertyName falloff = PropertyName("_HaloFalloff");
    Texture2D* halo = m_HaloTexture.DereferenceChecked();
    if (halo == nullptr)
        halo = BuiltinTextures::GetHaloTexture();
    GetGlobalShaderProperties().GetSheet().SetTexture(falloff, halo);
}

void RenderSettings::UpdateAllLights()
{
    // Every light object, disabled ones too (their halos and flares go), so
    // the class registry's query rather than the light manager's list, which
    // holds only the enabled lights.
    dynamic_array<Object*> lights(kMemTempAlloc);
    CollectObjectsOfClass(Light::kClassID, &lights, false);
    for (Object* object : lights)
    {
        // The cast relies on the query above having asked for the light class.
        Light* light = static_cast<Light*>(object);
        light->UpdateLightTexture();
        light->SetupHalo();
        light->SetupFlare();
    }
}

void RenderSettings::ApplyDefaultReflection()
{
    // Mode 0 takes the generated skybox cube and any other mode the custom one. A reference that
    // does not resolve is passed on as texture 0, which selects the manager's fallback cube.
    Cubemap* texture = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.DereferenceChecked()
                                                    : m_CustomReflection.DereferenceChecked();
    // The manager exists only between the class's initialise and clean-up hooks, so outside that
    // span the call does nothing.
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->SetDefaultTexture(texture != nullptr ? texture->GetTextureID() : TextureID(0), m_ReflectionIntensity);
}
