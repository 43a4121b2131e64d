/*
 * Turns a light's stored settings into what the renderer consumes, and keeps lights registered
 * with the list, halo and flare managers. Setters write a field and call Precalc, which derives
 * colour, cone and texture state; placement goes through SetWorldTransform instead, which rebuilds
 * the matrix. Both drop the cached fixed-function record, so the next GetCachedFixedFunctionLight
 * refills it. Selection code (IsLightRenderable, FindBrightestLight, FindSunLight) picks lights
 * from the shared manager list, and the setup functions then push a chosen light's derived values
 * to the device and the global shader state. Those functions trust the derived values, so Precalc
 * has to run after a direct field write and before them.
 */
#include "render/lighting/Light.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/FlareManager.h"
#include "render/camera/QualitySettings.h"
#include "render/lighting/HaloManager.h"
#include "render/lighting/RenderSettings.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Texture2D.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Light)

namespace
{
// Null before CreateLightManager and after DestroyLightManager; AddToManager and FindSunLight test
// it, so lights may exist without a manager.
LightManager* g_LightManager = nullptr;

const float kDegToRad = 0.017453292f;
} // namespace

void CreateLightManager()
{
    // A second call keeps the existing manager, and with it the lights already in its list.
    if (g_LightManager == nullptr)
        g_LightManager = QuarnNew<LightManager>(kMemRenderer);
}

void DestroyLightManager()
{
    // The manager's destructor only unlinks the lights, it does not delete them. Lights that
    // outlive it can still remove themselves later, and a manager created afterwards starts with
    // an empty list.
    QuarnDelete(g_LightManager, kMemRenderer);
    g_LightManager = nullptr;
}

LightManager* GetLightManager() { return g_LightManager; }

