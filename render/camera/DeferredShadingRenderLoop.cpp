// The deferred-shading path: one geometry pass into four targets, the
// lights added into the fourth, and (without HDR) a final pass that draws the
// fourth into the camera target. Objects without the path's passes go back
// to the forward loop.
#include "render/camera/DeferredRenderLoops.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/lighting/RenderSettings.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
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

namespace
{
// The colour format of deferred shading's third and fourth targets.
constexpr int kShadingFormatARGB2101010 = 8;

struct ShadingFrame
{
    RenderLoop& loop;
    RenderObjectList& objects;
    DeferredOutputs& outputs;
    RenderTexture* target;
    bool hdr;
    LightLayerStencilBits bits;
    ShadowReceiverBounds receivers;
    bool leftoverReceivesShadows = false;
    Vector4f shadowFade;
    RenderTexture* gbuffer[4] = {};
};

void RenderGBuffer(ShadingFrame& frame)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = frame.loop.GetCamera();
    const GraphicsCaps& caps = GetGraphicsCaps();
    device.SetInvertFrontFace(false);
    const DeviceStencilState* stencil = GetDeferredGeometryStencilState();

    const int wideFormat = caps.supportsRenderTextureFormat[kShadingFormatARGB2101010] ? kShadingFormatARGB2101010
                                                                                 : RenderTexture::kFormatARGB32;
    const int firstReadWrite = caps.linearGBufferTargets ? RenderBufferManager::kRWLinear : RenderBufferManager::kRWDefault;
    for (int i = 0; i < 4; ++i)
    {
        if (i == 3 && frame.hdr)
        {
            frame.gbuffer[3] = frame.target;
            continue;
        }
        const int format = i < 2 ? RenderTexture::kFormatARGB32 : wideFormat;
        const int readWrite = i < 2 ? firstReadWrite : RenderBufferManager::kRWLinear;
        frame.gbuffer[i] =
            GetDeferredTarget("Deferred GBuffer", -1, -1, RenderTexture::kDepthNone, format, 0, readWrite);
        frame.loop.SetBuiltinTarget(10 + i, frame.gbuffer[i]);
    }

    if (frame.hdr)
    {
        RenderTexture::SetActive(frame.target, 0, -1, RenderTexture::kFlagDontSetViewport);
        camera.Clear(true);
    }
    const bool keepContents = camera.GetClearFlags() == Camera::kClearNothing;
    const uint32_t flags = RenderTexture::kFlagDontRestoreColor |
                           (keepContents ? 0 : RenderTexture::kFlagDontRestoreDepth) |
                           (frame.hdr ? RenderTexture::kFlagDontSetViewport : 0);
    RenderSurfaceHandle colors[4];
    const int temporaryCount = frame.hdr ? 3 : 4;
    for (int i = 0; i < temporaryCount; ++i)
        colors[i] = frame.gbuffer[i] != nullptr ? frame.gbuffer[i]->GetColorSurfaceHandle() : RenderSurfaceHandle();
    RenderTexture::SetActiveSurfaces(temporaryCount, colors, DeferredDepthSurfaceOf(frame.target), frame.gbuffer[0], 0, -1,
                                     flags);
    device.Clear(keepContents ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    if (frame.hdr)
    {
        // The camera target joins as the fourth target with the colour its
        // clear gave it: the three just cleared are loaded as they are.
        colors[3] = DeferredColorSurfaceOf(frame.target);
        RenderTexture::SetActiveSurfaces(4, colors, DeferredDepthSurfaceOf(frame.target), frame.gbuffer[0], 0, -1,
                                         RenderTexture::kFlagDontSetViewport);
    }
    device.SetViewMatrix(frame.loop.GetWorldToCamera());
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 4, state);

