#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Plane.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "core/threads/JobScheduler.h"

class Camera;
class CullResults;
class Light;
class Shader;
struct ActiveLight;
struct CullingOutput;
struct CullingParameters;

// What shadow culling and light culling of one camera know about the camera:
// its matrices and planes, the shadowed part of the view and the stable-fit
// culling sphere. Filled by PrepareShadowCullingData.
struct ShadowCullData
{
    const Camera* camera = nullptr;
    Matrix4x4f clipToWorld;
    // The camera's view-projection, or one rebuilt from its own near and far
    // planes when its projection is not a plain frustum from its position.
    Matrix4x4f shadowViewProjection;
    Matrix4x4f cameraViewProjection;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    Vector3f viewDirection = Vector3f(0, 0, -1);
    float screenWidth = 0.0f;
    float screenHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    // viewDirection . cameraPosition
    float viewPlaneDistance = 0.0f;
    // The shadow culling planes with the far plane at the camera's far distance.
    Plane cameraCullingPlanes[6];
    // The planes of the shadow view-projection, near at the camera's near
    // distance, far at the shadow distance.
    Plane shadowCullingPlanes[6];
    Vector3f cullingSphereCenter = Vector3f(0, 0, 0);
    float cullingSphereRadius = 1e15f;
    float cullingSphereSqrRadius = 1e30f;
    bool useCullingSphere = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float shadowDistanceRatio = 0.0f;
    const CullingOutput* cullingOutput = nullptr;
    const Shader* replacementShader = nullptr;
    int replacementTagID = -1;
    // Cascades of the shadow maps (written when they are drawn).
    int cascadeCount = 1;
    float splitDistances[5] = {};
    float splitFractions[5] = {};
    Vector4f splitSpheres[4] = {Vector4f(0, 0, 0, -1e30f), Vector4f(0, 0, 0, -1e30f), Vector4f(0, 0, 0, -1e30f),
                                Vector4f(0, 0, 0, -1e30f)};
    int resolutionShift = 0;
};

// Fills the record for a camera cull.
void PrepareShadowCullingData(const Camera& camera, const CullingParameters& parameters, const Shader* replacement,
                              int replacementTagID, const CullingOutput* cullingOutput, ShadowCullData& out);

// 0.4 for an orthographic camera, else 0.4 x clamp(1 - fov / 180, 0, 1).
float GetShadowSphereShiftFactor(const Camera& camera);
// With stable fit: the sphere shifted forward by s x D with radius (1 - s) x D
// (D the shadow distance); false with close fit (centre and radius untouched).
bool GetShadowCullingSphere(const Camera& camera, Vector3f& centre, float& radius);
// The shadow distance and the fade sphere: (centre, 1) and its radius with
// stable fit, (camera position, 0) and the shadow distance with close fit.
bool GetShadowDistanceAndSphere(const Camera& camera, Vector4f& centreAndType, float& shadowDistance,
                                float& sphereRadius);
// (1 - strength, far / D, 1 / (0.2 D), -(R - 0.2 D) / (0.2 D)) for R > 0, else
// (1 - strength, +infinity, 0, 1).
void CalculateShadowFadeParams(const Camera& camera, Vector4f& out, float shadowStrength, float shadowDistance,
                               float sphereRadius);

enum { kMaxShadowCasterCullingPlanes = 10 };

// The planes bounding the casters that can throw a shadow into the frustum:
// the frustum planes that face the light, then planes through the
// silhouette edges. Skipped planes (bit k for plane k) are left out. Answers
// the plane count (at most 10).
int CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                                       const Vector3f& cameraPosition, int lightType, const Vector3f& lightVector,
                                       Plane out[kMaxShadowCasterCullingPlanes], uint32_t skipPlanes,
                                       float nearFraction, float farFraction);
// One plane through the edge of frustum planes a and b (the edge runs towards
// plane c), containing the light direction or position; false when none.
bool AddSilhouetteEdgePlane(int a, int b, int c, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                            bool orthographic, const Vector3f& cameraPosition, int lightType,
                            const Vector3f& lightVector, float nearFraction, float farFraction, Plane& out);
int CalculateShadowCasterCullingPlanesForLight(bool orthographic, const Plane frustum[6], const Matrix4x4f& clipToWorld,
                                               const Vector3f& cameraPosition, const Light& light,
                                               Plane out[kMaxShadowCasterCullingPlanes], float nearFraction,
                                               float farFraction);

// The shadow casters of one shadowed active light: its own culling
// parameters, the caster indices found in each renderer list, and the
// fences of the jobs that find them.
struct ShadowCasterCullingRecord
{
    ShadowCasterCullingRecord();
    ~ShadowCasterCullingRecord();
    ShadowCasterCullingRecord(const ShadowCasterCullingRecord&) = delete;
    ShadowCasterCullingRecord& operator=(const ShadowCasterCullingRecord&) = delete;

    const ActiveLight* light = nullptr;
    CullingParameters* parameters;
    // Directional lights: the direction towards the light.
    Vector3f lightDirection = Vector3f(0, 0, 0);
    int* casters[5] = {};
    int casterCounts[5] = {};
    JobFence fence;
};

// Points the record at the light and its own index arrays, and fills the
// light's culling parameters (a copy of the camera's with the light's caster
// planes).
void PrepareLightShadowCulling(const ActiveLight& light, const ShadowCullData& data, CullingParameters& parameters,
                               ShadowCasterCullingRecord& record);
// The caster culling of the first count shadowed directional lights; nothing
// for none or the vertex-lit path.
void ScheduleDirectionalShadowCasterCulling(int count, const CullingParameters& cameraParameters, CullResults& results);
// Records for the visible spot and point lights that cast shadows (their
// caster culling is scheduled by ScheduleLocalShadowCasterCulling).
void AddLocalShadowCasterRecords(CullResults& results);
// The caster culling of the records [first, end) (spot and point lights).
void ScheduleLocalShadowCasterCulling(int first, int end, CullResults& results);
