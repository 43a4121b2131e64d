// A camera's culling and its render sequence.
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "gui/GUILayer.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/FlareLayer.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/camera/DepthTextures.h"
#include "render/camera/ImageFilters.h"
#include "render/mesh/Renderer.h"
#include "render/textures/Cubemap.h"
#include "render/camera/ShadowMapCache.h"
#include "render/camera/FlareManager.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/Skybox.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/LODGroupManager.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/MessageIdentifier.h"
#include "scene/TimeManager.h"
#include "scene/Transform.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include <algorithm>
#include <cmath>

namespace
{
// Both the prepass and the deferred path count here. SetupRender uses the answer to decide which
// depth textures the camera needs, and RenderToCubemap uses it to swap the path for forward.
bool IsDeferred(int path) { return path == Camera::kRenderPathPrePass || path == Camera::kRenderPathDeferred; }

const TimeManager* GetTimeManagerPtr() { return static_cast<const TimeManager*>(GetManagerPtrFromTable(kTimeManagerSlot)); }

// The camera's game object gets the message; the managed camera event of
// the same moment follows when the scripting manager exists.
void SendCameraMessage(Camera& camera, const MessageIdentifier& message, ScriptingMethodPtr CommonScriptingClasses::*event)
{
    // Each receiver is optional: a camera without a game object still raises the managed event,
    // and a missing scripting manager or method skips the managed half alone. The member pointer
    // picks which event is raised, so one helper serves pre-cull, pre-render and post-render.
    if (Quarn::GameObject* gameObject = camera.GetGameObjectPtr())
        gameObject->DeliverMessage(message);
    if (MonoManager* scripting = GetScriptingManagerPtr())
        if (ScriptingMethodPtr method = scripting->GetCommonClasses().*event)
            InvokeMethodWithObjectArgument(method, &camera);
}

// -1 means the keyword has not been created yet. The first call of SoftParticlesKeyword stores the
// index and later calls reuse it.
int g_KeywordSoftParticlesOn = -1;
int SoftParticlesKeyword()
{
    if (g_KeywordSoftParticlesOn < 0)
        g_KeywordSoftParticlesOn = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    return g_KeywordSoftParticlesOn;
}

// Null when there is no quality manager, so callers must test the result before they read a
// setting. SetupRender treats null as soft particles off.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

// The OpenGL core renderer passes this test as well as the ES ones. SetupRender uses it to choose
// the devices on which the camera's target is bound again after a depth pass.
bool IsOpenGLES(GfxDeviceRenderer renderer)
{
    // Renderer type 17 is the OpenGL ES 3.1 level.
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}
} // namespace

// ---------------------------------------------------------------------------
// Culling

void Camera::Cull(CullResults& results)
{
    // The request carries no replacement shader, so CustomCull falls back to the camera's own.
    // Without the force flag, an inactive or disabled camera gets its pre-cull message but no
    // culling.
    CullingRequest request;
    request.camera = this;
    request.cullingFlags = kCullFlagNeedsLighting | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    CustomCull(request, results);
}

// Culls even when the camera is disabled or its object is inactive, which is what lets
// StandaloneRender and RenderToCubemap draw from such a camera. A null replacement is allowed and
// leaves the choice to CustomCull.
void Camera::CullWithReplacement(Shader* replacement, const std::string& tag, CullResults& results)
{
    CullingRequest request;
    request.camera = this;
    request.cullingFlags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting |
                           (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    request.replacementShader = replacement;
    // -1 stands for no tag. The empty string is tested first so that it is never turned into a tag
    // ID of its own.
    request.replacementTagID = tag.empty() ? -1 : ShaderTagNameToID(tag.c_str());
    CustomCull(request, results);
}

// Fills the planes, the LOD inputs and the per-layer distances from the camera's present matrices.
// CustomCull calls it before LOD selection, which reads the position, field of view and size
// written here.
void Camera::CalculateCullingParameters(CullingParameters& parameters) const
{
    parameters.worldToClip = GetWorldToClipMatrix();
    const Vector3f position = GetPosition();
    parameters.position = position;

    // All six planes come from the combined matrix first. With an implicit view matrix, entries 4
    // and 5, near and far, are then replaced below, while the four side planes stay as extracted.
    ExtractProjectionPlanes(parameters.worldToClip, parameters.cullingPlanes);
    float viewDistance;
    if (m_ImplicitWorldToCamera)
    {
        // The near and far planes straight from the camera's axis, free of
        // the projection's precision.
        const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
        // The camera looks down its negative Z axis, so forward is the negated third column of the
        // camera-to-world matrix.
        Vector3f forward(-cameraToWorld.Get(0, 2), -cameraToWorld.Get(1, 2), -cameraToWorld.Get(2, 2));
        const float length = Magnitude(forward);
        // A degenerate matrix gives a zero vector instead of a division by a length close to zero.
        forward = length < 0.00001f ? Vector3f(0, 0, 0) : forward / length;
        // The camera's own offset along its view direction. At z = 10 looking along +Z with near
        // 0.3 and far 100, it is 10: the near plane gets distance -10.3 and the far plane 110. A
        // point at z = 50 then scores 39.7 and 60, positive for both, so it lies inside.
        viewDistance = Dot(forward, position);
        parameters.cullingPlanes[4] = Plane(forward, -viewDistance - GetNear());
        parameters.cullingPlanes[5] = Plane(-forward, viewDistance + GetFar());
    }
    else
        viewDistance = parameters.cullingPlanes[5].distance - GetFar();

    parameters.isOrthographic = m_Orthographic;
    parameters.fieldOfView = m_FieldOfView;
    parameters.orthographicSize = m_OrthographicSize;
    parameters.viewportHeight = int(GetScreenViewportRect(false).height);
    parameters.cullingPlaneCount = 6;
    parameters.cullingMask = m_CullingMask;
    parameters.lodPosition = position;
    if (m_LayerCullSpherical)
    {
        // Spherical distances are radii around the camera and are copied as they are, so a layer
        // set to 0 keeps its 0. The far-plane substitution belongs to the planar branch.
        std::copy(m_LayerCullDistances, m_LayerCullDistances + kLayerCount, parameters.layerCullDistances);
        parameters.layerCull = kLayerCullSpherical;
    }
    else
    {
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            // Zero means the layer has no distance of its own and uses the far plane. The stored
            // value is a plane distance, not a length from the camera: with a view offset of 10
            // and a layer distance of 20 it becomes 30, in the same terms as the far plane's 110.
            const float distance = m_LayerCullDistances[layer] != 0.0f ? m_LayerCullDistances[layer] : GetFar();
            parameters.layerCullDistances[layer] = viewDistance + distance;
        }
        parameters.layerCull = kLayerCullPlanar;
    }
    // Comes last because it works on the planes and settings filled in above. Code that changes
    // the planes later has to prepare them again.
    parameters.PreparePlanes();
}

