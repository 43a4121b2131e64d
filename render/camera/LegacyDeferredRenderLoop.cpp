// The legacy deferred path (a light pre-pass renderer): a base pass writes
// normals and specular power, the lights accumulate into a light buffer, a
// final pass draws the objects again reading it. Objects without the path's
// passes go back to the forward loop.
#include "render/camera/DeferredRenderLoops.h"
#include "scene/ObjectRegistry.h"
#include "core/math/ColorSpace.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/DepthTextures.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/ShadowCulling.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/lighting/RenderSettings.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "render/textures/BuiltinTextures.h"
#include "render/textures/Texture2D.h"
#include "scene/ManagerContext.h"
#include <algorithm>
#include <cstring>

namespace
{
// Engine-made materials are hidden and never saved.
const int kDeferredMaterialHideFlags = 61;
// Made on the first successful lookup by CombineDepthNormals and destroyed by
// ForgetCombineDepthNormalsMaterial; null both before the lookup and after one that found no
// shader.
Quarn::Material* g_CombineDepthNormalsMaterial = nullptr;
// Tells "not looked up yet" from "looked up and not there", which the null pointer alone cannot,
// so an absent shader costs one search rather than one per frame.
bool g_CombineDepthNormalsLooked = false;

// Stencil state for the base pass. The test passes for each fragment and Replace stores the
// object's reference, but only in the bits of the write mask: new = (old & ~mask) | (reference &
// mask). Were the mask 0xF0, an old value of 0x05 and a reference of 0xA0 would leave 0xA5. The
// lambda fills the static once, on the first call.
const GfxStencilState& LegacyGeometryStencil()
{
    static GfxStencilState state = [] {
        GfxStencilState s;
        s.stencilEnable = 1;
        s.readMask = 255;
        s.writeMask = kDeferredGeometryWriteMask;
        s.stencilFuncFront = s.stencilFuncBack = 8;        // Always
        s.stencilPassOpFront = s.stencilPassOpBack = 2;    // Replace
        return s;
    }();
    return state;
}

// Counterpart for draws that must neither test nor write the stencil. The masks and the Always
// function only complete the description, since the enable flag is 0.
const GfxStencilState& LegacyDisabledStencil()
{
    static GfxStencilState state = [] {
        GfxStencilState s;
        s.stencilEnable = 0;
        s.readMask = 255;
        s.writeMask = 255;
        s.stencilFuncFront = s.stencilFuncBack = 8;
        return s;
    }();
    return state;
}

// The subshader an object draws with on a path: its own when chosen, else
// the shader's best one for the path; -1 when there is none.
int LegacyDeferredSubShader(const RenderObject& object, int category)
{
    // An object without a shader, or whose shader has no parsed form, yields -1. Callers rely on
    // this: after a result of 0 or more they use object.shader and its parsed form without
    // checking them again.
    const Lumaform::RuntimeShader* parsed = object.shader != nullptr ? object.shader->GetParsedForm() : nullptr;
    if (parsed == nullptr)
        return -1;
    // The field carries other bits besides the index, so it is masked before it is compared with
    // kSubShaderNotChosen or used as an index.
    int subShader = object.subShader & RenderObject::kSubShaderMask;
    if (subShader == RenderObject::kSubShaderNotChosen)
        subShader = parsed->GetBestSubShaderForRenderPath(category);
    // Covers both sources of the index: a lookup that found no subshader for the path, and a
    // chosen index that the shader does not have.
    if (subShader < 0 || subShader >= parsed->GetSubShaderCount())
        return -1;
    return subShader;
}


} // namespace

// ---- Shared by both paths ---------------------------------------------------------

