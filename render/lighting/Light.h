#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Quaternion.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "core/utility/LinkedList.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "scene/Behaviour.h"
#include "scene/ClassIDs.h"
#include "scene/PPtr.h"
#include "render/lighting/LightingTransfer.h"
#include "serialize/ObjectTransfers.h"
#include "serialize/StoredValueChecks.h"
#include <cstdint>

class GfxDevice;
class Texture;
struct FlareAsset;
struct GlobalShaderProperties;
struct RectInt;

// Light kinds.
enum LightType
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

// Render modes of a light: how strongly it competes for per-pixel lighting.
enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// How the light texture is placed over the world (`_LightMatrix0`).
enum LightTextureMatrixKind
{
    kLightMatrixSpot = 0,        // spot projection
    kLightMatrixPoint = 1,       // scaled by the range
    kLightMatrixDirectional = 2, // one cookie repetition per cookie size
    kLightMatrixNone = 3,        // nothing is written
};

// A light as culling and the render loops read it: a behaviour that is in
// the light manager's list while it is enabled on an active game object
// (Light::AddToManager and RemoveFromManager put a light without a game
// object in and out directly), and leaves it when disabled or destroyed.
//
// The values the render code reads derived (rendering colour, spot
// cotangent, spot bounding factor, world position and world-to-light matrix,
// light texture and keyword) are kept current by the setters below, which
// also drop the fixed-function cache; a light on a game object takes its
// position and rotation from the transform when it joins and whenever a
// camera gathers it. Code that writes a field directly calls Light::Precalc
// afterwards.
class Light : public Behaviour
{
    QUARN_DECLARE_OBJECT(Light, Behaviour)
public:
    Light(MemLabelIdentifier label, ObjectCreationMode mode);
    Light() : Light(kMemBaseObject, kCreateObjectDefault) {}
    ~Light() override;
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    // Appends the light to the light manager's list (once).
    void AddToManager();
    void RemoveFromManager() { m_ListNode.RemoveFromList(); }
    bool IsInManager() const { return m_ListNode.IsInList(); }
    // The behaviour's hooks: joining and leaving the light manager.
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;
    // Enabled, on an active game object (or on none).
    bool IsActiveAndEnabled() const;
    // The game object's layer, 0 without one.
    int GetLayer() const;
    // The world position and rotation from the game object's transform, when
    // the light has one and they changed.
    void UpdateTransformCache();

    // Intensity times the luminance (0.3 r + 0.59 g + 0.11 b) of the colour.
    float GetImportance() const;
    // 2 for area lights; else 0 when not actually lightmapped; else 1 when
    // the lightmapping mode is 1 (baked and still real-time), 2 otherwise.
    int GetLightmapState() const;
    // 2 for area lights, else the lightmapping mode.
    int GetLightmappingMode() const;
    // Point lights need a range of at least 1e-8, spot lights a range and
    // spot angle of at least 0.001; directional lights always pass.
    bool HasValidShape() const;
    // The light's own shadow resolution, or the quality level's for -1.
    int GetShadowResolution() const;
    bool HasCookie() const { return m_Cookie != nullptr; }
    // The light's forward axis (local +z) in world space.
    Vector3f GetForward() const;

    // Recomputes every derived value from the fields and drops the
    // fixed-function cache.
    void Precalc();
    void SetType(int type);
    void SetColor(const ColorRGBAf& color);
    void SetIntensity(float intensity);
    void SetRange(float range);
    void SetSpotAngle(float angle);
    void SetCookie(Texture* cookie);
    // Places the light: world position and rotation (no scale).
    void SetWorldTransform(const Vector3f& position, const Quaternionf& rotation);

    // Light texture, matrix kind and keyword from type and cookie.
    void UpdateLightTexture();
    // Registers, updates or releases the light's halo and flare with their
    // managers, as the light's visibility and settings say.
    void SetupHalo();
    void SetupFlare();
    // The fixed-function record of the light (zeroed first); an area light
    // leaves the rest at zero, another unknown type reports
    // "Unsupported light type".
    void GetFixedFunctionLight(GfxVertexLight& out) const;
    // The cached record, filled on first use.
    GfxVertexLight& GetCachedFixedFunctionLight();