// The shared path of both cull methods. Results count as usable when isCulled is set at the very
// end; the early returns leave it untouched, and RenderWithMatrices draws nothing while it is
// false.
void Camera::CustomCull(const CullingRequest& request, CullResults& results)
{
    if (m_IsCulling)
    {
        LogOutput("Recursive culling with the same camera is not possible.", 0, "", __LINE__, LogModeError,
                  GetInstanceID(), 0);
        return;
    }
    if (!IsValidToRender())
        return;
    // The message goes out before the active test, so a handler that enables or disables the
    // camera affects this very cull. It also goes out before the culling flag is raised, so
    // handlers run outside the guarded section.
    SendCameraMessage(*this, kPreCull, &CommonScriptingClasses::fireOnPreCull);
    const bool active = GetGameObjectPtr() != nullptr && GetGameObject().IsActiveInHierarchy() && GetEnabled();
    if (!active && (request.cullingFlags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return;

    m_IsCulling = 1;
    RendererScene& scene = GetRendererScene();
    // Bounds must be brought up to date before the lists below are built, since those lists hand
    // the scene's bounds array to the culling code.
    scene.UpdateDirtyBounds();

    // The renderer lists: no slot is statically covered; no module list.
    CullingParameters& parameters = results.parameters;
    parameters.renderers[kRendererListStatic] = RendererList();
    // A list holds pointers and a count taken at this moment. Adding or removing renderers between
    // here and the end of CullScene would leave them out of step with the scene.
    parameters.renderers[kRendererListDynamic] =
        RendererList{scene.GetBounds(), scene.GetSlots(), int(scene.GetRendererCount())};
    IntermediateRenderers& sceneOneFrame = scene.GetIntermediateRenderers();
    parameters.renderers[kRendererListSceneIntermediate] =
        RendererList{sceneOneFrame.GetBounds(), sceneOneFrame.GetEntries(), int(sceneOneFrame.size())};
    // One-frame renderers that belong to this camera alone, as opposed to the scene's list above.
    // RenderWithMatrices clears them after drawing unless told to keep them.
    IntermediateRenderers& cameraOneFrame = GetIntermediateRenderers();
    parameters.renderers[kRendererListCameraIntermediate] =
        RendererList{cameraOneFrame.GetBounds(), cameraOneFrame.GetEntries(), int(cameraOneFrame.size())};
    parameters.renderers[kRendererListModule] = RendererList();
    results.AllocateOutput();
    // A results object can be used for more than one cull, so lights found by an earlier one are
    // dropped first.
    results.activeLights.Clear();
    CalculateCullingParameters(parameters);
    parameters.customCull = request.customCull;
    parameters.customCullUserData = request.customCullUserData;
    parameters.cullLights = (request.cullingFlags & kCullFlagNeedsLighting) != 0;
    // The path is stored with the results, and DoRender draws with this stored value. What was
    // culled for one path is therefore drawn with the same path, even if a script changes the
    // camera's setting in between.
    parameters.renderPath = GetRenderingPath();
    parameters.forward = parameters.renderPath == kRenderPathForward;
    results.cullingOutput.useOcclusionCulling = false;

    // LOD selection of this camera.
    results.lodMasks = LODMasks();
    // Cleared first so that without a LOD manager the culling code sees no LOD data, rather than a
    // pointer left by an earlier cull.
    parameters.lodData = nullptr;
    parameters.lodDataCount = 0;
    if (LODGroupManager* lod = GetLODGroupManager())
    {
        CameraLODParameters lodParameters;
        lodParameters.orthographic = parameters.isOrthographic;
        lodParameters.position = parameters.lodPosition;
        lodParameters.fieldOfView = parameters.fieldOfView;
        lodParameters.orthographicSize = parameters.orthographicSize;
        const TimeManager* time = GetTimeManagerPtr();
        // The masks are computed for this camera from the parameters just calculated. The frame's
        // delta time goes in too; without a time manager it is 0.
        results.lodMasks = lod->CalculateLODMasks(lodParameters, this, time != nullptr ? time->GetDeltaTime() : 0.0f);
        lod->GarbageCollectCameraLODData();
        parameters.lodData = &results.lodMasks;
        parameters.lodDataCount = 1;
    }

    // The replacement shader: the request's, else the camera's own.
    if (request.replacementShader != nullptr)
    {
        results.replacementShader = request.replacementShader;
        results.replacementTagID = request.replacementTagID;
    }
    else
    {
        // Shader and tag are taken as a pair from one source. A request with its own shader and no
        // tag does not pick up the camera's tag.
        results.replacementShader = m_ReplacementShader.Dereference();
        results.replacementTagID = m_ReplacementTag.empty() ? -1 : ShaderTagNameToID(m_ReplacementTag.c_str());
    }

    if (parameters.cullLights)
    {
        // Shadow data is allocated on the first cull that needs lights and reused when the same
        // results are culled again. The preparation reads the planes, the render path and the
        // replacement shader, so it has to follow all the steps above.
        if (results.shadowCullData == nullptr)
            results.shadowCullData = QuarnNew<ShadowCullData>(kMemTempJobAlloc);
        PrepareShadowCullingData(*this, parameters, results.replacementShader, results.replacementTagID,
                                 &results.cullingOutput, *results.shadowCullData);
    }

    // The scene's arrays stay put while the jobs read them.
    scene.SetCulling(true);
    CullScene(results);
    scene.SetCulling(false);

    // Marks the results as complete for RenderWithMatrices. The culling flag is lowered only after
    // that, so the camera can be culled again.
    results.isCulled = true;
    m_IsCulling = 0;
}

// ---------------------------------------------------------------------------
// Rendering

void Camera::Render(CullResults& results, GlobalShaderProperties& shaderState, int flags)
{
    RenderWithMatrices(results, shaderState, GetRenderMatrices(), flags);
}

// Draws culled results with the given matrices. The sequence is setup messages, depth textures,
// main matrices, render loop, then flares, image filters and GUI, and at the end the cleanup.
// RenderStereo calls it once per eye with the same results.
void Camera::RenderWithMatrices(CullResults& results, GlobalShaderProperties& shaderState,
                                const CameraRenderMatrices& matrices, int flags)
{
    if (!IsValidToRender() || !results.isCulled)
        return;
    // Catches a script that renders this camera from within one of its own render messages. The
    // flag goes up before the pre-render message is sent, so that handler is covered as well.
    if (m_IsRendering)
    {
        LogOutput("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                  "(Camera.CopyFrom) if you wish to do this.",
                  0, "", __LINE__, LogModeWarning, GetInstanceID(), 0);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    // A frame opened here is not closed here. StandaloneRender and RenderToCubemap open theirs
    // beforehand and close it themselves.
    if (!device.IsInsideFrame())
        device.BeginFrame();
    m_IsRendering = 1;

    const Vector3f position = GetPosition();
    const TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetActiveTime().m_InvDeltaTime : 0.0f;
    // Movement since this camera's last render, scaled by the inverse frame time: 0.5 units at an
    // inverse delta of 60 gives 30 units per second. Without a time manager the factor is 0 and so
    // is the velocity.
    m_Velocity = (position - m_LastPosition) * inverseDelta;
    m_LastPosition = position;

    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    GlobalCallbacks::Get().beforeCameraRender.Invoke(static_cast<void*>(this), 0.0f, 0.0f, 0.0f);
    if ((flags & kRenderFlagNoScripts) == 0)
        SendCameraMessage(*this, kPreRender, &CommonScriptingClasses::fireOnPreRender);

    // Has to run before SetupMatrices: the depth passes inside it load matrices of their own with
    // other flags, and the next call puts the caller's matrices in place for the main pass.
    SetupRender(results);
    SetupMatrices(shaderState, matrices, uint32_t(flags | kRenderFlagPrepareImageFilters));
    DoRender(results, flags);

    // A disabled camera that is rendered on request passes the explicit flag and still gets
    // flares, image filters, GUI and the last command buffers. Without the flag it gets the render
    // loop alone.
    const bool drawsExtras = (flags & kRenderFlagExplicit) != 0 || GetEnabled();
    if (drawsExtras)
    {
        // Replacement rendering draws the scene with another shader for special output, so flares
        // and the scripts' own drawing are left out of it.
        if (results.replacementShader == nullptr)
        {
            // The lens flares of an enabled flare layer, then "OnRenderObject".
            FlareLayer* flares = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<FlareLayer>() : nullptr;
            if (flares != nullptr && flares->GetEnabled())
                GetFlareManager().RenderFlares();
            if (RenderManager* manager = GetRenderManagerPtr())
                manager->InvokeOnRenderObject();
        }
        ImageFilters& filters = m_RenderLoop->GetImageFilters();
        // A first target means the scene was drawn into a texture of the filter chain, and the
        // final stage has to bring it to the camera's target. The two opposite arguments tell the
        // filters which case it is.
        const bool sceneInTexture = filters.GetFirstTarget() != nullptr;
        filters.DoRender(GetTargetTexture(), ImageFilters::kStageFinal, sceneInTexture, !sceneInTexture, GetUsingHDR());
    }
    m_CurrentTargetTexture = GetTargetTexture();
    // Lowered before the GUI layer and the last command buffers run, so the recursion guard does
    // not cover them.
    m_IsRendering = 0;
    if (drawsExtras)
    {
        if ((flags & kRenderFlagNoScripts) == 0)
            if (Quarn::GameObject* gameObject = GetGameObjectPtr())
                if (GUILayer* layer = gameObject->QueryComponent<GUILayer>())
                    if (layer->GetEnabled())
                        layer->Render(*this);
        ExecuteCommandBuffersForEvent(*m_CommandBuffers, 20, shaderState);
    }
    // Jobs may still be reading the culled data, so they must finish before the intermediate
    // renderers are cleared. The keep flag skips the clearing when another pass will draw the same
    // results, as with the first eye in stereo.
    results.WaitForJobs();
    if ((flags & kRenderFlagKeepIntermediates) == 0)
        m_IntermediateRenderers->Clear(0);
    CleanupAfterRender();
}

void Camera::DoRender(CullResults& results, int flags)
{
    // Tested again because scripts have run since the check in RenderWithMatrices and may have
    // changed the camera.
    if (!IsValidToRender())
        return;
    DoRenderLoop(*m_RenderLoop, results.parameters.renderPath, results, m_ShadowMapCache, false);
    if ((flags & kRenderFlagNoScripts) == 0)
        SendCameraMessage(*this, kPostRender, &CommonScriptingClasses::fireOnPostRender);
    // Front-face inversion is device state that passes can leave switched on, so it is reset
    // before anything else draws.
    if (IsGfxDevice())
        GetGfxDevice().SetInvertFrontFace(false);
    Shader::ProcessPendingShaders();
}

// Decides which depth textures this camera needs, draws them, and sets the soft particle keyword
// to match. In the request mask, bit 1 is the depth texture and bit 2 the depth-normals texture.
void Camera::SetupRender(CullResults& results)
{
    GlobalShaderProperties& shaderState = GetGlobalShaderProperties();
    const int softKeyword = SoftParticlesKeyword();
    // The keyword is global state, so the previous camera's choice is cleared first. It comes back
    // on when this camera has scene depth to read: at once on the deferred paths, or further down
    // when a depth texture is requested.
    shaderState.keywords.Disable(softKeyword);
    const QualitySetting* quality = CurrentQuality();
    const bool softParticles = !m_Orthographic && quality != nullptr && quality->softParticles;
    const int path = GetRenderingPath();
    const bool deferred = IsDeferred(path);
    if (softParticles && deferred)
        shaderState.keywords.Enable(softKeyword);

    const GraphicsCaps& caps = GetGraphicsCaps();
    int requested = m_DepthTextureMode & 3;
    if (deferred && !caps.canSampleDepthTexture)
        requested |= 1;
    const Matrix4x4f& projection = GetProjectionMatrix();
    // These two entries are zero in an ordinary projection and non-zero when the near plane is
    // tilted. Such a camera does not request depth for screen-space shadows.
    const bool oblique = projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
    if (!deferred && caps.hasScreenSpaceShadowCollection && results.replacementShader == nullptr &&
        results.activeLights.hasShadowedDirectionalLight && !oblique)
        requested |= 1;
    // The deferred paths ignore the camera's own mode. If depth can be sampled, a mode of 3
    // becomes 0 and no extra pass is drawn; if it cannot, 3 becomes 1 and the depth texture is
    // drawn separately.
    if (deferred)
    {
        if (caps.canSampleDepthTexture)
            requested &= ~1;
        requested &= ~2;
    }
    if (requested == 0 || !caps.supportsRenderTextureFormat[kRenderTextureFormatDepth] || !IsValidToRender())
        return;
    if (!RenderTexture::IsEnabled())
        return;
    // Enabled after the capability checks, so forward soft particles stay off on a device that
    // cannot make the depth texture.
    if ((requested & 1) != 0 && softParticles)
        shaderState.keywords.Enable(softKeyword);
    if ((requested & 1) != 0)
    {
        SetupDepthTexture(results, shaderState);
        // The depth pass left its own texture active. On these renderers the camera's target is
        // bound again before drawing goes on.
        if (IsOpenGLES(GetGfxDevice().GetRenderer()))
            RenderTexture::SetActive(m_CurrentTargetTexture);
    }
    if ((requested & 2) != 0)
    {
        SetupDepthNormalsTexture(results, shaderState);
        if (IsOpenGLES(GetGfxDevice().GetRenderer()))
            RenderTexture::SetActive(m_CurrentTargetTexture);
    }
}

void Camera::SetupDepthTexture(const CullResults& results, GlobalShaderProperties& shaderState)
{
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    if (buffers == nullptr)
        return;
    // The last texture is given back before a new one is requested. The pointer is cleared at
    // once, so a failed request leaves null instead of a buffer that has gone back to the pool.
    buffers->ReleaseTempBuffer(m_DepthTexture);
    m_DepthTexture = nullptr;
    RenderTexture* texture = buffers->GetTempBuffer(-1, -1, 2, kRenderTextureFormatDepth, 0, 1, 1);
    if (texture == nullptr)
        return;
    m_DepthTexture = texture;
    texture->SetName("Camera DepthTexture");
    texture->SetFilterMode(0);
    RenderTexture::SetActive(texture);
    // Colour and depth are both cleared to 1, the value kept by pixels that no renderer covers.
    GetGfxDevice().Clear(7, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    SetupMatrices(shaderState, GetRenderMatrices(), 0);
    // Command buffers run on both sides of the pass: event 0 after the target is cleared and the
    // matrices are set, event 1 once the texture is published to shaders. Buffers of the second
    // event can therefore already sample it.
    ExecuteCommandBuffersForEvent(*m_CommandBuffers, 0, shaderState);
    RenderDepthTextureFromNodes(results.nodes.data(), results.nodes.size(), results.replacementShader,
                                results.replacementTagID, shaderState);
    GetGfxDevice().SetInvertFrontFace(false);
    FastPropertyName name;
    name.Init("_CameraDepthTexture");
    shaderState.GetSheet().SetTexture(name, texture);
    ExecuteCommandBuffersForEvent(*m_CommandBuffers, 1, shaderState);
}

// Works like SetupDepthTexture but draws the culled nodes with a built-in replacement shader. All
// requirements are tested before the old buffer is released, so a missing shader leaves the
// earlier texture in place.
void Camera::SetupDepthNormalsTexture(const CullResults& results, GlobalShaderProperties& shaderState)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthNormalTexture") : nullptr;
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    if (shader == nullptr || !shader->IsSupported() || buffers == nullptr)
        return;
    buffers->ReleaseTempBuffer(m_DepthNormalsTexture);
    m_DepthNormalsTexture = nullptr;
    RenderTexture* texture = buffers->GetTempBuffer(-1, -1, 1, 0, 0, 1, 1);
    if (texture == nullptr)
        return;
    m_DepthNormalsTexture = texture;
    texture->SetName("Camera DepthNormalsTexture");
    texture->SetFilterMode(0);
    RenderTexture::SetActive(texture);
    // The colour is the usual encoding of a normal along +Z: each component n is stored as n * 0.5
    // + 0.5, so (0, 0, 1) becomes (0.5, 0.5, 1).
    GetGfxDevice().Clear(3, ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), 1.0f, 0);
    SetupMatrices(shaderState, GetRenderMatrices(), 0);
    ExecuteCommandBuffersForEvent(*m_CommandBuffers, 2, shaderState);
    // The "RenderType" tag matches each object's shader to a subshader of the replacement, which
    // lets differently tagged kinds of surface write their normals in their own way.
    RenderReplacementFromNodes(results.nodes.data(), results.nodes.size(), shader, "RenderType", shaderState);
    GetGfxDevice().SetInvertFrontFace(false);
    FastPropertyName name;
    name.Init("_CameraDepthNormalsTexture");
    shaderState.GetSheet().SetTexture(name, texture);
    ExecuteCommandBuffersForEvent(*m_CommandBuffers, 3, shaderState);
}

void Camera::Clear(bool colorOnly)
{
    uint32_t mask;
    switch (m_ClearFlags)
    {
    case kClearDepthOnly:
        mask = 6;
        break;
    case kClearNothing:
        mask = 0;
        break;
    default:
        mask = 7;
        break;
    }
    // Bit 1 is colour. A depth-only camera asked for colour alone gets 6 & 1 = 0 and returns below
    // without touching the target, while the default 7 becomes 1.
    if (colorOnly)
        mask &= 1;
    if (mask == 0)
        return;
    ColorRGBAf color = m_BackGroundColor;
    // In linear colour space the background colour, stored as a gamma value, has to be converted
    // before it is written. Alpha is coverage rather than light and stays as it is.
    if (GetActiveColorSpace() == 1)
    {
        color.r = GammaToLinearSpace(color.r);
        color.g = GammaToLinearSpace(color.g);
        color.b = GammaToLinearSpace(color.b);
    }
    ClearWithRect(mask, color, GetRenderRectangle());
}

void Camera::ClearWithRect(uint32_t clearMask, const ColorRGBAf& color, const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    const RenderViewport rounded = RectfToViewport(rect);
    RectInt viewport(rounded.x, rounded.y, rounded.width, rounded.height);
    // Devices differ in where the vertical origin lies, so the rectangle is flipped before it
    // serves as viewport and scissor. Both get the same rectangle and must stay in step.
    FlipRectForDevice(device, viewport);
    device.SetViewport(viewport);
    // Some graphics APIs ignore the viewport when clearing and obey the scissor alone. Without it,
    // a camera covering part of the target would wipe the rest too.
    device.SetScissorRect(viewport);
    Graphics::ClearCurrentTarget(clearMask, color, 1.0f, 0, nullptr);
    device.DisableScissor();
}

void Camera::RenderSkybox()
{
    // No skybox component exists in this system: the render settings' skybox
    // material is the sky of every camera that clears to it.
    if (m_ClearFlags != 1)
        return;
    RenderSettings* settings = GetRenderSettingsPtr();
    Quarn::Material* material = settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
    if (material == nullptr)
        return;
    GlobalShaderProperties& shaderState = GetGlobalShaderProperties();
    // These events surround the actual sky drawing and come after the tests above. Buffers
    // attached to them do not run for a camera without a sky material or with other clear flags.
    ExecuteCommandBuffersForEvent(*m_CommandBuffers, 14, shaderState);
    ::RenderSkybox(material, *this);
    ExecuteCommandBuffersForEvent(*m_CommandBuffers, 15, shaderState);
}

// ---------------------------------------------------------------------------
// Standalone render

void Camera::SaveRenderState(RenderStateSnapshot& state)
{
    GfxDevice& device = GetGfxDevice();
    state.viewport = device.GetViewport();
    RenderTexture* active = RenderTexture::GetActive();
    state.activeRenderTextureID = active != nullptr ? active->GetInstanceID() : 0;
    state.wireframe = device.GetWireframe();
    const RenderManager* manager = GetRenderManagerPtr();
    state.currentCameraID = manager != nullptr ? manager->GetCurrentCameraID() : 0;
    state.view = device.GetViewMatrix();
    state.world = device.GetWorldMatrix();
    state.projection = device.GetProjectionMatrix();
}

void Camera::RestoreRenderState(const RenderStateSnapshot& state)
{
    GfxDevice& device = GetGfxDevice();
    Camera* camera = PPtr<Camera>(state.currentCameraID).DereferenceChecked();
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(camera);
    // Brings back the shader state of the previous camera. This also writes the device's matrices,
    // so the saved ones have to be set after it, as below.
    if (camera != nullptr)
        camera->SetupMatrices(GetGlobalShaderProperties(), camera->GetRenderMatrices(), 0);
    RenderTexture::SetActive(PPtr<RenderTexture>(state.activeRenderTextureID).DereferenceChecked(), 0, -1);
    device.SetWireframe(state.wireframe);
    device.SetViewport(state.viewport);
    device.SetProjectionMatrix(state.projection);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    // Called last, once the saved view and projection are back on the device.
    UpdateCameraWorldClipPlanes(device);
}

void Camera::StandaloneRender(int flags, Shader* replacement, const std::string& replacementTag)
{
    // Renderers are brought up to date first, because this call can come at any point of the
    // frame, before the regular update has reached them.
    UpdateAllRenderers();
    // The modules' per-frame steps before rendering, then their hooks for
    // this camera.
    const PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (int slot : {19, 20})
        if (loop.slots[slot] != nullptr)
            loop.slots[slot]();
    GlobalCallbacks::Get().cameraRenderSetup.Invoke(static_cast<void*>(this));
    // A caller that does not need the old state can skip both halves. The same flag guards the
    // save here and the restore below, so they stay paired.
    const bool save = (flags & kRenderFlagStandaloneNoSave) == 0;
    RenderStateSnapshot state;
    if (save)
        SaveRenderState(state);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    // An implicit aspect follows the target's present size. It is refreshed before culling, since
    // the projection and therefore the culling planes depend on it.
    if (IsAspectImplicit())
        ResetAspect();

    CullResults results;
    CullWithReplacement(replacement, replacementTag, results);

    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (device.IsValidState())
    {
        // The explicit flag gives a disabled camera its extras too. With a replacement shader the
        // script flag is added, so pre-render and post-render messages and the GUI layer are
        // skipped; the pre-cull message has already been sent by then.
        const int renderFlags = flags | (replacement != nullptr ? kRenderFlagExplicit | kRenderFlagNoScripts
                                                                : kRenderFlagExplicit);
        RenderWithMatrices(results, GetGlobalShaderProperties(), GetRenderMatrices(), renderFlags);
    }
    // The saved state comes back also when the device could not render.
    if (save)
        RestoreRenderState(state);
    if (beganFrame)
        device.EndFrame();
}

// Renders both eyes from one cull. The stereo device supplies a view and projection for culling,
// then separate ones for each eye, and the camera's own matrices return at the end.
void Camera::RenderStereo(int flags)
{
    m_IsRenderingStereo = 1;
    CameraMatrixState saved;
    SaveMatrixState(saved);
    const Rectf savedViewport = m_NormalizedViewPortRect;
    IStereoDevice* stereo = GetStereoDeviceInterface();
    if (stereo == nullptr)
    {
        m_IsRenderingStereo = 0;
        return;
    }
    GlobalShaderProperties& shaderState = GetGlobalShaderProperties();
    stereo->BeginCamera(*this);
    CullResults results;
    Matrix4x4f view, projection;
    view.SetIdentity();
    projection.SetIdentity();
    // Culling uses matrices meant to cover both eyes. The results are shared by the loop below, so
    // an object missed here would be missing from each eye.
    stereo->GetCullingMatrices(*this, view, projection);
    SetWorldToCameraMatrix(view);
    SetProjectionMatrix(projection);
    Cull(results);

    int firstEye = 0, lastEye = 0;
    if (!m_StereoMirrorMode)
    {
        // Bit 1 selects the left index 0 and bit 2 the right index 1. A mask of 3 gives the range
        // 0 to 1, 1 gives 0 to 0, 2 gives 1 to 1, and 0 gives 1 to 0, which draws nothing. Mirror
        // mode leaves both at 0 for a single pass.
        firstEye = (m_TargetEye & 1) != 0 ? 0 : 1;
        lastEye = (m_TargetEye & 2) != 0 ? 1 : 0;
    }
    for (int eye = firstEye; eye <= lastEye; ++eye)
    {
        stereo->SetEye(*this, eye);
        stereo->GetEyeMatrices(*this, eye, view, projection);
        SetWorldToCameraMatrix(view);
        SetProjectionMatrix(projection);
        CameraRenderMatrices matrices = GetRenderMatrices();
        // Every eye but the last keeps the camera's one-frame renderers, because the next eye
        // draws from the same culled results. The last one clears them.
        RenderWithMatrices(results, shaderState, matrices, flags | (eye < lastEye ? kRenderFlagKeepIntermediates : 0));
        stereo->EndEye(*this, eye);
        // The stereo device may have set a viewport for this eye, so the camera's rectangle is put
        // back, and an implicit aspect with it, before the next eye begins.
        SetNormalizedViewportRect(savedViewport);
        if (IsAspectImplicit())
            ResetAspect();
    }
    stereo->EndEyes(0);
    SetTargetTexture(nullptr);
    stereo->FinishCamera(*this);
    m_CurrentTargetTexture = GetTargetTexture();
    m_ShadowMapCache->ReleaseTempBufferMap();
    SetNormalizedViewportRect(savedViewport);
    if (IsAspectImplicit())
        ResetAspect();
    // The eye matrices were set on the camera itself, so its saved matrices are restored and
    // everything derived from them is marked dirty.
    RestoreMatrixState(saved);
    SetDirtyAll();
    m_IsRenderingStereo = 0;
}

// One view basis per cube face, in the order +X, -X, +Y, -Y, +Z, -Z. The rows are right, up and
// back, and the camera looks along the negated third row: face 0 has back (-1, 0, 0) and so looks
// along +X. In each face the third row is the cross product of the first two, which a changed row
// must keep.
const Vector3f kCubeFaceAxes[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

// Draws each requested face into a square scratch texture and copies it into the cube. The target
// may be a readable cubemap, filled through the CPU, or a cube render texture, filled by a blit.
// Returns false when the target, device or scratch buffer is unsuitable.
bool Camera::RenderToCubemap(Texture* texture, int faceMask)
{
    Cubemap* cubemap = texture != nullptr && texture->GetClassID() == ClassID::Cubemap ? static_cast<Cubemap*>(texture)
                                                                                        : nullptr;
    RenderTexture* cubeTarget = nullptr;
    GfxDevice& device = GetGfxDevice();
    int colorFormat = 0;
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            LogOutput("Unable to render to cubemap, make sure it's marked as'Readable'", 0, "", __LINE__, LogModeError,
                      0, 0);
            return false;
        }
        // -1 marks a cubemap without images, which passes the format test.
        const int format = cubemap->GetImageCount() > 0 ? int(cubemap->GetTextureFormat()) : -1;
        if (format != -1 && format != 3 && format != 5)
        {
            LogOutput("Unsupported cubemap format - needs to be ARGB32 or RGB24", 0, "", __LINE__, LogModeError,
                      GetInstanceID(), 0);
            return false;
        }
        colorFormat = device.GetDefaultRTFormat();
    }
    else if (texture != nullptr && texture->GetClassID() == ClassID::RenderTexture)
    {
        cubeTarget = static_cast<RenderTexture*>(texture);
        if (cubeTarget->GetDimension() != 4)
        {
            LogOutput("Render texture must be a cubemap", 0, "", __LINE__, LogModeError, GetInstanceID(), 0);
            return false;
        }
        colorFormat = cubeTarget->GetColorFormat();
    }
    else
    {
        LogOutput("A valid Cubemap texture or render texture must be provided", 0, "", __LINE__, LogModeError,
                  GetInstanceID(), 0);
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasRenderTextures || !caps.hasRenderToCubemap)
        return false;

    // The frame is closed here only if it was opened here, and that holds for each return from
    // this point on. A new early return must end it as well.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
    {
        device.BeginFrame();
        if (!device.IsValidState())
        {
            device.EndFrame();
            return false;
        }
    }
    UpdateAllRenderers();
    const int size = texture->GetDataWidth();
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    // One scratch texture serves all the faces and stays allocated until the state has been
    // restored.
    RenderTexture* scratch = buffers != nullptr ? buffers->GetTempBuffer(size, size, 2, colorFormat, 0, 0, 1) : nullptr;
    if (scratch == nullptr)
    {
        LogOutput("Error while rendering to cubemap - failed to get temporary render texture", 0, "", __LINE__,
                  LogModeError, GetInstanceID(), 0);
        if (beganFrame)
            device.EndFrame();
        return false;
    }

    RenderStateSnapshot state;
    SaveRenderState(state);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentCamera(this);
    RenderTexture* savedTarget = GetTargetTexture();
    const int savedPath = m_RenderingPath;
    const float savedFov = m_FieldOfView;
    const float savedAspect = m_Aspect;
    // The camera's fields are changed in place for the six views. Each one saved here has its
    // counterpart after the loop, so a new override needs both.
    const uint8_t savedImplicitAspect = m_ImplicitAspect;
    SetTargetTexture(scratch);
    // 90 degrees with an aspect of 1 gives each view a half-width of tan(45) = 1 at distance 1, so
    // neighbouring faces meet exactly at the cube's edges.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = 0;
    SetDirtyProjection();
    // The test uses the effective path, while the saved value is the camera's setting, so
    // restoring returns the setting itself.
    if (IsDeferred(GetRenderingPath()))
        m_RenderingPath = kRenderPathForward;
    device.SetUserBackfaceMode(true);

    const Vector3f position = GetPosition();
    Matrix4x4f translate;
    translate.SetTranslate(-position);
    GlobalShaderProperties& shaderState = GetGlobalShaderProperties();
    for (int face = 0; face < 6; ++face)
    {
        // Bit n stands for face n: a mask of 5 draws faces 0 and 2. Faces left out keep their
        // content.
        if ((faceMask & (1 << face)) == 0)
            continue;
        RenderTexture::SetActive(scratch, 0, -1);
        Matrix4x4f basis;
        basis.SetBasisRows(kCubeFaceAxes[face][0], kCubeFaceAxes[face][1], kCubeFaceAxes[face][2]);
        Matrix4x4f view;
        // The world is moved first, then turned. With the camera at (0, 0, 5), a point at (0, 0,
        // 8) moves to (0, 0, 3), and face 4 turns it into z = -3, in front of the view.
        MultiplyMatrices4x4(&basis, &translate, &view);
        SetWorldToCameraMatrix(view);
        // Each face sees another part of the scene, so it is culled afresh with results of its
        // own. The null replacement lets the camera's own replacement shader apply.
        CullResults results;
        CullWithReplacement(nullptr, std::string(), results);
        RenderWithMatrices(results, shaderState, GetRenderMatrices(), 3);
        if (cubemap != nullptr)
        {
            // Rendering may leave another target active, and ReadPixels reads from the active one,
            // so the scratch texture is bound again.
            RenderTexture::SetActive(scratch, 0, -1);
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix(), false);
        }
        else
        {
            RenderTexture::SetActive(cubeTarget, 0, face);
            device.ClearActiveSurfaceFlags();
            Graphics::Blit(scratch, cubeTarget, GetBlitCopyMaterial(), -1, true, face);
        }
    }

    ResetWorldToCameraMatrix();
    SetDirtyAll();
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFov;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    // The camera's own fields are back before the global state is restored. RestoreRenderState can
    // set up matrices for this same camera, which would otherwise still use the cube's field of
    // view.
    SetTargetTexture(savedTarget);
    RestoreRenderState(state);
    device.SetUserBackfaceMode(false);
    // Released after the restore, when neither the camera nor the device has it as target any
    // more.
    buffers->ReleaseTempBuffer(scratch);
    if (cubemap != nullptr)
    {
        // ReadPixels filled the cubemap's CPU copy. The upload to the device happens once here,
        // after all the requested faces.
        cubemap->SetUsageMode(1);
        cubemap->UploadTexture(true);
    }
    if (beganFrame)
        device.EndFrame();
    return true;
}