void SetupDeferredFrameConstants(const Camera& camera, Vector4f& shadowFade)
{
    GfxDevice& device = GetGfxDevice();
    // The fade towards the end of the shadowed range, for full-strength
    // shadows (each light writes its own strength into "_LightShadowData").
    Vector4f centreAndType;
    float shadowDistance = 0.0f, sphereRadius = 0.0f;
    GetShadowDistanceAndSphere(camera, centreAndType, shadowDistance, sphereRadius);
    // Writes the caller's shadowFade, which the legacy path keeps in its frame because
    // RenderPrePassLights needs the first two components again after the lights are drawn.
    CalculateShadowFadeParams(camera, shadowFade, 1.0f, shadowDistance, sphereRadius);
    SetDeferredBuiltinVector(device, "quarn_ShadowFadeCenterAndType", centreAndType);
    SetDeferredBuiltinVector(device, "quarn_LightmapFade", shadowFade);
    // The scene's sky colour times its ambient intensity.
    const RenderSettings* settings = GetRenderSettingsPtr();
    // Without render settings the ambient term is black, so the constant is still written and no
    // value from an earlier frame stays behind.
    ColorRGBAf ambient = settings != nullptr ? settings->GetScaledAmbientColor() : ColorRGBAf(0, 0, 0, 0);
    // In linear colour space the three colour channels are converted before upload; alpha passes
    // through unchanged.
    if (GetActiveColorSpace() == 1)
    {
        ambient.r = GammaToLinearSpace(ambient.r);
        ambient.g = GammaToLinearSpace(ambient.g);
        ambient.b = GammaToLinearSpace(ambient.b);
    }
    SetDeferredBuiltinVector(device, "quarn_Ambient", Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
}

// Gets a named temporary texture from the render buffer manager and creates it at once, so callers
// can read its surface handles straight away. The result is null when there is no manager or it
// has no buffer to give, and each caller has to handle that.
RenderTexture* GetDeferredTarget(const char* name, int width, int height, int depthFormat, int colorFormat,
                                 uint32_t flags, int readWrite)
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    RenderTexture* texture =
        buffers != nullptr ? buffers->GetTempBuffer(width, height, depthFormat, colorFormat, flags, readWrite, 1) : nullptr;
    if (texture == nullptr)
        return nullptr;
    texture->SetName(name);
    texture->SetFilterMode(0);
    texture->Create();
    return texture;
}

// The description is a shared static, but the device is asked for the state object on each call.
// Callers fetch it once before their loop rather than per object.
const DeviceStencilState* GetDeferredGeometryStencilState()
{
    return GetGfxDevice().CreateStencilState(LegacyGeometryStencil());
}

const DeviceStencilState* GetDeferredDisabledStencilState()
{
    return GetGfxDevice().CreateStencilState(LegacyDisabledStencil());
}

// Gives the file-local lookup external linkage, so the choice of subshader is the same wherever it
// is made.
int GetDeferredSubShader(const RenderObject& object, int category) { return LegacyDeferredSubShader(object, category); }

FastPropertyName DeferredPropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// Looks the constant up by name on each call, and a name that is not a builtin vector is silently
// ignored. A misspelt name therefore shows up as a constant that never changes, not as an error.
void SetDeferredBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    const int index = LookupBuiltinVector(name);
    if (index >= 0)
        device.GetBuiltinParamValues().SetVectorParam(index, value);
}

// A null target stands for the back buffer throughout this path; this function and
// DeferredColorSurfaceOf are where that convention turns into surface handles.
RenderSurfaceHandle DeferredDepthSurfaceOf(RenderTexture* target)
{
    return target != nullptr ? target->GetDepthSurfaceHandle() : GetGfxDevice().GetBackBufferDepthSurface();
}

RenderSurfaceHandle DeferredColorSurfaceOf(RenderTexture* target)
{
    return target != nullptr ? target->GetColorSurfaceHandle() : GetGfxDevice().GetBackBufferColorSurface();
}

// The subshader index must already be valid and the shader must have a parsed form, as neither is
// checked here. Callers test the result of LegacyDeferredSubShader first and rely on short-circuit
// evaluation to keep this call from running with -1.
bool SubShaderHasLightMode(const Shader& shader, int subShader, int lightMode)
{
    const Lumaform::SubShader& sub = shader.GetParsedForm()->GetSubShader(subShader);
    for (int p = 0; p < sub.GetValidPassCount(); ++p)
        if (sub.GetPass(p)->GetLightMode() == lightMode)
            return true;
    return false;
}

// Draws the visible lights in list order but holds the main light back until last. With a main
// light and three entries the order is 1, 2, 0; without one it is 0, 1, 2. The main light is by
// convention entry 0, and an empty list leaves the index at -1 even when hasMainLight is set.
void DrawDeferredLights(DeferredLightContext& context, const ActiveLights& lights)
{
    const int count = int(lights.lights.size());
    const int main = lights.hasMainLight && count > 0 ? 0 : -1;
    for (int i = 0; i < count; ++i)
        if (i != main && lights.lights[size_t(i)].visible)
            RenderDeferredLight(context, lights.lights[size_t(i)]);
    if (main >= 0 && lights.lights[0].visible)
        RenderDeferredLight(context, lights.lights[0]);
}

