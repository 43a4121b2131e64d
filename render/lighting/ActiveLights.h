#pragma once
#include "core/math/AABB.h"
#include "core/math/Plane.h"
#include "core/math/Rect.h"
#include "core/memory/DynamicArray.h"
#include <cstdint>

class Light;
struct ShadowCullData;

// One light that can affect a camera's view, as gathered for that camera.
struct ActiveLight
{
    Light* light = nullptr;
    void* shadowData = nullptr;     // the light's shadow-caster culling record
    bool castsShadows = false;
    bool visible = false;
    int32_t lightmapState = 0;
    uint32_t cullingMask = 0;
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    AABB bounds;
    Rectf screenRect;               // normalized viewport units
    bool hasCookie = false;
    int32_t renderMode = 0;
    int32_t type = 0;
    int32_t localIndex = -1;        // index among the camera's spot and point lights
    Vector3f position = Vector3f(0, 0, 0);
    float range = 0.0f;
    float importance = 0.0f;
    bool offScreen = false;
    float fade = 1.0f;
};

// A camera's active lights in their fixed order: directional lights (the
// main light first when there is one), visible spot lights, visible point
// lights, off-screen spot lights, off-screen point lights.
struct ActiveLights
{
    explicit ActiveLights(MemLabelIdentifier label) : lights(label) {}

    // A new default record at the end of the array.
    ActiveLight& Add();
    void Clear();
    int GetLocalLightCount() const
    {
        return numSpotLights + numPointLights + numOffScreenSpotLights + numOffScreenPointLights;
    }

    dynamic_array<ActiveLight> lights;
    bool hasMainLight = false;
    int numDirLights = 0;
    int numSpotLights = 0;
    int numPointLights = 0;
    int numOffScreenSpotLights = 0;
    int numOffScreenPointLights = 0;
    bool hasShadowedDirectionalLight = false;
};

// Walks the light manager and fills the camera's active lights: every light
// renderable with the culling mask; directional lights always, spot and
// point lights when their bounding sphere reaches into the culling planes
// (visible), or lies within one radius outside them (off-screen, faded by
// the distance). Light screen rectangles are not computed here (they stay
// empty). With no light manager or no lights the result is empty.
void GatherActiveLights(const Plane* cullingPlanes, int planeCount, uint32_t cullingMask, ActiveLights& out);