Light::Light(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_ListNode(this)
{
    // Precalc does not compute this matrix, so it is set here; identity matches the default
    // position and rotation.
    m_WorldToLight.SetIdentity();
    Precalc();
}

Light::~Light()
{
    // The list node is a member of the light, so it must be out of the manager's list before the
    // light's memory goes away.
    m_ListNode.RemoveFromList();
    // A destroyed light leaves no halo or flare behind.
    if (m_HaloHandle != 0)
        if (HaloManager* halos = GetHaloManager())
            halos->DeleteHalo(m_HaloHandle);
    // The two handles mark "none" differently: 0 for a halo, whose handles start at 1, and -1 for
    // a flare.
    if (m_FlareHandle != -1)
        GetFlareManager().RemoveFlare(m_FlareHandle);
}

void Light::AddToManager()
{
    if (g_LightManager != nullptr)
        g_LightManager->AddLight(*this);
}

void Light::JoinUpdateManagers()
{
    // The light is placed before it becomes visible through the list. The texture is chosen again
    // here because a spot light's fallback cookie depends on whether the light is active, which
    // may have changed since the last Precalc.
    UpdateTransformCache();
    UpdateLightTexture();
    AddToManager();
}

// Only the list membership ends here. A halo or flare stays registered until SetupHalo or
// SetupFlare next runs and finds the light inactive, or until the destructor.
void Light::LeaveUpdateManagers() { RemoveFromManager(); }

bool Light::IsActiveAndEnabled() const
{
    if (!GetEnabled())
        return false;
    const Quarn::GameObject* owner = GetGameObjectPtr();
    return owner == nullptr || owner->IsActiveInHierarchy();
}

int Light::GetLayer() const
{
    const Quarn::GameObject* owner = GetGameObjectPtr();
    return owner != nullptr ? int(owner->GetLayer()) : 0;
}

void Light::UpdateTransformCache()
{
    Quarn::GameObject* owner = GetGameObjectPtr();
    Transform* transform = owner != nullptr ? owner->QueryComponent<Transform>() : nullptr;
    // Without a transform the light keeps the placement last given to SetWorldTransform.
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    // The comparison is exact on purpose of caching: an unmoved light skips the matrix rebuild and
    // keeps its fixed-function record, while the smallest movement refreshes both.
    if (position == m_WorldPosition && rotation.x == m_WorldRotation.x && rotation.y == m_WorldRotation.y &&
        rotation.z == m_WorldRotation.z && rotation.w == m_WorldRotation.w)
        return;
    SetWorldTransform(position, rotation);
}

float Light::GetImportance() const
{
    // Uses the stored colour, not the rendering colour, so the ranking does not change with the
    // active colour space. White at intensity 2 gives 2 * (0.3 + 0.59 + 0.11) = 2.
    return m_Intensity * (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b);
}

int Light::GetLightmapState() const
{
    if (m_Type == kLightArea)
        return 2;
    if (!m_ActuallyLightmapped)
        return 0;
    return m_LightmappingMode == 1 ? 1 : 2;
}

int Light::GetLightmappingMode() const { return m_Type == kLightArea ? 2 : m_LightmappingMode; }

bool Light::HasValidShape() const
{
    // CalculateLightMatrix divides by the range for point and spot lights, so a zero range has to
    // be rejected before that. A NaN range or angle fails these comparisons too.
    switch (m_Type)
    {
    case kLightPoint:
        return m_Range >= 1e-8f;
    case kLightSpot:
        return m_Range >= 0.001f && m_SpotAngle >= 0.001f;
    default:
        return true;
    }
}

int Light::GetShadowResolution() const
{
    if (m_ShadowResolution != -1)
        return m_ShadowResolution;
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

Vector3f Light::GetForward() const
{
    // Row 2 of the world-to-light rotation is the light's z axis in world space.
    return Vector3f(m_WorldToLight.Get(2, 0), m_WorldToLight.Get(2, 1), m_WorldToLight.Get(2, 2));
}

int Light::GetCookieInstanceID() const { return m_Cookie != nullptr ? m_Cookie->GetInstanceID() : 0; }

void Light::AfterLoad(int loadMode)
{
    // The cookie first: joining the light manager reads the light texture.
    m_Cookie = m_CookieReference.DereferenceChecked();
    // Loading fills the fields directly, past the setters, so the derived values are stale until
    // this call. It runs before the base class step, which may bring the light into use.
    Precalc();
    Super::AfterLoad(loadMode);
}

void Light::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored values come from scene files: the shadow resolution shifts the
    // map size, so it stays within -1..3.
    if (m_ShadowResolution < -1 || m_ShadowResolution > 3)
        m_ShadowResolution = -1;
    // Zero is a value the later checks can handle: a range of 0 fails HasValidShape for point and
    // spot lights, and an intensity of 0 fails IsLightRenderable.
    float* values[] = {&m_Intensity, &m_Range, &m_SpotAngle, &m_CookieSize, &m_ShadowStrength,
                       &m_ShadowBias, &m_ShadowNormalBias, &m_BounceIntensity};
    for (float* value : values)
        if (!std::isfinite(*value))
            *value = 0.0f;
}

void Light::Precalc()
{
    // In linear space only r, g and b are converted; alpha and intensity are used as stored. The
    // conversion comes before the multiplication because the curve is not linear: a channel of 0.5
    // at intensity 2 becomes about 0.214 * 2 = 0.428, not the converted value of 1.0.
    const bool linear = GetActiveColorSpace() == 1;
    const ColorRGBAf color = linear ? ColorRGBAf(GammaToLinearSpace(m_Color.r), GammaToLinearSpace(m_Color.g),
                                                 GammaToLinearSpace(m_Color.b), m_Color.a)
                                    : m_Color;
    m_RenderingColor = ColorRGBAf(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity,
                                  color.a * m_Intensity);
    // The default angle of 30 degrees gives half an angle of 15, a tangent of about 0.268 and a
    // cotangent of about 3.732, the field's initial value. A tangent of 0 yields 0 instead of a
    // division by zero.
    const float halfAngle = m_SpotAngle * 0.5f * kDegToRad;
    const float tangent = std::tan(halfAngle);
    m_CotanHalfSpotAngle = tangent != 0.0f ? 1.0f / tangent : 0.0f;
    // Nothing is lit beyond the range (the attenuation is 0 there), so the
    // sphere of radius range around the light holds what a spot light lights.
    m_SpotBoundingFactor = 1.0f;
    UpdateLightTexture();
    // The cached record holds the colour, range, type and spot angle, each of which may just have
    // changed.
    m_FixedFunctionCacheValid = false;
}

void Light::SetType(int type)
{
    // The type selects the light texture, matrix kind and keyword, which Precalc refreshes through
    // UpdateLightTexture.
    m_Type = type;
    Precalc();
}

void Light::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    Precalc();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    Precalc();
}