// Fills in the parts of the context that do not depend on the path, then draws the lights. The
// stencil state and shadow quality have to be set before DrawDeferredLights, which hands the same
// context to each light.
void DrawDeferredLightPass(DeferredLightContext& context, const ActiveLights& lights)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    const QualitySettings* quality = GetQualitySettingsPtr();
    device.SetInvertFrontFace(false);
    context.stencilDisabled = GetDeferredDisabledStencilState();
    // Without quality settings the level is 0.
    context.qualityShadows = quality != nullptr ? quality->GetCurrent().shadows : 0;
    {
        // Lights are drawn from an identity world matrix, not from the one the last object left on
        // the device. The block limits the lifetime of savedMatrices to the command buffers and
        // the lights.
        DeviceMVPMatricesState savedMatrices(device);
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetWorldMatrix(identity);
        ExecuteCommandBuffersForEvent(context.loop->GetCamera().GetCommandBuffers(), 6, state);
        DrawDeferredLights(context, lights);
    }
    // Lights may leave shadow keywords switched on; cleared here, they cannot select shadowed
    // shader variants in the passes that follow.
    ResetShadowKeywords(state);
}

// Copies the depth drawn so far into a texture of its own, on OpenGL ES 3.x and OpenGL core only.
// Other renderers get null, which tells the caller to keep the depth texture it already has.
RenderTexture* ResolveDeferredDepth(RenderLoop& loop)
{
    GfxDevice& device = GetGfxDevice();
    const int renderer = device.GetRenderer();
    if (renderer != kGfxRendererOpenGLES3x && renderer != kGfxRendererOpenGLCore)
        return nullptr;
    RenderTexture* target = loop.GetCamera().GetCurrentTargetTexture();
    // The copy takes the camera target's depth format; for the back buffer, which has no texture
    // to ask, it is 24 bits.
    const int depthFormat = target != nullptr ? target->GetDepthFormat() : RenderTexture::kDepth24;
    RenderTexture* depth = GetDeferredTarget("Deferred Depth", -1, -1, depthFormat, RenderTexture::kFormatDepth,
                                             RenderBufferManager::kFlagDepthSurface, RenderBufferManager::kRWLinear);
    if (depth == nullptr)
        return nullptr;
    loop.SetBuiltinTarget(5, depth);
    // No source is passed, so the surfaces bound at this moment matter: all depth that belongs in
    // the copy must be drawn before this call.
    device.ResolveDepthIntoTexture(depth->GetColorSurfaceHandle(), depth->GetDepthSurfaceHandle());
    return depth;
}

