#pragma once
// The two deferred render paths of a camera's opaque list: legacy deferred
// lighting (a normals pass, lights into a light buffer, a final pass that
// reads it) and deferred shading (one geometry pass into four targets, lights
// added into the fourth), and the light drawing they share.
#include "core/math/AABB.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "core/math/Rect.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "render/camera/RenderLoop.h"
#include "render/shaders/FastPropertyName.h"
#include <cstdint>

class BaseRenderer;
class GfxDevice;
class Shader;
class Light;
class Mesh;
class RenderTexture;
struct ActiveLight;
struct DeviceStencilState;
struct GlobalShaderProperties;
namespace Quarn
{
class Material;
}

// The opaque order of both deferred paths, first difference deciding:
// sorting key, queue, the distance group (top 8 bits of the sort distance,
// only with grouping), lightmap indices, renderer order key (larger first),
// material instance ID (only when the materials differ), sort distance
// (larger first) and, for the legacy path, the distance sorting order
// (larger first). Equal objects compare as not less.
struct DeferredOpaqueLess
{
    bool distanceGrouping;
    bool compareDistanceSortingOrder;
    bool operator()(const RenderObject& a, const RenderObject& b) const;
};

// Distance grouping of the deferred order: opaque sort mode 1, or mode 0 on a
// device that does not turn grouping off.
bool UseDeferredDistanceGrouping(int opaqueSortMode);

// Bits of the deferred stencil value written by the geometry passes.
enum
{
    kDeferredStencilObject = 128,
    kDeferredStencilNotLightmapped = 64,
    kDeferredStencilBeyondShadows = 32,
    kDeferredStencilVolumeMark = 16,
    // Geometry never writes the volume-marking bit.
    kDeferredGeometryWriteMask = 239,
};

// The stencil bits of the layers that some light leaves out: the union of
// excluded layers, each layer's bit (3, 2, 1, 0 for the first four excluded
// layers in ascending order; -1 for every other layer) and the number of
// excluded layers.
struct LightLayerStencilBits
{
    uint32_t excludedLayers = 0;
    int8_t layerBits[32];
    int excludedCount = 0;

    LightLayerStencilBits();
    // From the culling masks of the lights; masks of 0 take no part, so no
    // lights (or only such) give an empty union.
    void Build(const uint32_t* cullingMasks, int count);
    // From every light of the light manager.
    void BuildFromLightManager();
    // The stencil value bit of objects on the layer, 0 when it has none.
    int GetLayerStencilValue(int layer) const;
    // The bits of every layer that has one and is absent from the mask.
    int GetLightStencilMask(uint32_t cullingMask) const;
};

// The geometry passes' stencil value of one object: 128, +64 when neither
// lightmapped (static index below 0xFFFE) nor lit by probes, +32 beyond the
// shadow distance, plus its layer's bit.
int GetDeferredStencilValue(uint32_t staticLightmapIndex, bool usesLightProbes, bool beyondShadowDistance,
                            int layerStencilValue);

// Whether an object lies beyond the shadow distance: the distance is smaller
// than its view depth (negative view-space z) less the extents' projection
// on the view-depth row of the world-to-camera matrix.
bool IsBeyondShadowDistance(float shadowDistance, float negativeViewDepth, const AABB& worldBounds,
                            const Matrix4x4f& worldToCamera);

// Which shape a light is drawn with.
enum DeferredLightShape
{
    kLightShapeRect = 0,
    kLightShapePyramid = 1,
    kLightShapeIcosphere = 2,
    kLightShapeIcosahedron = 3,
};
// Directional lights and lights drawn as a quad take their screen rectangle;
// spot lights the pyramid; point lights the finer sphere when their screen
// rectangle is higher than a quarter of the viewport, else the coarse one.
DeferredLightShape ChooseDeferredLightShape(int lightType, bool asQuad, const Rectf& screenRect);

// The three light-volume meshes, each looked up again in the built-in
// resources (by class and name) when its reference no longer resolves.
void LoadLightVolumeMeshes();
Mesh* GetLightVolumeMesh(DeferredLightShape shape);
// Forgets the references (clean-up and tests).
void ResetLightVolumeMeshes();

// The frame's shadow-receiver bounds: empty (minimum +inf, maximum -inf)
// until grown.
struct ShadowReceiverBounds
{
    Vector3f min;
    Vector3f max;
    ShadowReceiverBounds() { SetEmpty(); }
    void SetEmpty();
    void Encapsulate(const AABB& bounds);
    // Minimum not all +inf and maximum not all -inf.
    bool IsValid() const;
    bool HasValidMax() const;
    bool IsEmpty() const;
    void Grow(float amount);
};

// Which path a light is drawn for.
enum DeferredPath
{
    kDeferredPathLegacy = 0,
    kDeferredPathShading = 1,
};

// What one light draw of a camera render needs besides the light.
struct DeferredLightContext
{
    RenderLoop* loop = nullptr;
    int qualityShadows = 0;
    DeferredPath path = kDeferredPathLegacy;
    // Legacy: the light buffer, made by the first light; shading: the
    // lighting target (null: the camera target).
    RenderTexture** lightingTarget = nullptr;
    // The camera's target (null: the back buffer) whose depth-stencil buffer
    // the lights test.
    RenderTexture* cameraTarget = nullptr;
    const DeviceStencilState* stencilDisabled = nullptr;
    Vector4f shadowFade = Vector4f(0, 0, 0, 0);
    const LightLayerStencilBits* layerBits = nullptr;
    const ShadowReceiverBounds* receiverBounds = nullptr;
    bool forwardReceivesShadows = false;
    Quarn::Material* lightMaterial = nullptr;
    bool hdr = false;
};