void Light::SetRange(float range)
{
    m_Range = range;
    Precalc();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    Precalc();
}

void Light::SetCookie(Texture* cookie)
{
    m_Cookie = cookie;
    Precalc();
}

// Precalc is not needed here, since nothing it computes depends on the placement. The
// fixed-function record does contain the position and direction, so the cache is dropped.
void Light::SetWorldTransform(const Vector3f& position, const Quaternionf& rotation)
{
    m_WorldPosition = position;
    m_WorldRotation = rotation;
    m_WorldToLight.SetInverseOfTR(position, rotation);
    m_FixedFunctionCacheValid = false;
}

void Light::UpdateLightTexture()
{
    switch (m_Type)
    {
    case kLightPoint:
        m_LightTexture = m_Cookie != nullptr ? m_Cookie : static_cast<Texture*>(BuiltinTextures::GetAttenuationTexture());
        m_LightTextureMatrixKind = kLightMatrixPoint;
        m_LightKeyword = m_Cookie != nullptr ? kKeywordPointCookie : kKeywordPoint;
        break;
    case kLightDirectional:
        // Without a cookie the texture is null and the matrix kind is none, so the setup functions
        // write neither a texture nor a matrix for this light.
        m_LightTexture = m_Cookie;
        m_LightTextureMatrixKind = m_Cookie != nullptr ? kLightMatrixDirectional : kLightMatrixNone;
        m_LightKeyword = m_Cookie != nullptr ? kKeywordDirectionalCookie : kKeywordDirectional;
        break;
    case kLightSpot:
        if (m_Cookie != nullptr)
            m_LightTexture = m_Cookie;
        else
        {
            // The shared spot cookie from the render settings is looked up only for an active
            // light. An inactive spot light without its own cookie gets null until the texture is
            // chosen again, as JoinUpdateManagers does.
            const RenderSettings* settings = IsActiveAndEnabled() ? GetRenderSettingsPtr() : nullptr;
            m_LightTexture = settings != nullptr ? settings->GetSpotCookie() : nullptr;
        }
        m_LightTextureMatrixKind = kLightMatrixSpot;
        m_LightKeyword = kKeywordSpot;
        break;
    // Area lights and unknown types keep the texture, matrix kind and keyword of the type they had
    // before.
    default:
        break;
    }
}

void Light::SetupHalo()
{
    HaloManager* halos = GetHaloManager();
    if (m_DrawHalo && IsActiveAndEnabled() && halos != nullptr)
    {
        const RenderSettings* settings = GetRenderSettingsPtr();
        const float h = settings != nullptr ? settings->m_HaloStrength : RenderSettings::kDefaultHaloStrength;
        // The handle is kept between calls, so repeated calls update one halo instead of adding
        // more.
        if (m_HaloHandle == 0)
            m_HaloHandle = halos->AddHalo();
        if (m_HaloHandle == 0)
            return;
        // The strength h enters twice: gamma-converted as a brightness factor, and unconverted in
        // the size. With h = 0.5, range 10 and intensity 1, the colour is scaled by about 0.735
        // and the size is 5 world units.
        const float g = LinearToGammaSpace(h) * m_Intensity;
        const ColorRGBA32 color =
            ColorRGBA32::FromColorRGBAf(ColorRGBAf(m_Color.r * g, m_Color.g * g, m_Color.b * g, m_Color.a * g));
        // The layer becomes a one-bit mask, for example layer 5 gives 32. The & 31 keeps the shift
        // within the 32 bits of the type.
        halos->UpdateHalo(m_HaloHandle, color, int(1u << (uint32_t(GetLayer()) & 31u)), m_WorldPosition, h * m_Range);
        return;
    }
    if (m_HaloHandle != 0)
    {
        if (halos != nullptr)
            halos->DeleteHalo(m_HaloHandle);
        // Cleared even when no halo manager exists, so a later call adds a new halo instead of
        // updating a stale handle.
        m_HaloHandle = 0;
    }
}