// Adds the depth of objects that the base pass did not draw, so that the lights and the camera's
// depth texture see them too. It draws into the given surfaces without clearing, on top of the
// depth already there.
void RenderForwardObjectsDepth(RenderLoop& loop, RenderObjectList& leftovers, RenderTexture* texture,
                               RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    if (leftovers.empty())
        return;
    const bool cameraWantsDepth = (loop.GetCamera().GetDepthTextureMode() & 1) != 0;
    dynamic_array<RenderNode> nodes(kMemTempAlloc);
    for (const RenderObject& object : leftovers)
    {
        if (object.node == nullptr || object.node->renderer == nullptr)
            continue;
        // When the camera asks for a depth texture, each leftover with a renderer counts.
        // Otherwise depth is needed only for receiving shadows, so objects that do not receive
        // them, or have no shadow caster pass to draw depth with, are left out.
        if (!cameraWantsDepth)
        {
            int passIndex = -1;
            const int subShader = object.shader != nullptr ? object.shader->GetActiveSubShaderIndex() : -1;
            if (!object.node->renderer->GetReceiveShadows() || object.shader == nullptr ||
                object.shader->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                continue;
        }
        // Leftovers are listed per material subset, while depth is drawn per node. A renderer with
        // three subsets appears three times in the list but is added once. The search is linear,
        // so the total cost grows with the square of the number of distinct renderers.
        bool listed = false;
        for (const RenderNode& node : nodes)
            listed = listed || node.renderer == object.node->renderer;
        if (!listed)
            nodes.push_back(*object.node);
    }
    // Every leftover may have been filtered out; returning here leaves the bound surfaces
    // untouched.
    if (nodes.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActiveSurfaces(1, &color, depth, texture, 0, -1, 0);
    // The bias is global device state. It is set only for this pass and put back to zero
    // afterwards, or later draws would be offset as well.
    const bool bias = GetGraphicsCaps().depthBiasForDepthPass;
    if (bias)
        device.SetGlobalDepthBias(1.0f, 0.0f);
    RenderDepthTextureFromNodes(nodes.data(), nodes.size(), nullptr, -1, GetGlobalShaderProperties());
    if (bias)
        device.SetGlobalDepthBias(0.0f, 0.0f);
}

RenderTexture* CombineDepthNormals(RenderLoop& loop)
{
    if (!g_CombineDepthNormalsLooked)
    {
        // Set before the search, so that a failed one counts too: the shader is not looked for
        // again until ForgetCombineDepthNormalsMaterial resets the flag.
        g_CombineDepthNormalsLooked = true;
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        if (shader != nullptr)
            g_CombineDepthNormalsMaterial = Quarn::Material::CreateMaterial(shader, kDeferredMaterialHideFlags);
    }
    if (g_CombineDepthNormalsMaterial == nullptr)
        return nullptr;
    RenderTexture* texture = GetDeferredTarget("Camera DepthNormals", -1, -1, RenderTexture::kDepthNone,
                                               RenderTexture::kFormatARGB32, 0, RenderBufferManager::kRWLinear);
    if (texture == nullptr)
        return nullptr;
    // Bound here because the blit below is told not to bind its destination. The texture is still
    // active on return, so the caller has to bind its own target again.
    RenderTexture::SetActive(texture);
    GetGfxDevice().Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    Graphics::Blit(nullptr, texture, g_CombineDepthNormalsMaterial, 0, false, -1);
    loop.SetBuiltinTarget(4, texture);
    RenderTexture::SetGlobalProperty(texture, DeferredPropertyName("_CameraDepthNormalsTexture"));
    return texture;
}

// The pointer and the flag are reset together: a kept pointer would refer to a destroyed material,
// and a kept flag would stop CombineDepthNormals from ever making a new one.
void ForgetCombineDepthNormalsMaterial()
{
    if (g_CombineDepthNormalsMaterial != nullptr)
        DestroySingleObject(g_CombineDepthNormalsMaterial);
    g_CombineDepthNormalsMaterial = nullptr;
    g_CombineDepthNormalsLooked = false;
}

// ---- The legacy path ---------------------------------------------------------------

namespace
{
// What the passes of one frame share. RenderLegacyDeferred initialises it by position, so a new or
// moved field means changing that initialiser too. The references must outlive the frame.
struct LegacyDeferredFrame
{
    RenderLoop& loop;
    RenderObjectList& objects;
    DeferredOutputs& outputs;
    RenderTexture* target;
    LightLayerStencilBits bits;
    // Box around the objects that receive shadows, leftovers included; collected by the base pass
    // and grown slightly before the lights use it.
    ShadowReceiverBounds receivers;
    // Set by the base pass when an object it passes on to the forward loop receives shadows within
    // the shadow distance.
    bool leftoverReceivesShadows = false;
    Vector4f shadowFade;
};

// Draws normals and specular power with the camera target's own depth surface, and marks the
// stencil for the lights. In the same walk it fills the leftovers and the shadow receiver bounds,
// so the later passes depend on it having run. Returns the normals texture, or null when it could
// not be had.
RenderTexture* RenderPrePassBase(LegacyDeferredFrame& frame)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = frame.loop.GetCamera();
    CullResults* results = frame.loop.GetCullResults();
    device.SetInvertFrontFace(false);
    const DeviceStencilState* stencil = GetDeferredGeometryStencilState();

    RenderTexture* normals = GetDeferredTarget("Deferred NormalsSpec", -1, -1, RenderTexture::kDepthNone,
                                               RenderTexture::kFormatARGB32, 0, RenderBufferManager::kRWLinear);
    // A camera that clears nothing must keep the depth already in its target. That takes two
    // matching choices: the depth is not discarded when the surfaces are bound, and the clear
    // touches colour only.
    const bool keepContents = camera.GetClearFlags() == Camera::kClearNothing;
    if (normals != nullptr)
    {
        const RenderSurfaceHandle color = normals->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &color, DeferredDepthSurfaceOf(frame.target), normals, 0, -1,
                                         RenderTexture::kFlagDontRestoreColor |
                                             (keepContents ? 0 : RenderTexture::kFlagDontRestoreDepth));
        frame.loop.SetBuiltinTarget(7, normals);
    }
    device.Clear(keepContents ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(frame.loop.GetWorldToCamera());
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 4, state);

    const float shadowDistance = camera.CalculateShadowDistance();
    ReflectionProbes* probes = GetReflectionProbesPtr();
    RenderObjectList& leftovers = *frame.outputs.leftovers;
    // A guess at the share of objects without this path's passes, to save reallocations: 1000
    // objects reserve 62 entries. It is not a limit.
    leftovers.reserve(frame.objects.size() / 16);
    {
        BatchRenderer batch(&state);
        ObjectReflectionProbeCache probeCache(batch);
        bool havePrevious = false;
        DrawStateKey previousKey;
        int previousPass = -1, previousReference = -1;
        const ChannelAssigns* channels = nullptr;
        for (RenderObject& object : frame.objects)
        {
            BaseRenderer* renderer = object.node != nullptr ? object.node->renderer : nullptr;
            if (renderer == nullptr)
                continue;
            // Distance overrides the renderer's own setting: an object beyond the shadow distance
            // is not treated as a receiver and does not enlarge the bounds. The result also goes
            // into the stencil value.
            const bool beyond = IsBeyondShadowDistance(shadowDistance, object.negativeViewDepth,
                                                       object.node->worldAABB, frame.loop.GetWorldToCamera());
            const bool receives = !beyond && renderer->GetReceiveShadows();
            const int subShader = LegacyDeferredSubShader(object, kRenderPathCategoryLightPrePass);
            // The leftover test. RenderPrePassFinal repeats the same condition, and the two must
            // stay in step, or an object would be drawn by both this path and the forward loop, or
            // by neither.
            if (subShader < 0 || !SubShaderHasLightMode(*object.shader, subShader, kPassLightPrePassBase))
            {
                if (receives)
                {
                    frame.receivers.Encapsulate(object.node->worldAABB);
                    frame.leftoverReceivesShadows = true;
                }
                AddRenderObject(leftovers) = object;
                continue;
            }
            bool changed = false;
            const DrawStateKey key = MakeDrawStateKey(object);
            // Objects are batched while their state key stays the same. Pending draws belong to
            // the old state, so the flush has to come before any state is changed.
            if (!havePrevious || key != previousKey)
            {
                batch.Flush();
                havePrevious = true;
                previousKey = key;
                SetupObjectLODFade(device, state, object.node->lodFade);
                changed = true;
            }
            if (probes != nullptr)
            {
                ObjectReflectionProbes record;
                probes->GetObjectReflectionProbes(*renderer, object.node->worldAABB, record);
                SetupObjectReflectionProbes(batch, probeCache, record);
            }
            const Lumaform::SubShader& sub = object.shader->GetParsedForm()->GetSubShader(subShader);
            // Combines what the lights need to know about the object's pixels: its first lightmap
            // index (the low 16 bits), whether it uses light probes, whether it is beyond the
            // shadow distance, and its layer's bits.
            const int reference = GetDeferredStencilValue(
                object.lightmapIndices & 0xFFFF, RendererUsesLightProbes(*renderer), beyond,
                frame.bits.GetLayerStencilValue(renderer->GetLayer()));
            for (int p = 0; p < sub.GetValidPassCount(); ++p)
            {
                if (sub.GetPass(p)->GetLightMode() != kPassLightPrePassBase)
                    continue;
                bool flushed = false;
                // Objects with equal keys can still differ in stencil reference, and a batch can
                // have only one. A subshader with two base passes alternates between them (0, 1,
                // 0, 1), so it flushes at each step and its objects are not merged.
                if (p != previousPass || reference != previousReference)
                {
                    batch.Flush();
                    flushed = true;
                    previousPass = p;
                    previousReference = reference;
                }
                if (changed || flushed)
                {
                    // The result is kept across iterations: following objects with the same state
                    // reuse the channels without setting the pass again. Null means the pass
                    // cannot be drawn, and those objects are skipped until the state next changes.
                    channels = object.material->SetPassWithShader(p, object.shader, state, subShader);
                    device.SetStencilState(stencil, reference);
                    changed = false;
                }
                if (receives)
                    frame.receivers.Encapsulate(object.node->worldAABB);
                if (channels != nullptr)
                    batch.Add(renderer, *object.node, object.subsetIndex, channels);
            }
        }
        // Draws what is still pending before the command buffers that follow the base pass run.
        batch.Flush();
    }
    (void)results;
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 5, state);
    return normals;
}