    const LightmapSettings* lightmaps =
        static_cast<const LightmapSettings*>(GetManagerPtrFromTable(kLightmapSettingsSlot));
    SetupLightmapDecodeValues(lightmaps);
    float ambientSH[27] = {};
    if (const RenderSettings* settings = static_cast<const RenderSettings*>(GetManagerPtrFromTable(kRenderSettingsSlot)))
        settings->GetAmbientProbe(ambientSH);
    const bool lightProbesPresent = lightmaps != nullptr && lightmaps->GetLightProbes() != nullptr;
    const float shadowDistance = camera.CalculateShadowDistance();
    ReflectionProbes* probes = GetReflectionProbesPtr();
    RenderObjectList& leftovers = *frame.outputs.leftovers;
    leftovers.reserve(frame.objects.size() / 16);
    {
        BatchRenderer batch(&state);
        ObjectSHCache shCache(batch);
        ObjectReflectionProbeCache probeCache(batch);
        ObjectLightmapSTCache lightmapCache(batch);
        bool havePrevious = false;
        DrawStateKey previousKey;
        int previousPass = -1, previousReference = -1;
        const ChannelAssigns* channels = nullptr;
        for (RenderObject& object : frame.objects)
        {
            BaseRenderer* renderer = object.node != nullptr ? object.node->renderer : nullptr;
            if (renderer == nullptr)
                continue;
            const int subShader = GetDeferredSubShader(object, kRenderPathCategoryDeferred);
            const bool beyond = IsBeyondShadowDistance(shadowDistance, object.negativeViewDepth,
                                                       object.node->worldAABB, frame.loop.GetWorldToCamera());
            const bool receives = !beyond && renderer->GetReceiveShadows();
            if (subShader < 0 || !SubShaderHasLightMode(*object.shader, subShader, kPassDeferred))
            {
                if (receives)
                {
                    frame.receivers.Encapsulate(object.node->worldAABB);
                    frame.leftoverReceivesShadows = true;
                }
                AddRenderObject(leftovers) = object;
                continue;
            }
            const bool usesProbes = RendererUsesLightProbes(*renderer);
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
            else if (object.shader->GetDisableBatching(object.node->lodFade))
                batch.Flush();
            SetupObjectLightmapST(batch, lightmapCache, *renderer, object.rendererOrderKey != 0);
            float objectSH[27];
            GetObjectSH(*object.node, ambientSH, lightProbesPresent, objectSH);
            SetupObjectSH(batch, shCache, objectSH);
            if (probes != nullptr)
            {
                ObjectReflectionProbes record;
                probes->GetObjectReflectionProbes(*renderer, object.node->worldAABB, record);
                SetupObjectReflectionProbes(batch, probeCache, record);
            }
            const int reference = GetDeferredStencilValue(object.lightmapIndices & 0xFFFF, usesProbes, beyond,
                                                          frame.bits.GetLayerStencilValue(renderer->GetLayer()));
            const Lumaform::SubShader& sub = object.shader->GetParsedForm()->GetSubShader(subShader);
            for (int p = 0; p < sub.GetValidPassCount(); ++p)
            {
                if (sub.GetPass(p)->GetLightMode() != kPassDeferred)
                    continue;
                if (p != previousPass || reference != previousReference)
                {
                    batch.Flush();
                    previousPass = p;
                    previousReference = reference;
                    changed = true;
                }
                if (changed)
                {
                    SetupRendererLightmaps(lightmaps, uint16_t(object.lightmapIndices & 0xFFFF),
                                           uint16_t(object.lightmapIndices >> 16), state);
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
        batch.Flush();
    }
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 5, state);
}

void RenderDeferredShadingLights(ShadingFrame& frame, Quarn::Material* material, const ActiveLights& lights)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = frame.loop.GetCamera();
    if (frame.receivers.IsValid())
        frame.receivers.Grow(0.01f);
    LoadLightVolumeMeshes();
    if (frame.gbuffer[2] != nullptr)
        RenderTexture::SetGlobalProperty(frame.gbuffer[2], DeferredPropertyName("_CameraNormalsTexture"));

    const bool savedSRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    DeferredLightContext context = MakeDeferredLightContext(frame, kDeferredPathShading, &frame.gbuffer[3], material, frame.hdr);
    DrawDeferredLightPass(context, lights);
    device.SetStencilState(context.stencilDisabled, 0);
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 7, state);
    device.SetSRGBWrite(savedSRGB);
}

void RenderDeferredShadingFinal(ShadingFrame& frame, Quarn::Material* material)
{
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    Camera& camera = frame.loop.GetCamera();
    device.SetInvertFrontFace(false);
    RenderTexture::SetActive(frame.target);
    const bool savedSRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    state.GetSheet().SetFloat(DeferredPropertyName("_StencilNonBackground"), 128.0f);
    camera.Clear(true);
    Texture* light = frame.gbuffer[3] != nullptr ? static_cast<Texture*>(frame.gbuffer[3])
                                                 : static_cast<Texture*>(BuiltinTextures::GetWhiteTexture());
    state.GetSheet().SetTextureWithScaleAndOffset(DeferredPropertyName("_LightBuffer"), light, 1.0f, 1.0f, 0.0f, 0.0f);
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 8, state);
    Graphics::Blit(nullptr, frame.target, material, 1, false, -1);
    ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 9, state);
    device.SetSRGBWrite(savedSRGB);
}
} // namespace