void Light::SetupFlare()
{
    if (m_Flare != nullptr && IsActiveAndEnabled())
    {
        FlareManager& flares = GetFlareManager();
        if (m_FlareHandle == -1)
            m_FlareHandle = flares.AddFlare();
        const RenderSettings* settings = GetRenderSettingsPtr();
        const float strength = settings != nullptr ? settings->m_FlareStrength : RenderSettings::kDefaultFlareStrength;
        const float fadeSpeed =
            settings != nullptr ? settings->m_FlareFadeSpeed : RenderSettings::kDefaultFlareFadeSpeed;
        const bool directional = m_Type == kLightDirectional;
        const ColorRGBAf color(m_Color.r * m_Intensity, m_Color.g * m_Intensity, m_Color.b * m_Intensity,
                               m_Color.a * m_Intensity);
        // A directional light has no meaningful position, so its direction takes that argument and
        // the flag says which one is passed. The colour is the stored one times intensity, without
        // the colour space conversion of the rendering colour.
        flares.UpdateFlare(m_FlareHandle, m_Flare, directional ? GetForward() : m_WorldPosition, directional, color,
                           int(1u << (uint32_t(GetLayer()) & 31u)), 6, strength, fadeSpeed);
        return;
    }
    if (m_FlareHandle != -1)
    {
        GetFlareManager().RemoveFlare(m_FlareHandle);
        // Back to "none", so the flare is not removed twice and the next visible call adds a new
        // one.
        m_FlareHandle = -1;
    }
}

void Light::GetFixedFunctionLight(GfxVertexLight& out) const
{
    // Fields a light type does not fill stay zero.
    out = GfxVertexLight();
    const Vector3f forward = GetForward();
    switch (m_Type)
    {
    case kLightSpot:
    case kLightPoint:
        // The w component tells the kinds apart: 1 for a position here, 0 for the direction stored
        // by directional lights.
        out.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0f);
        out.spotDirection =
            m_Type == kLightSpot ? Vector4f(forward.x, forward.y, forward.z, 0.0f) : Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        out.quadAtten = GetQuadraticAttenuation(m_Range);
        out.spotAngle = m_Type == kLightSpot ? m_SpotAngle : -1.0f;
        break;
    case kLightDirectional:
        out.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        out.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        out.quadAtten = 0.0f;
        out.spotAngle = -1.0f;
        break;
    case kLightArea:
        // Returns before the colour, range and type are filled, so an area light's record stays
        // entirely zero.
        return;
    default:
        LogOutput("Unsupported light type", 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
        return;
    }
    out.color = Vector4f(m_RenderingColor.r, m_RenderingColor.g, m_RenderingColor.b, m_RenderingColor.a);
    out.range = m_Range;
    out.type = m_Type;
}

GfxVertexLight& Light::GetCachedFixedFunctionLight()
{
    // Callers get a reference to the cache itself, and SetupFixedFunctionLight overwrites its
    // colour. The colour found here may therefore carry the fade of an earlier call.
    if (!m_FixedFunctionCacheValid)
    {
        GetFixedFunctionLight(m_FixedFunctionLight);
        m_FixedFunctionCacheValid = true;
    }
    return m_FixedFunctionLight;
}

bool IsLightRenderable(const Light& light, uint32_t cullingMask)
{
    if (light.m_Type == kLightArea)
        return false;
    if (light.m_ActuallyLightmapped && light.m_LightmappingMode != 1)
        return false;
    if ((light.m_CullingMask & cullingMask) == 0)
        return false;
    if (light.m_Intensity < 0.001f)
        return false;
    return light.HasValidShape();
}

int FindBrightestLight(Light* const* lights, int count)
{
    int best = -1;
    // Starting below zero lets a light of importance 0 still win over having none. The strict
    // comparison further down keeps the earlier light on a tie.
    float bestValue = -1.0f;
    for (int i = 0; i < count; ++i)
    {
        const Light& light = *lights[i];
        if (light.m_RenderMode == kLightRenderModeNotImportant)
            continue;
        float value = light.GetImportance();
        // A shadow-casting light of importance 1 counts as 16 and so beats an unshadowed one of
        // importance 10.
        if (light.m_ShadowType != 0)
            value *= 16.0f;
        if (value > bestValue)
        {
            bestValue = value;
            best = i;
        }
    }
    return best;
}