// Draws the base pass objects a second time into a depth texture that can be sampled. There is no
// batching: the world matrix and pass are set for each object, and each is drawn immediately.
// Leftovers are missing from it until RenderForwardObjectsDepth adds them.
RenderTexture* RenderBasePassDepth(LegacyDeferredFrame& frame)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    RenderTexture* depth = GetDeferredTarget("Deferred BasePassDepth", -1, -1, RenderTexture::kDepth24,
                                             RenderTexture::kFormatDepth, 0, RenderBufferManager::kRWLinear);
    if (depth == nullptr)
        return nullptr;
    RenderTexture::SetActive(depth);
    frame.loop.SetBuiltinTarget(6, depth);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(frame.loop.GetWorldToCamera());
    BatchRenderer batch(&state);
    for (RenderObject& object : frame.objects)
    {
        BaseRenderer* renderer = object.node != nullptr ? object.node->renderer : nullptr;
        const int subShader = LegacyDeferredSubShader(object, kRenderPathCategoryLightPrePass);
        if (renderer == nullptr || subShader < 0)
            continue;
        const Lumaform::SubShader& sub = object.shader->GetParsedForm()->GetSubShader(subShader);
        ApplyWorldMatrixAndType(device, object.node->worldMatrix, object.node->transformType);
        for (int p = 0; p < sub.GetValidPassCount(); ++p)
        {
            if (sub.GetPass(p)->GetLightMode() != kPassLightPrePassBase)
                continue;
            const ChannelAssigns* channels = object.material->SetPassWithShader(p, object.shader, state, subShader);
            if (channels != nullptr)
                batch.DrawImmediate(renderer, *object.node, object.subsetIndex, channels);
        }
    }
    return depth;
}