void RenderDeferredShading(RenderLoop& loop, RenderObjectList& objects, DeferredOutputs& outputs,
                           const ActiveLights& lights)
{
    outputs.depthTarget = nullptr;
    outputs.depthNormals = nullptr;
    outputs.separateDepthTexture = false;
    if (outputs.leftovers == nullptr || loop.GetCullResults() == nullptr)
        return;
    outputs.leftovers->resize_uninitialized(0);
    Quarn::Material* material = GetDeferredShadingLightMaterial();
    if (material == nullptr)
    {
        // Without the lighting shader nothing can be drawn deferred: the
        // whole list goes to the forward loop rather than vanishing.
        outputs.leftovers->reserve(objects.size());
        for (const RenderObject& object : objects)
            AddRenderObject(*outputs.leftovers) = object;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    Camera& camera = loop.GetCamera();
    std::sort(objects.begin(), objects.end(),
              DeferredOpaqueLess{UseDeferredDistanceGrouping(camera.GetOpaqueSortMode()), false});

    ShadingFrame frame{loop, objects, outputs, nullptr, false, {}, {}, false, Vector4f(0, 0, 0, 0)};
    SetupDeferredFrameConstants(camera, frame.shadowFade);
    frame.target = camera.GetCurrentTargetTexture();
    if (frame.target != nullptr)
        frame.target->Create();
    frame.bits.BuildFromLightManager();
    SetInsideDeferredLighting(false);
    frame.hdr = camera.GetUsingHDR();
    SetDeferredBuiltinVector(device, "quarn_LightmapFade", Vector4f(frame.shadowFade.x, frame.shadowFade.y, 1, 1));
    frame.receivers.SetEmpty();

    RenderGBuffer(frame);
    outputs.depthTarget = frame.gbuffer[0];
    TextureID depthTexture = frame.target != nullptr ? frame.target->GetDepthTextureID() : TextureID();

    const bool mainShadowed = !lights.lights.empty() && lights.hasMainLight &&
                              lights.lights[0].type == kLightDirectional && lights.lights[0].castsShadows;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.canSampleDepthTexture && (mainShadowed || (camera.GetDepthTextureMode() & 1) != 0))
    {
        RenderForwardObjectsDepth(loop, *outputs.leftovers, frame.gbuffer[0],
                                  frame.gbuffer[0] != nullptr ? frame.gbuffer[0]->GetColorSurfaceHandle()
                                                              : RenderSurfaceHandle(),
                                  DeferredDepthSurfaceOf(frame.target));
        if (frame.hdr)
        {
            const RenderSurfaceHandle color = DeferredColorSurfaceOf(frame.target);
            RenderTexture::SetActiveSurfaces(1, &color, DeferredDepthSurfaceOf(frame.target), frame.target, 0, -1, 0);
        }
    }
    if (RenderTexture* resolved = ResolveDeferredDepth(loop))
    {
        outputs.depthTarget = resolved;
        depthTexture = resolved->GetTextureID();
        outputs.separateDepthTexture = true;
    }
    Lumaform::PropertySheet& global = GetGlobalShaderProperties().GetSheet();
    if (caps.canSampleDepthTexture)
        global.SetTextureWithPlacement(DeferredPropertyName("_CameraDepthTexture"), depthTexture,
                                       frame.target != nullptr ? frame.target->GetDataWidth() : 0,
                                       frame.target != nullptr ? frame.target->GetDataHeight() : 0,
                                       frame.target != nullptr ? frame.target->GetTexelSizeX() : 1.0f,
                                       frame.target != nullptr ? frame.target->GetTexelSizeY() : 1.0f, 1.0f, 1.0f);
    static const char* const kGBufferNames[4] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                 "_CameraGBufferTexture2", "_CameraGBufferTexture3"};
    for (int i = 0; i < 4; ++i)
        if (frame.gbuffer[i] != nullptr)
            RenderTexture::SetGlobalProperty(frame.gbuffer[i], DeferredPropertyName(kGBufferNames[i]));

    SetDeferredBuiltinVector(device, "quarn_LightmapFade", frame.shadowFade);
    RenderDeferredShadingLights(frame, material, lights);

    SetInsideDeferredLighting(true);
    if (frame.hdr)
    {
        GlobalShaderProperties& state = GetGlobalShaderProperties();
        ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 8, state);
        ExecuteCommandBuffersForEvent(camera.GetCommandBuffers(), 9, state);
    }
    else
        RenderDeferredShadingFinal(frame, material);

    if ((camera.GetDepthTextureMode() & 2) != 0)
        outputs.depthNormals = CombineDepthNormals(loop);
    RenderTexture::SetActive(frame.target);
    if (camera.GetClearStencilAfterLighting())
        device.Clear(kGfxClearStencil, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    device.SetViewMatrix(camera.GetWorldToCameraMatrix());
    device.SetInvertFrontFace(false);
}