Light* FindSunLight(bool onlyRenderable)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr || manager->GetAllLights().IsEmpty())
        return nullptr;
    dynamic_array<Light*> directional(kMemTempAlloc);
    directional.reserve(8);
    List<Light>& all = manager->GetAllLights();
    for (ListNode<Light>* node = all.Begin(); node != all.End(); node = node->GetNext())
    {
        Light& light = *node->GetOwner();
        if (light.m_Type != kLightDirectional)
            continue;
        // With all mask bits set, only a light whose own culling mask is 0 fails the layer test;
        // the other renderability rules apply as usual.
        if (onlyRenderable && !IsLightRenderable(light, 0xFFFFFFFFu))
            continue;
        directional.push_back(&light);
    }
    // The index refers to the filtered array, not to the manager's list. It is -1 when no
    // directional light passed or all of them are marked not important.
    const int best = FindBrightestLight(directional.data(), int(directional.size()));
    return best >= 0 ? directional[size_t(best)] : nullptr;
}

float GetLightImportanceBias(int renderMode)
{
    switch (renderMode)
    {
    case kLightRenderModeImportant:
        return 1000.0f;
    case kLightRenderModeNotImportant:
        return -1000.0f;
    default:
        return 0.0f;
    }
}

float GetQuadraticAttenuation(float range) { return 25.0f / (range * range); }

float CalculateLightFalloff(const Light& light, float sqrDistance)
{
    // At range 10 the factor is 25 / 100 = 0.25. A squared distance of 4 gives 1 / (1 + 1) = 0.5,
    // and at the full range the result is 1/26, not 0.
    return 1.0f / (1.0f + GetQuadraticAttenuation(light.m_Range) * sqrDistance);
}

void CalculateLightMatrix(const Light& light, const Matrix4x4f& worldToLight, Matrix4x4f& out)
{
    Matrix4x4f scale;
    // The matrices are applied right to left: the world point first goes into light space, then is
    // scaled, then projected or shifted.
    switch (light.m_LightTextureMatrixKind)
    {
    case kLightMatrixSpot:
    {
        const float inverseRange = 1.0f / light.m_Range;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        Matrix4x4f projection;
        projection.SetIdentity();
        projection.Get(3, 0) = 0.0f;
        projection.Get(3, 1) = 0.0f;
        // The last row makes w = 2 * z * tan(half angle), so x / w and y / w run from -0.5 to 0.5
        // across the cone at any depth. With a 90 degree spot the cotangent is 1, and the edge
        // point x = 1, z = 1 gives w = 2 and x / w = 0.5. The range scale cancels out in that
        // division.
        projection.Get(3, 2) = 2.0f / light.m_CotanHalfSpotAngle;
        projection.Get(3, 3) = 0.0f;
        Matrix4x4f scaled;
        MultiplyMatrices4x4(&scale, &worldToLight, &scaled);
        MultiplyMatrices4x4(&projection, &scaled, &out);
        break;
    }
    case kLightMatrixPoint:
    {
        const float inverseRange = 1.0f / light.m_Range;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        MultiplyMatrices4x4(&scale, &worldToLight, &out);
        break;
    }
    case kLightMatrixDirectional:
    {
        const float inverseSize = 1.0f / light.m_CookieSize;
        // The zero z scale drops the depth, so the cookie is the same all along the light's
        // direction.
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
        Matrix4x4f bias;
        // Puts the light's position at the centre of the cookie. With a size of 10, light-space x
        // of -5, 0 and 5 map to 0, 0.5 and 1.
        bias.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        Matrix4x4f scaled;
        MultiplyMatrices4x4(&scale, &worldToLight, &scaled);
        MultiplyMatrices4x4(&bias, &scaled, &out);
        break;
    }
    default:
        break;
    }
}