    Matrix4x4f m_WorldToLight;
    Vector3f m_WorldPosition = Vector3f(0, 0, 0);
    Quaternionf m_WorldRotation = Quaternionf::identity();
    int m_ShadowType = 0; // 0 none, 1 hard, 2 soft
    // 0..3, or -1 for the quality level's.
    int m_ShadowResolution = -1;
    float m_ShadowStrength = 1.0f;
    float m_ShadowBias = 0.05f;
    float m_ShadowNormalBias = 0.4f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    // What the shaders receive: colour (in the active colour space) times
    // intensity.
    ColorRGBAf m_RenderingColor = ColorRGBAf(1, 1, 1, 1);
    const FlareAsset* m_Flare = nullptr;
    Texture* m_Cookie = nullptr;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    float m_Intensity = 1.0f;
    float m_BounceIntensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    // The world size a directional light's cookie covers.
    float m_CookieSize = 10.0f;
    // Cotangent of half the spot angle.
    float m_CotanHalfSpotAngle = 3.7320508f;
    // A spot light's bounding sphere has radius range times this factor.
    float m_SpotBoundingFactor = 1.0f;
    int m_RenderMode = kLightRenderModeAuto;
    int m_LightmappingMode = 0;
    int m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    Texture* m_LightTexture = nullptr;
    int m_LightTextureMatrixKind = kLightMatrixPoint;
    int m_LightKeyword = 3;
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    GfxVertexLight m_FixedFunctionLight;
    bool m_FixedFunctionCacheValid = false;

    // The stored references of the cookie and the flare; the cookie is
    // resolved into m_Cookie after a load. No flare asset class is stored in
    // this player, so the flare reference is kept as read.
    PPtr<Texture> m_CookieReference;
    PPtr<Object> m_FlareReference;

    // The cookie's instance ID, 0 without one.
    int GetCookieInstanceID() const;
    // After a read: the cookie resolved, every derived value recomputed.
    void AfterLoad(int loadMode) override;
    // The shadow resolution into -1..3; non-finite stored numbers become 0.
    void CheckConsistency() override;

    // Stored form: the behaviour's fields, then the light's in the order the
    // renderer reads them.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    // Command buffers attached to the light's events: 0 before and 1 after
    // the shadow map, 2 before and 3 after the screen-space shadow mask.
    enum { kLightEventCount = 4 };
    CameraCommandBufferLists& GetCommandBuffers() { return m_CommandBuffers; }

private:
    friend class LightManager;
    ListNode<Light> m_ListNode;
    CameraCommandBufferLists m_CommandBuffers;
};

// Every light, in the order the lights joined. Created by the render
// settings' class initialisation, destroyed by their clean-up.
class LightManager
{
public:
    LightManager() = default;
    ~LightManager() { m_Lights.UnlinkAll(); }
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    List<Light>& GetAllLights() { return m_Lights; }
    void AddLight(Light& light)
    {
        if (!light.m_ListNode.IsInList())
            m_Lights.PushBack(light.m_ListNode);
    }

private:
    List<Light> m_Lights;
};

void CreateLightManager();
void DestroyLightManager();
// The manager; null outside its lifetime.
LightManager* GetLightManager();

// False for area lights, for lights whose contribution is baked only (actually
// lightmapped with a lightmapping mode other than 1), for lights whose
// culling mask shares no layer with the mask, and for intensities below
// 0.001; otherwise the light's shape decides.
bool IsLightRenderable(const Light& light, uint32_t cullingMask);
// The index of the light with the strictly greatest importance (times 16
// when it casts shadows), skipping lights that are not important; -1 for
// none.
int FindBrightestLight(Light* const* lights, int count);
// The brightest directional light of the manager (only renderable ones when
// asked), or null.
Light* FindSunLight(bool onlyRenderable);

