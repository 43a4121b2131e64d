#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "render/camera/ImageFilters.h"
#include <cstdint>

class Camera;
class CullResults;
class RenderTexture;
class Shader;
class ShadowMapCache;
struct ActiveLights;
struct RenderNode;
namespace Quarn
{
class Material;
}

// One (visible renderer, material slot) to draw, with every sort key the
// render loops compare.
struct RenderObject
{
    enum : uint16_t
    {
        kSubShaderMask = 0x7FFF,
        // Not chosen yet: the per-path loop chooses the subshader.
        kSubShaderNotChosen = 0x7FFF,
        // Odd negative scale: the front face is inverted.
        kMirroredBit = 0x8000,
    };

    Quarn::Material* material;
    int16_t queue;
    int16_t subsetIndex;
    uint16_t subShader;
    uint16_t materialIndex;
    // Static lightmap index in the low 16 bits, dynamic in the high 16.
    uint32_t lightmapIndices;
    int32_t rendererOrderKey;
    // Larger for nearer objects in both sort modes.
    float sortDistance;
    float negativeViewDepth;
    const RenderNode* node;
    Shader* shader;
    uint16_t distanceSortingOrder;
    uint32_t sortingKey;
};

typedef dynamic_array<RenderObject, 8> RenderObjectList;

// Appends one default-initialised object (capacity doubles when full).
RenderObject& AddRenderObject(RenderObjectList& list);

// Steps of the render loops' sort orders. Each answers A before B, and sets
// decided when the step tells the two apart (a later step decides otherwise).
// The head of the opaque orders: sorting key, queue, first passes first (the
// entries' first-pass bits) and, with distance grouping, the top eight bits
// of the sort distance.
bool OpaqueHeadLess(const RenderObject& A, const RenderObject& B, bool firstA, bool firstB, bool distanceGrouping,
                    bool& decided);
// The head of the transparent orders: sorting key, queue, distance back to
// front, distance sorting order, material index.
bool TransparentHeadLess(const RenderObject& A, const RenderObject& B, bool& decided);
// Shader instance IDs, compared only when the shaders differ.
bool ShaderInstanceLess(const RenderObject& A, const RenderObject& B, bool& decided);
// Material instance IDs, compared only when the materials differ.
bool MaterialInstanceLess(const RenderObject& A, const RenderObject& B, bool& decided);

// The render loop of one camera, created with the camera and destroyed with
// it: the per-render context of DoRenderLoop, the two render-object lists
// (their storage kept from frame to frame), the camera's image effects and
// the render targets registered by type while the camera renders.
class RenderLoop
{
public:
    enum
    {
        kBuiltinTargetCount = 15,
        // The texture active on the device.
        kBuiltinTargetActive = 1,
        // The camera's own current target, answered by the camera.
        kBuiltinTargetCameraTarget = 2,
    };

    explicit RenderLoop(Camera& camera);
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    Camera& GetCamera() const { return *m_Camera; }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    const ImageFilters& GetImageFilters() const { return m_ImageFilters; }

    // Types outside 0..14 are ignored by the setter and read as null; type 1
    // reads the texture active on the device.
    void SetBuiltinTarget(int type, RenderTexture* texture);
    RenderTexture* GetBuiltinTarget(int type) const;
    // Gives every registered target back to the temporary-texture pool and
    // clears the slots (at the end of a camera's render).
    void ReleaseBuiltinTargets();

    // The per-render context, valid while DoRenderLoop runs.
    CullResults* GetCullResults() const { return m_CullResults; }
    ShadowMapCache* GetShadowMapCache() const { return m_ShadowMapCache; }
    const Matrix4x4f& GetWorldToCamera() const { return m_WorldToCamera; }
    const Rectf& GetRenderRect() const { return m_RenderRect; }
    const Vector3f& GetCameraPosition() const { return m_CameraPosition; }
    bool GetSortByViewDepth() const { return m_SortByViewDepth; }
    bool GetSkipQueueCallbacks() const { return m_SkipQueueCallbacks; }
    void SetSkipQueueCallbacks(bool skip) { m_SkipQueueCallbacks = skip; }
    bool GetHasReplacementShader() const { return m_HasReplacementShader; }
    int GetQueueRangeFirst() const { return m_QueueRangeFirst; }
    int GetQueueRangeLast() const { return m_QueueRangeLast; }
    void SetQueueRange(int first, int last)
    {
        m_QueueRangeFirst = first;
        m_QueueRangeLast = last;
    }
    RenderObjectList& GetOpaqueObjects() { return m_OpaqueObjects; }
    // What the last deferred path of this render left for the depth
    // textures: the target holding the deferred objects' depth (with the
    // camera target's depth buffer), the depth-normals texture, and whether
    // the depth texture is a render texture of its own. Null and false after
    // a forward or vertex-lit render.
    RenderTexture* GetDeferredDepthTarget() const { return m_DeferredDepthTarget; }
    RenderTexture* GetDeferredDepthNormals() const { return m_DeferredDepthNormals; }
    bool GetDeferredSeparateDepthTexture() const { return m_DeferredSeparateDepthTexture; }
    void SetDeferredOutputs(RenderTexture* depthTarget, RenderTexture* depthNormals, bool separateDepthTexture)
    {
        m_DeferredDepthTarget = depthTarget;
        m_DeferredDepthNormals = depthNormals;
        m_DeferredSeparateDepthTexture = separateDepthTexture;
    }
    RenderObjectList& GetTransparentObjects() { return m_TransparentObjects; }

private:
    friend void DoRenderLoop(RenderLoop& loop, int renderPath, CullResults& results, ShadowMapCache* shadowMaps,
                             bool skipQueueCallbacks);
    // Steps 1 and 3 of a render: the context and the emptied lists.
    void PrepareContext(CullResults& results, ShadowMapCache* shadowMaps, bool skipQueueCallbacks);
    void ClearContext();

    Camera* m_Camera;
    CullResults* m_CullResults;
    const void* m_ShadowCullRegion;
    ShadowMapCache* m_ShadowMapCache;
    Matrix4x4f m_WorldToCamera;
    Rectf m_RenderRect;
    Vector3f m_CameraPosition;
    bool m_SortByViewDepth;
    bool m_SkipQueueCallbacks;
    bool m_HasReplacementShader;
    int32_t m_QueueRangeFirst;
    int32_t m_QueueRangeLast;
    RenderObjectList m_OpaqueObjects;
    RenderObjectList m_TransparentObjects;
    ImageFilters m_ImageFilters;
    RenderTexture* m_BuiltinTargets[kBuiltinTargetCount];
    RenderTexture* m_DeferredDepthTarget;
    RenderTexture* m_DeferredDepthNormals;
    bool m_DeferredSeparateDepthTexture;
};

// Renders one camera: builds the render objects of the visible nodes, draws
// the opaque list by the rendering path (1 forward; 2 legacy deferred and 3
// deferred shading, each followed by the forward loop for the objects it
// hands back; anything else vertex-lit), the skybox, the opaque image effects and the transparent
// list. The device's sRGB-write state is restored at the end.
void DoRenderLoop(RenderLoop& loop, int renderPath, CullResults& results, ShadowMapCache* shadowMaps,
                  bool skipQueueCallbacks);

// Draws one render-object list lit per vertex through the fixed-function
// light slots: opaque selects the opaque order and command-buffer events;
// clear clears the camera target first (else only the device's
// surface-restore flags are reset).
void RenderVertexLitObjects(RenderLoop& loop, RenderObjectList& objects, bool opaque, const ActiveLights& lights,
                            bool clear);
