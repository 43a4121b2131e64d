#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector3.h"
#include "core/utility/LinkedList.h"
#include <cstdint>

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

// A light as culling and the render loops read it. Lights join the light
// manager's list explicitly (Light::AddToManager) and leave it when removed
// or destroyed.
class Light
{
public:
    Light() : m_ListNode(this) { m_WorldToLight.SetIdentity(); }
    ~Light() { m_ListNode.RemoveFromList(); }
    Light(const Light&) = delete;
    Light& operator=(const Light&) = delete;

    // Appends the light to the light manager's list (once).
    void AddToManager();
    void RemoveFromManager() { m_ListNode.RemoveFromList(); }

    // Intensity times the luminance (0.3 r + 0.59 g + 0.11 b) of the colour.
    float GetImportance() const;
    // 2 for area lights; else 0 when not actually lightmapped; else 1 when
    // the lightmapping mode is 1 (baked and still real-time), 2 otherwise.
    int GetLightmapState() const;
    // Point lights need a range of at least 1e-8, spot lights a range and
    // spot angle of at least 0.001; directional lights always pass.
    bool HasValidShape() const;

    int instanceID = 0;
    Matrix4x4f m_WorldToLight;
    Vector3f m_WorldPosition = Vector3f(0, 0, 0);
    int m_ShadowType = 0; // 0 none, 1 hard, 2 soft
    float m_ShadowStrength = 1.0f;
    // The world size a directional light's cookie covers.
    float m_CookieSize = 10.0f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
    bool m_HasCookie = false;
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    // Cotangent of half the spot angle.
    float m_CotanHalfSpotAngle = 3.7320508f;
    // A spot light's bounding sphere has radius range times this factor.
    float m_SpotBoundingFactor = 1.0f;
    int m_RenderMode = kLightRenderModeAuto;
    int m_LightmappingMode = 0;
    int m_Type = kLightPoint;
    bool m_ActuallyLightmapped = false;

private:
    friend class LightManager;
    ListNode<Light> m_ListNode;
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

// Added to a light's importance when per-object light lists are sorted:
// automatic 0, important +1000, not important -1000.
float GetLightImportanceBias(int renderMode);
// 1 / (1 + 25 / range^2 * squared distance).
float CalculateLightFalloff(const Light& light, float sqrDistance);