// Added to a light's importance when per-object light lists are sorted:
// automatic 0, important +1000, not important -1000.
float GetLightImportanceBias(int renderMode);
// 25 / range^2.
float GetQuadraticAttenuation(float range);
// 1 / (1 + 25 / range^2 * squared distance).
float CalculateLightFalloff(const Light& light, float sqrDistance);

// The light-texture matrix of the light's matrix kind from its world-to-light
// matrix; kind 3 leaves out unchanged.
void CalculateLightMatrix(const Light& light, const Matrix4x4f& worldToLight, Matrix4x4f& out);
// `_LightColor0` = rendering colour times fade; the light texture, when there
// is one, as `_LightTexture0` of the global sheet.
void SetupLightColorAndTexture(const Light& light, float fade, GlobalShaderProperties& state);
// One additive per-pixel light: position, light matrix, keyword, colour and
// texture.
void SetupForwardAddLight(const Light& light, float fade, GlobalShaderProperties& state);
// Fixed-function light slot index: the light's cached record with its colour
// faded.
void SetupFixedFunctionLight(GfxDevice& device, Light& light, int index, float fade);
// The light's normalized screen rect as the device scissor over the camera's
// pixel rect (relative: without the rect's origin).
void SetLightScissorRect(const Rectf& lightRect, const Rectf& cameraPixelRect, bool relative, GfxDevice& device);
void RestoreScissorRect(bool wasEnabled, const RectInt& rect, GfxDevice& device);
// The current quality level's soft-vegetation flag.
bool GetSoftVegetationEnabled();

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    if (transfer.IsWriting())
        m_CookieReference = PPtr<Texture>(GetCookieInstanceID());
    transfer.Transfer(m_Type, "m_Type");
    lightingtransfer::StoredColor color{m_Color};
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_SpotAngle, "m_SpotAngle");
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_ShadowType, "m_ShadowType");
    transfer.Transfer(m_ShadowResolution, "m_ShadowResolution");
    transfer.Transfer(m_ShadowStrength, "m_ShadowStrength");
    transfer.Transfer(m_ShadowBias, "m_ShadowBias");
    transfer.Transfer(m_ShadowNormalBias, "m_ShadowNormalBias");
    transfer.Transfer(m_CookieReference, "m_Cookie");
    transfer.TransferWithTypeName(m_FlareReference, "m_Flare", "PPtr<Flare>");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo");
    transfer.Align();
    lightingtransfer::StoredMask mask{m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_LightmappingMode, "m_Lightmapping");
    transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped");
    transfer.Align();
    if (!transfer.IsReading())
        return;
    // Stored kinds and modes past their values, and floats that are not
    // numbers or lie beyond any scene, are damage: they read as the
    // defaults (the floats as 0, as the consistency check makes them).
    CheckStoredEnumeration(transfer, m_Type, "m_Type", kLightSpot, kLightArea, int(kLightPoint));
    CheckStoredEnumeration(transfer, m_ShadowType, "m_ShadowType", 0, 2, 0);
    CheckStoredEnumeration(transfer, m_ShadowResolution, "m_ShadowResolution", -1, 3, -1);
    CheckStoredEnumeration(transfer, m_RenderMode, "m_RenderMode", kLightRenderModeAuto, kLightRenderModeNotImportant,
                           int(kLightRenderModeAuto));
    const struct
    {
        float* value;
        const char* field;
    } floats[] = {{&m_Intensity, "m_Intensity"},         {&m_Range, "m_Range"},
                  {&m_SpotAngle, "m_SpotAngle"},         {&m_CookieSize, "m_CookieSize"},
                  {&m_ShadowStrength, "m_ShadowStrength"}, {&m_ShadowBias, "m_ShadowBias"},
                  {&m_ShadowNormalBias, "m_ShadowNormalBias"}, {&m_BounceIntensity, "m_BounceIntensity"}};
    for (const auto& stored : floats)
        CheckStoredFloat(transfer, *stored.value, stored.field, kMaxStoredCoordinate, 0.0f);
    CheckStoredColor(transfer, m_Color, "m_Color", ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
}