// Publishes the depth and normals textures, accumulates the lights and returns the light buffer.
// Null is a valid result, for which RenderPrePassFinal substitutes a builtin texture.
RenderTexture* RenderPrePassLights(LegacyDeferredFrame& frame, RenderTexture* normals, TextureID depthTexture,
                                   const ActiveLights& lights)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Lumaform::PropertySheet& global = state.GetSheet();
    Camera& camera = frame.loop.GetCamera();
    // Bounds that no receiver was added to are left as they are.
    if (frame.receivers.IsValid())
        frame.receivers.Grow(0.01f);

    Quarn::Material* material = GetLegacyDeferredLightMaterial();
    if (material == nullptr)
        return nullptr;
    LoadLightVolumeMeshes();
    if (GetGraphicsCaps().canSampleDepthTexture && normals != nullptr)
    {
        RenderTexture* target = frame.target;
        // The depth comes as a bare texture ID without dimensions, so its size is taken from the
        // normals texture.
        global.SetTextureWithPlacement(DeferredPropertyName("_CameraDepthTexture"), depthTexture, normals->GetDataWidth(),
                                       normals->GetDataHeight(), target != nullptr ? target->GetTexelSizeX() : 1.0f,
                                       target != nullptr ? target->GetTexelSizeY() : 1.0f, 1.0f, 1.0f);
    }
    if (normals != nullptr)
        RenderTexture::SetGlobalProperty(normals, DeferredPropertyName("_CameraNormalsTexture"));

    // Passed to the context by address, so the buffer can be obtained during the light pass. Still
    // null afterwards, it is replaced by the small texture below.
    RenderTexture* lightBuffer = nullptr;
    {
        const bool savedSRGB = device.GetSRGBWrite();
        // Light is accumulated as raw values; a conversion on write would distort the sums. The
        // previous setting is put back after the last light.
        device.SetSRGBWrite(false);
        DeferredLightContext context =
            MakeDeferredLightContext(frame, kDeferredPathLegacy, &lightBuffer, material, camera.GetUsingHDR());
        DrawDeferredLightPass(context, lights);
        // For the final pass the last two components are forced to 1 while the frame's first two
        // stay. It has to follow the lights, which need the values written by
        // SetupDeferredFrameConstants.
        SetDeferredBuiltinVector(device, "quarn_LightmapFade", Vector4f(frame.shadowFade.x, frame.shadowFade.y, 1, 1));
        // The last light's stencil test must not carry over into the final pass, which sets no
        // stencil state of its own before drawing.
        device.SetStencilState(context.stencilDisabled, 0);
        device.SetSRGBWrite(savedSRGB);
    }

    if (lightBuffer == nullptr)
    {
        lightBuffer = GetDeferredTarget("Fake Light Buffer", 16, 16, RenderTexture::kDepthNone,
                                        RenderTexture::kFormatARGB32, 0, RenderBufferManager::kRWLinear);
        if (lightBuffer != nullptr)
        {
            RenderTexture::SetActive(lightBuffer);
            // The value for "no light" depends on the encoding: black in HDR, white otherwise.
            // RenderPrePassFinal makes the same choice for its builtin textures, and the two must
            // agree.
            device.Clear(kGfxClearColor,
                         camera.GetUsingHDR() ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
            device.ClearSurfaceFlags(DeferredDepthSurfaceOf(frame.target));
        }
    }
    frame.loop.SetBuiltinTarget(8, lightBuffer);
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 7, state);
    return lightBuffer;
}