// Draws one light: light buffer (legacy, first light), keyword and light
// matrix, properties, stencil marking of a volume between the clip planes,
// the lighting pass.
void RenderDeferredLight(DeferredLightContext& context, const ActiveLight& light);

// The screen-rectangle quad of a light (x, y, width, height in viewport
// units) at the camera-space depth.
void DrawLightRect(const Rectf& rect, float depth);

// The material of a path's light shader (at least 2 passes), made on first
// use and kept; null without the shader.
Quarn::Material* GetLegacyDeferredLightMaterial();
Quarn::Material* GetDeferredShadingLightMaterial();
// Destroys the kept light and depth-normals materials and forgets the light
// volume meshes (engine clean-up, while every object still exists).
void CleanupDeferredRenderLoops();

// Builds "Camera DepthNormals" from the current depth and normals through
// "Hidden/Internal-CombineDepthNormals"; null without that shader.
RenderTexture* CombineDepthNormals(RenderLoop& loop);
// Copies the current depth buffer into "Deferred Depth" on the OpenGL ES 3
// devices; null on the others.
RenderTexture* ResolveDeferredDepth(RenderLoop& loop);
// Draws leftover objects' depth into the surfaces before the lights (only
// shadow receivers with a shadow-caster pass, unless the camera asked for a
// depth texture).
void RenderForwardObjectsDepth(RenderLoop& loop, RenderObjectList& leftovers, RenderTexture* texture,
                               RenderSurfaceHandle color, RenderSurfaceHandle depth);
// Destroys the kept depth-normals material (engine clean-up and tests).
void ForgetCombineDepthNormalsMaterial();

// Pieces both paths share.
// The camera's shadow-fade centre and type and the frame's shadow-fade
// vector (written as "quarn_LightmapFade"), and "quarn_Ambient".
void SetupDeferredFrameConstants(const Camera& camera, Vector4f& shadowFade);
// A temporary target of the camera render, named, point filtered, created.
RenderTexture* GetDeferredTarget(const char* name, int width, int height, int depthFormat, int colorFormat,
                                 uint32_t flags, int readWrite);
// The geometry passes' stencil state (Always, Replace, write mask 239) and
// the disabled one of the light passes.
const DeviceStencilState* GetDeferredGeometryStencilState();
const DeviceStencilState* GetDeferredDisabledStencilState();
// The object's own subshader when chosen, else the shader's best for the
// render-path category; -1 for none.
int GetDeferredSubShader(const RenderObject& object, int category);
// Small helpers both paths and the light drawing share: a property name, a
// built-in vector set when the name is one, a target's surfaces (the back
// buffer's for none), and whether a subshader has a pass of a light mode.
FastPropertyName DeferredPropertyName(const char* name);
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value);
RenderSurfaceHandle DeferredDepthSurfaceOf(RenderTexture* target);
RenderSurfaceHandle DeferredColorSurfaceOf(RenderTexture* target);
bool SubShaderHasLightMode(const Shader& shader, int subShader, int lightMode);
// Every visible active light but the main light in order, then the main light.
void DrawDeferredLights(DeferredLightContext& context, const ActiveLights& lights);
// The light pass both paths share: front-face inversion off, the disabled
// stencil state and the quality's shadows into the context, the lights under
// an identity world matrix after command-buffer event 6 (the matrices put
// back after), then the shadow keywords reset. The caller sets sRGB writing
// around it and the disabled stencil state after.
void DrawDeferredLightPass(DeferredLightContext& context, const ActiveLights& lights);

// The light context of a deferred path's frame: its loop, camera target,
// shadow fade, light-layer stencil bits and shadow receivers, with the path's
// own lighting target, light material and HDR choice.
template<class Frame>
DeferredLightContext MakeDeferredLightContext(Frame& frame, DeferredPath path, RenderTexture** lightingTarget,
                                              Quarn::Material* lightMaterial, bool hdr)
{
    DeferredLightContext context;
    context.loop = &frame.loop;
    context.path = path;
    context.lightingTarget = lightingTarget;
    context.cameraTarget = frame.target;
    context.shadowFade = frame.shadowFade;
    context.layerBits = &frame.bits;
    context.receiverBounds = &frame.receivers;
    context.forwardReceivesShadows = frame.leftoverReceivesShadows;
    context.lightMaterial = lightMaterial;
    context.hdr = hdr;
    return context;
}

// What a deferred path hands back to the render loop.
struct DeferredOutputs
{
    // The objects without a subshader of the path, for the forward loop.
    RenderObjectList* leftovers = nullptr;
    // The target whose colour holds the depth of the deferred objects and
    // the camera target's depth (bound to add forward objects' depth).
    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormals = nullptr;
    // The depth texture is a render texture of its own.
    bool separateDepthTexture = false;
};

// The legacy deferred path over the opaque list.
void RenderLegacyDeferred(RenderLoop& loop, RenderObjectList& objects, DeferredOutputs& outputs,
                          const ActiveLights& lights);
// The deferred-shading path over the opaque list.
void RenderDeferredShading(RenderLoop& loop, RenderObjectList& objects, DeferredOutputs& outputs,
                           const ActiveLights& lights);

// Process-wide mark: set while the final passes of a deferred path run (and
// after), clear during the geometry and light passes.
bool IsInsideDeferredLighting();
void SetInsideDeferredLighting(bool inside);
