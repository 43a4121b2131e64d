#pragma once
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Rect.h"
#include "core/math/Vector4.h"
#include "core/memory/DynamicArray.h"
#include "core/threads/JobScheduler.h"
#include <cstdint>

class Light;
struct CullingParameters;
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

// A spot or point light's rectangle on screen, when it has one.
struct LightScreenRect
{
    Rectf rect;
    bool valid = false;
};

// The per-camera buffers of light gathering and culling: the directional and
// the local (spot and point) lights with their bounding spheres and shadow
// flags, then what the culling jobs found: the visible local lights, the
// off-screen ones with their fades, and the screen rectangles.
struct LightCullingBuffers
{
    explicit LightCullingBuffers(MemLabelIdentifier label);
    ~LightCullingBuffers();
    LightCullingBuffers(const LightCullingBuffers&) = delete;
    LightCullingBuffers& operator=(const LightCullingBuffers&) = delete;
    void Clear();

    dynamic_array<Light*> directional;
    dynamic_array<Light*> local;
    dynamic_array<Vector4f> spheres;       // centre and radius
    dynamic_array<int32_t> shadowFlags;    // 1 for lights with shadows
    dynamic_array<int32_t> visible;
    dynamic_array<int32_t> offScreen;
    dynamic_array<float> offScreenFades;
    dynamic_array<LightScreenRect> rects;
    // The light-culling jobs; empty when none was scheduled.
    JobFence fence;
};

// Sorts every light of the manager that is renderable with the mask into the
// directional or the local lists (with spheres and shadow flags); an unknown
// type reports "Unsupported light type".
void AddActiveLight(LightCullingBuffers& buffers, uint32_t cullingMask);
// The directional lights: the main light (the brightest) first.
void SetupDirectionalActiveLights(Light* const* lights, int count, ActiveLights& out);
void InitDirectionalActiveLight(const Light& light, ActiveLight& out);

// The normalized screen rectangle of a spot or point light's volume for the
// camera of the data; false when the volume covers no area on screen.
bool CalculateLightScreenRect(const ShadowCullData& camera, const Light& light, const Matrix4x4f& lightToWorld,
                              Rectf& out);
// Culls the local lights [start, start + count) against the planes: visible
// ones (with their screen rects) and off-screen ones (with fades) are
// written from the given positions on; answers the two counts.
void CullLightRange(const LightCullingBuffers& buffers, int start, int count, const Plane* planes, int planeCount,
                    const ShadowCullData* camera, int32_t* visible, int& visibleCount, int32_t* offScreen,
                    float* offScreenFades, int& offScreenCount, LightScreenRect* rects);
// The light-culling jobs over the local lights (at least 16 a job, at most
// 16 jobs); nothing is scheduled without local lights. The buffers' fence
// completes once the results are packed in job order.
void ScheduleLightCulling(LightCullingBuffers& buffers, const CullingParameters& parameters,
                          const ShadowCullData* camera);
// The local active lights from the culled buffers (after their fence).
void AddLocalActiveLights(const ShadowCullData* camera, const LightCullingBuffers& buffers, ActiveLights& out);
void InitLocalActiveLight(const ShadowCullData* camera, const Light& light, const Vector4f& sphere, bool visible,
                          int localIndex, const Rectf& rect, float fade, ActiveLight& out);

// The whole gathering for one camera on this thread: with the camera's data
// local lights get screen rects (without it, visible ones count as
// off-screen with fade 1). With no light manager or no lights the result is
// empty.
void GatherActiveLights(const Plane* cullingPlanes, int planeCount, uint32_t cullingMask,
                        const ShadowCullData* camera, ActiveLights& out);