// Draws the base pass objects again into the camera's target, now with their materials, lightmaps
// and ambient light, and with the accumulated light read from "_LightBuffer".
void RenderPrePassFinal(LegacyDeferredFrame& frame, RenderTexture* lightBuffer, bool hdr)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = frame.loop.GetCamera();
    device.SetInvertFrontFace(false);
    RenderTexture::SetActive(frame.target);
    camera.Clear(true);
    Texture* light = lightBuffer;
    if (light == nullptr)
        light = hdr ? static_cast<Texture*>(BuiltinTextures::GetBlackTexture())
                    : static_cast<Texture*>(BuiltinTextures::GetWhiteTexture());
    state.GetSheet().SetTextureWithScaleAndOffset(DeferredPropertyName("_LightBuffer"), light, 1.0f, 1.0f, 0.0f, 0.0f);
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 8, state);
    const LightmapSettings* lightmaps =
        static_cast<const LightmapSettings*>(GetManagerPtrFromTable(kLightmapSettingsSlot));
    SetupLightmapDecodeValues(lightmaps);
    device.SetViewMatrix(frame.loop.GetWorldToCamera());

    // Stays zero when there are no render settings, so objects then get no ambient contribution
    // from it.
    float ambientSH[27] = {};
    if (const RenderSettings* settings = static_cast<const RenderSettings*>(GetManagerPtrFromTable(kRenderSettingsSlot)))
        settings->GetAmbientProbe(ambientSH);
    const bool lightProbesPresent = lightmaps != nullptr && lightmaps->GetLightProbes() != nullptr;
    {
        BatchRenderer batch(&state);
        ObjectSHCache shCache(batch);
        ObjectLightmapSTCache lightmapCache(batch);
        bool havePrevious = false;
        DrawStateKey previousKey;
        int previousPass = -1;
        const ChannelAssigns* channels = nullptr;
        for (RenderObject& object : frame.objects)
        {
            BaseRenderer* renderer = object.node != nullptr ? object.node->renderer : nullptr;
            const int subShader = LegacyDeferredSubShader(object, kRenderPathCategoryLightPrePass);
            if (renderer == nullptr || subShader < 0 ||
                !SubShaderHasLightMode(*object.shader, subShader, kPassLightPrePassBase))
                continue;
            bool changed = false;
            const DrawStateKey key = MakeDrawStateKey(object);
            if (!havePrevious || key != previousKey)
            {
                batch.Flush();
                havePrevious = true;
                previousKey = key;
                SetupObjectLODFade(device, state, object.node->lodFade);
                changed = true;
            }
            // Per-object values are handed to the batch before the object is added, and after the
            // flush above, so they do not reach draws that belong to the previous state.
            SetupObjectLightmapST(batch, lightmapCache, *renderer, object.rendererOrderKey != 0);
            float objectSH[27];
            GetObjectSH(*object.node, ambientSH, lightProbesPresent, objectSH);
            SetupObjectSH(batch, shCache, objectSH);
            const Lumaform::SubShader& sub = object.shader->GetParsedForm()->GetSubShader(subShader);
            for (int p = 0; p < sub.GetValidPassCount(); ++p)
            {
                if (sub.GetPass(p)->GetLightMode() != kPassLightPrePassFinal)
                    continue;
                // Passes are taken in order within each object, so a subshader with several final
                // passes flushes at each switch, as in the base pass.
                if (p != previousPass)
                {
                    batch.Flush();
                    previousPass = p;
                    changed = true;
                }
                if (changed)
                {
                    // Both lightmap indices are packed into one value: 0x00020005 gives 5 for the
                    // first and 2 for the second. The lightmaps are set up before the pass is
                    // applied, and objects with equal keys share those of the first one.
                    SetupRendererLightmaps(lightmaps, uint16_t(object.lightmapIndices & 0xFFFF),
                                           uint16_t(object.lightmapIndices >> 16), state);
                    channels = object.material->SetPassWithShader(p, object.shader, state, subShader);
                    changed = false;
                }
                if (channels != nullptr)
                    batch.Add(renderer, *object.node, object.subsetIndex, channels);
            }
        }
        batch.Flush();
    }
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 9, state);
}
} // namespace