void SetupLightColorAndTexture(const Light& light, float fade, GlobalShaderProperties& state)
{
    GfxDevice& device = GetGfxDevice();
    const ColorRGBAf& color = light.m_RenderingColor;
    static const BuiltinVectorHandle lightColor("_LightColor0");
    lightColor.Set(device.GetBuiltinParamValues(),
                   Vector4f(color.r * fade, color.g * fade, color.b * fade, color.a * fade));
    // A light without a texture leaves the sheet's earlier `_LightTexture0` entry in place.
    if (light.m_LightTexture != nullptr)
    {
        static FastPropertyName lightTexture;
        // The static name is resolved on the first call that needs it and reused afterwards; -1
        // marks it as unresolved.
        if (lightTexture.index == -1)
            lightTexture.Init("_LightTexture0");
        state.GetSheet().SetTexture(lightTexture, light.m_LightTexture);
    }
}

void SetupForwardAddLight(const Light& light, float fade, GlobalShaderProperties& state)
{
    GfxDevice& device = GetGfxDevice();
    static const BuiltinVectorHandle lightPosition("_WorldSpaceLightPos0");
    if (light.m_Type == kLightDirectional)
    {
        // Negated so that the vector points towards the light, not along its rays. As in the
        // fixed-function record, w is 0 for a direction and 1 for a position.
        const Vector3f forward = light.GetForward();
        lightPosition.Set(device.GetBuiltinParamValues(), Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
    }
    else
        lightPosition.Set(device.GetBuiltinParamValues(),
                          Vector4f(light.m_WorldPosition.x, light.m_WorldPosition.y, light.m_WorldPosition.z, 1.0f));
    int index = -1;
    // The matrix is written straight into the device's parameter storage. For a directional light
    // without a cookie nothing is written, so the previous contents remain.
    if (FindBuiltinMatrixParam("_LightMatrix0", &index))
        CalculateLightMatrix(light, light.m_WorldToLight, device.GetBuiltinParamValues().GetWritableMatrixParam(index));
    // Clears the keyword a previous light left on, so that of this range only the current light's
    // stays enabled. The loop relies on the light keywords being numbered consecutively between
    // these two.
    for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        state.keywords.Disable(keyword);
    state.keywords.Enable(light.m_LightKeyword);
    SetupLightColorAndTexture(light, fade, state);
}

void SetupFixedFunctionLight(GfxDevice& device, Light& light, int index, float fade)
{
    GfxVertexLight& record = light.GetCachedFixedFunctionLight();
    const ColorRGBAf& color = light.m_RenderingColor;
    // Computed from the rendering colour and not from the record's own, so fades do not add up:
    // two calls with 0.5 both give half brightness. Alpha is fixed at 1 here.
    record.color = Vector4f(color.r * fade, color.g * fade, color.b * fade, 1.0f);
    device.SetLight(index, record);
}

void SetLightScissorRect(const Rectf& lightRect, const Rectf& cameraPixelRect, bool relative, GfxDevice& device)
{
    float x = lightRect.x * cameraPixelRect.width;
    float y = lightRect.y * cameraPixelRect.height;
    const float width = lightRect.width * cameraPixelRect.width;
    const float height = lightRect.height * cameraPixelRect.height;
    if (!relative)
    {
        x += cameraPixelRect.x;
        y += cameraPixelRect.y;
    }
    RectInt rect;
    rect.x = int(std::floor(x + 0.5f));
    rect.y = int(std::floor(y + 0.5f));
    // The size is the difference of the rounded edges, not the rounded width. With x = 10.4 and
    // width 5.3 the edges are 10 and 16, giving 6 pixels, while rounding the width alone would
    // give 5.
    rect.width = int(x + width + 0.5f) - rect.x;
    rect.height = int(y + height + 0.5f) - rect.y;
    // The flip needs the final pixel rect, so it follows the rounding and comes right before the
    // rect is set.
    FlipRectForDevice(device, rect);
    device.SetScissorRect(rect);
}

void RestoreScissorRect(bool wasEnabled, const RectInt& rect, GfxDevice& device)
{
    // The rect is used only if the scissor was on, so a caller saves both the flag and the rect
    // before calling SetLightScissorRect.
    if (wasEnabled)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}

bool GetSoftVegetationEnabled()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings the answer is false.
    return quality != nullptr && quality->GetCurrent().softVegetation;
}