void RenderLegacyDeferred(RenderLoop& loop, RenderObjectList& objects, DeferredOutputs& outputs,
                          const ActiveLights& lights)
{
    // Reset before the early return, so the caller never reads results from an earlier frame.
    outputs.depthTarget = nullptr;
    outputs.depthNormals = nullptr;
    outputs.separateDepthTexture = false;
    if (outputs.leftovers == nullptr || loop.GetCullResults() == nullptr)
        return;
    // The base pass only appends, so entries from an earlier use have to go first.
    outputs.leftovers->resize_uninitialized(0);
    GfxDevice& device = GetGfxDevice();
    Camera& camera = loop.GetCamera();
    // Sorts the caller's list in place. The base and final passes both walk it in this order,
    // which puts objects with like state side by side for batching; the leftovers inherit the
    // order.
    std::sort(objects.begin(), objects.end(),
              DeferredOpaqueLess{UseDeferredDistanceGrouping(camera.GetOpaqueSortMode()), true});

    LegacyDeferredFrame frame{loop, objects, outputs, nullptr, {}, {}, false, Vector4f(0, 0, 0, 0)};
    SetupDeferredFrameConstants(camera, frame.shadowFade);
    frame.target = camera.GetCurrentTargetTexture();
    // Created before its depth surface and depth texture are asked for below.
    if (frame.target != nullptr)
        frame.target->Create();
    frame.bits.BuildFromLightManager();
    SetInsideDeferredLighting(false);
    frame.receivers.SetEmpty();

    RenderTexture* normals = RenderPrePassBase(frame);
    RenderTexture* depthTarget = normals;
    TextureID depthTexture = frame.target != nullptr ? frame.target->GetDepthTextureID() : TextureID();
    RenderSurfaceHandle color = normals != nullptr ? normals->GetColorSurfaceHandle() : RenderSurfaceHandle();
    RenderSurfaceHandle depth = DeferredDepthSurfaceOf(frame.target);
    RenderTexture* depthOwner = normals;
    bool separate = false;
    const int renderer = device.GetRenderer();
    // On OpenGL ES 2.0 the lights read depth from a separately drawn texture. The surfaces are
    // switched along with it, so that the leftovers' depth goes into the texture the lights will
    // sample.
    if (renderer == kGfxRendererOpenGLES20)
    {
        if (RenderTexture* baseDepth = RenderBasePassDepth(frame))
        {
            depthTarget = baseDepth;
            depthTexture = baseDepth->GetTextureID();
            color = baseDepth->GetColorSurfaceHandle();
            depth = baseDepth->GetDepthSurfaceHandle();
            depthOwner = baseDepth;
            separate = true;
        }
    }
    const bool mainShadowed = !lights.lights.empty() && lights.hasMainLight &&
                              lights.lights[0].type == kLightDirectional && lights.lights[0].castsShadows;
    // Leftovers need depth before lighting in two cases: a shadowed directional main light, or a
    // camera that wants a depth texture. Entry 0 is read only after the list is known not to be
    // empty.
    if (GetGraphicsCaps().canSampleDepthTexture && (mainShadowed || (camera.GetDepthTextureMode() & 1) != 0))
        RenderForwardObjectsDepth(loop, *outputs.leftovers, depthOwner, color, depth);
    // Has to follow the leftovers' depth, or the copy would lack those objects. It cannot clash
    // with the separate depth above, since it returns null on OpenGL ES 2.0.
    if (RenderTexture* resolved = ResolveDeferredDepth(loop))
    {
        depthTarget = resolved;
        depthTexture = resolved->GetTextureID();
        separate = true;
    }
    outputs.depthTarget = depthTarget;
    outputs.separateDepthTexture = separate;

    RenderTexture* lightBuffer = RenderPrePassLights(frame, normals, depthTexture, lights);

    SetInsideDeferredLighting(true);
    // Not possible any earlier: until the lights are done, the stencil holds the values written by
    // the base pass.
    if (camera.GetClearStencilAfterLighting())
        device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    RenderPrePassFinal(frame, lightBuffer, camera.GetUsingHDR());

    if ((camera.GetDepthTextureMode() & 2) != 0)
    {
        outputs.depthNormals = CombineDepthNormals(loop);
        // CombineDepthNormals leaves its own texture active, so the camera's target is bound again
        // for whatever is drawn next.
        RenderTexture::SetActive(frame.target);
    }
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetInvertFrontFace(false);
}
