/*
 * Turns a camera's lens settings, transform and target into the matrices, pixel rectangle, render
 * target and shader values one render uses. Setters store a value and raise dirty flags; the const
 * matrix getters rebuild a cached matrix on demand, unless an explicit matrix has replaced the
 * implicit one. The pixel rectangle is derived from the target's size, and the aspect follows it
 * while that is implicit. SetupMatrices brings these together for a render: it settles HDR and the
 * rendering path, picks and activates a target, then sends the matrices and built-in values.
 * CleanupAfterRender gives back the temporary textures, also during destruction.
 */
#include "render/camera/Camera.h"
#include "serialize/StoredValueChecks.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/shaders/lumaform/Pass.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "files/PlayerSettings.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/camera/ShadowMapCache.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/LODGroupManager.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/GlobalShaderTime.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/MessageIdentifier.h"
#include "scene/Transform.h"
#include "serialize/SafeReadVisitor.h"
#include "input/ScreenManager.h"
#include <algorithm>
#include <cmath>
#include <cstring>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Camera)

namespace
{
// InitializeClass registers this for the Camera class, which is why the receiver is cast without a
// type check.
void TransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Camera*>(receiver)->TransformChanged();
}

// Keyword indices registered at class initialisation.
int g_KeywordSoftParticles = -1;
// -1 stands for not registered yet; SetupMatrices skips a keyword whose index is negative.
int g_KeywordHDR = -1;
int g_KeywordColorSpaceGamma = -1;

// The anti-aliasing sample count of the current quality level (0 without
// quality settings).
int QualityAntiAliasing()
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

// GetRenderingPath can turn either of these into forward, so callers that want to know what will
// really be drawn pass its result here, not the stored m_RenderingPath.
bool IsDeferredPath(int path) { return path == Camera::kRenderPathPrePass || path == Camera::kRenderPathDeferred; }

bool SupportsDefaultHDRFormat()
{
    const int format = IsGfxDevice() ? GetGfxDevice().GetDefaultHDRRTFormat() : 2;
    // The range tests come before the lookup, so a format number outside the table counts as
    // unsupported instead of indexing past its end.
    return format >= 0 && format < kRenderTextureFormatCount && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

// Width and height of a colour surface; an invalid handle stands for the
// device's current back buffer (none without a device).
bool GetSurfaceSize(RenderSurfaceHandle handle, float& width, float& height)
{
    if (!handle.IsValid() && IsGfxDevice())
        handle = GetGfxDevice().GetBackBufferColorSurface();
    // Still invalid here means there was no device or it had no back buffer surface; the outputs
    // are left untouched and the handle's object must not be read.
    if (!handle.IsValid())
        return false;
    width = float(handle.object->width);
    height = float(handle.object->height);
    return true;
}

Matrix4x4f Inverse(const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    matrix.Invert(inverse);
    return inverse;
}
} // namespace

namespace
{
DisplayCountSource g_DisplayCountSource = nullptr;
}

void SetDisplayCountSource(DisplayCountSource source)
{
    g_DisplayCountSource = source;
}

int GetCameraDisplayCount()
{
    // At least one display is reported, whatever the source answers: a source returning 0 gives 1.
    // Display 0 therefore passes the check in JoinUpdateManagers in every case.
    return g_DisplayCountSource != nullptr ? std::max(1, g_DisplayCountSource()) : 1;
}

// The render loop receives a reference to a camera that is still being constructed. The render
// loop, shadow map cache, intermediate renderers and command buffer lists belong to the camera and
// live until the destructor; the texture pointers are borrowed and start null.
Camera::Camera(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_ClearFlags(kClearSkybox)
    , m_BackGroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f)
    , m_NormalizedViewPortRect(0.0f, 0.0f, 1.0f, 1.0f)
    , m_NearClip(0.3f)
    , m_FarClip(1000.0f)
    , m_FieldOfView(60.0f)
    , m_Orthographic(false)
    , m_OrthographicSize(5.0f)
    , m_Depth(0.0f)
    , m_CullingMask(0xFFFFFFFFu)
    , m_RenderingPath(kRenderPathUsePlayerSettings)
    , m_TargetDisplay(0)
    , m_TargetEye(3)
    , m_HDR(false)
    , m_OcclusionCulling(true)
    , m_StereoConvergence(10.0f)
    , m_StereoSeparation(0.022f)
    , m_StereoMirrorMode(false)
    , m_RenderLoop(QuarnNew<RenderLoop>(kMemRenderer, *this))
    , m_ShadowMapCache(QuarnNew<ShadowMapCache>(kMemShadow))
    , m_TargetColorCount(1)
    , m_DepthTexture(nullptr)
    , m_DepthNormalsTexture(nullptr)
    , m_CurrentTargetTexture(nullptr)
    , m_IntermediateRenderers(QuarnNew<IntermediateRenderers>(kMemRenderer, kMemDynamicArray))
    , m_EventMask(0xFFFFFFFFu)
    , m_Velocity(0.0f, 0.0f, 0.0f)
    , m_LastPosition(0.0f, 0.0f, 0.0f)
    , m_Aspect(1.0f)
    , m_OpaqueSortMode(0)
    , m_TransparencySortMode(0)
    , m_DepthTextureMode(0)
    , m_DirtyWorldToCamera(1)
    , m_DirtyProjection(1)
    , m_DirtyWorldToClip(1)
    , m_DirtyBaseProjection(1)
    , m_ImplicitWorldToCamera(1)
    , m_ImplicitProjection(1)
    , m_ImplicitBaseProjection(1)
    , m_ImplicitAspect(1)
    , m_LayerCullSpherical(0)
    , m_UsingHDR(0)
    , m_IsRendering(0)
    , m_IsRenderingStereo(0)
    , m_IsCulling(0)
    , m_ClearStencilAfterLighting(0)
    , m_CommandBuffers(QuarnNew<CameraCommandBufferLists>(kMemRenderer))
{
    // Placeholders: the dirty and implicit flags all start at 1, so the first call of a matrix
    // getter replaces the identity with a computed matrix.
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_BaseProjectionMatrix.SetIdentity();
    for (float& distance : m_LayerCullDistances)
        distance = 0.0f;
}

Camera::~Camera()
{
    // Each object is freed under the memory label it was allocated with in the constructor.
    // ReleaseBeforeDelete still uses several of them, so it has to run before this.
    QuarnDelete(m_IntermediateRenderers, kMemRenderer);
    QuarnDelete(m_RenderLoop, kMemRenderer);
    QuarnDelete(m_ShadowMapCache, kMemShadow);
    QuarnDelete(m_CommandBuffers, kMemRenderer);
}

void Camera::InitializeClass()
{
    RegisterAllowNameConversion("Camera", "is ortho graphic", "orthographic");
    RegisterMessageCallback(ClassID::Camera, kTransformChanged, &TransformChangedHandler, 100000);
    g_KeywordSoftParticles = ShaderKeywordMap::Create("SOFTPARTICLES_ON");
    g_KeywordHDR = ShaderKeywordMap::Create("QUARN_HDR_ON");
    g_KeywordColorSpaceGamma = ShaderKeywordMap::Create("QUARN_COLORSPACE_GAMMA");
}

int Camera::GetHDRKeyword() { return g_KeywordHDR; }
int Camera::GetColorSpaceGammaKeyword() { return g_KeywordColorSpaceGamma; }

void Camera::ReleaseBeforeDelete()
{
    m_CommandBuffers->RemoveAll();
    // The target's surfaces go (reported when it is the active texture). A
    // target that is not loaded has no surfaces, and is not loaded for this:
    // a load from here would take the persistent manager's lock inside the
    // object-creation lock that destruction holds, the reverse of the
    // loading thread's order.
    Object* loaded = FindObjectInInstanceIDMap(m_TargetTexture.GetInstanceID());
    // An instance ID can resolve to an object of another class, so the type is checked before the
    // cast.
    if (loaded != nullptr && loaded->IsDerivedFromClassID(RenderTexture::kClassID))
        static_cast<RenderTexture*>(loaded)->Release();
    // Needs the render loop, command buffer lists and shadow map cache, which is why those are
    // deleted in the destructor and not here.
    CleanupAfterRender();
    GetLODGroupManager()->RemoveCamera(this);
    // Leaving the render manager's lists happens in Behaviour's release; a
    // camera that is still the current one stops being it.
    Behaviour::ReleaseBeforeDelete();
    if (RenderManager* manager = GetRenderManagerPtr())
        if (manager->GetCurrentCameraID() == GetInstanceID())
            manager->RemoveCamera(this);
    m_CurrentTargetTexture = nullptr;
}

void Camera::ReleaseDepthTextures()
{
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
    {
        buffers->ReleaseTempBuffer(m_DepthTexture);
        buffers->ReleaseTempBuffer(m_DepthNormalsTexture);
    }
    // Cleared even without a buffer manager, so that no later step sees a texture that was already
    // handed back or whose manager is gone.
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

void Camera::CleanupAfterRender()
{
    // Runs from ReleaseBeforeDelete too, so the steps here also meet a camera that has not
    // rendered anything.
    m_CommandBuffers->ReleaseTemporaryRenderTextures();
    m_RenderLoop->ReleaseBuiltinTargets();
    ReleaseGrabPassTextures();
    ReleaseDepthTextures();
    // A stereo render keeps its shadow maps for the other eye.
    if (!GetStereoEnabled())
        m_ShadowMapCache->ReleaseTempBufferMap();
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_RenderLoop->GetImageFilters().AddImageFilter(filter);
}

void Camera::RemoveImageFilter(Quarn::Component* target, ImageFilterCallback callback)
{
    m_RenderLoop->GetImageFilters().RemoveImageFilter(target, callback);
}

void Camera::AfterLoad(int loadMode)
{
    Behaviour::AfterLoad(loadMode);
    // Loading can change the depth or the target, the two values whose setters also relist the
    // camera. One that is not in the render manager yet is listed by JoinUpdateManagers instead.
    if ((loadMode & 1) == 0 && IsAddedToManager())
        RelistInRenderManager();
    SetDirtyAll();
    // The loaded viewport rectangle or target may have another shape, so an aspect that follows
    // them is worked out again. An aspect set by hand is kept.
    if (m_ImplicitAspect)
        ResetAspect();
    if (m_HDR)
        HDRWarnings();
}

void Camera::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_RenderingPath = std::clamp(m_RenderingPath, int(kRenderPathUsePlayerSettings), int(kRenderPathDeferred));
    // Any value other than 1 or 2 becomes 3, the default.
    if (m_TargetEye != 1 && m_TargetEye != 2)
        m_TargetEye = 3;
    // The near plane is corrected before the far plane, which is measured from it. A perspective
    // camera loaded with near 0.001 and far 0.005 ends with near 0.01 and far 0.02. An
    // orthographic camera may keep a near plane of zero or below.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::ResetToDefaults()
{
    Behaviour::ResetToDefaults();
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_BackGroundColor = kDefaultCameraBackgroundColor;
    m_Depth = 0.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Orthographic = false;
    m_HDR = false;
    m_OrthographicSize = 5.0f;
    m_FieldOfView = 60.0f;
    m_ClearFlags = kClearSkybox;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_Aspect = 1.0f;
    m_OpaqueSortMode = 0;
    m_TransparencySortMode = 0;
    // The lens values above were written directly and not through the setters, so the cached
    // matrices have to be marked stale here.
    SetDirtyAll();
}

void Camera::JoinUpdateManagers()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddCamera(this);
    // The target or window may have changed size while the camera was not listed, so an implicit
    // aspect is refreshed on joining.
    if (m_ImplicitAspect)
        ResetAspect();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // Display indices start at 0: with one display, index 0 passes while index 1 gives 1 >= 1 and
    // disables the camera. Both sides are widened to 64 bits so that the comparison does not
    // depend on the signedness of the stored field.
    if (int64_t(m_TargetDisplay) >= int64_t(GetCameraDisplayCount()))
    {
        // A camera of the data that draws on a display the device lacks
        // draws nothing: the data is named with the display it asks for.
        ReportDamagedValueOfStoredObject(GetInstanceID(), "m_TargetDisplay",
                                         "the display " + std::to_string(m_TargetDisplay) + ", which this device does not have (it has " +
                                             std::to_string(GetCameraDisplayCount()) + "): the camera is disabled");
        SetEnabled(false);
    }
}

void Camera::LeaveUpdateManagers()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCamera(this);
}

void Camera::RelistInRenderManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        // RemoveCamera also ends this camera's time as the current one. A caller that needs it to
        // stay current has to restore that itself, as SetTargetBuffers does.
        manager->RemoveCamera(this);
        manager->AddCamera(this);
    }
}

// ---- Setters -----------------------------------------------------------------

void Camera::SetNear(float value)
{
    // Stored as given: the limits of CheckConsistency are not applied by the setters. A near plane
    // of 2000 with a far plane of 1000 is kept, and IsValidToRender then refuses the camera.
    m_NearClip = value;
    SetDirtyProjection();
}

void Camera::SetFar(float value)
{
    m_FarClip = value;
    SetDirtyProjection();
}

void Camera::SetFov(float value)
{
    m_FieldOfView = value;
    SetDirtyProjection();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    SetDirtyProjection();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    SetDirtyProjection();
}

void Camera::SetAspect(float value)
{
    m_Aspect = value;
    // From here on viewport, target and window changes leave the aspect alone, until ResetAspect
    // makes it implicit again.
    m_ImplicitAspect = 0;
    SetDirtyProjection();
}

void Camera::ResetAspect()
{
    // The aspect is that of the clipped pixel rectangle, not of the whole target. On a 1920x1080
    // target the full viewport gives about 1.78 and the left half, 960x1080, about 0.89. An empty
    // rectangle gives 1 instead of a division by zero.
    const Rectf rect = GetScreenViewportRect(true);
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = 1;
    SetDirtyProjection();
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    // Kept unclamped, so it may reach outside 0 to 1. GetScreenViewportRect clips it to the
    // target, and IsValidToRender rejects one that lies wholly outside.
    m_NormalizedViewPortRect = rect;
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::WindowSizeHasChanged()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    // The render manager's list has to take up the new depth, so a listed camera is removed and
    // added again.
    if (IsAddedToManager())
        RelistInRenderManager();
}

// ---- Render targets ------------------------------------------------------------

void Camera::SetTargetTexture(RenderTexture* texture)
{
    // A texture passes its surfaces (none before it is created: they are
    // made when the camera activates it); the screen the back buffer's.
    RenderSurfaceHandle color, depth;
    if (texture != nullptr)
    {
        color = texture->GetColorSurfaceHandle();
        depth = texture->GetDepthSurfaceHandle();
    }
    else if (IsGfxDevice())
    {
        color = GetGfxDevice().GetBackBufferColorSurface();
        depth = GetGfxDevice().GetBackBufferDepthSurface();
    }
    SetTargetBuffers(texture, 1, &color, depth, nullptr);
}

void Camera::SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                              RenderSurfaceHandle depth, RenderTexture* owner)
{
    // Keeps the copy below within m_TargetColor. A count of 0 is allowed and is raised to 1 when
    // SetupMatrices activates the surfaces.
    count = std::clamp(count, 0, int(kMaxColorSurfaces));
    const int textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    // Instance IDs are compared so that the old target need not be loaded. For the same texture
    // nothing has to be done, because SetupMatrices takes the surfaces from the texture when it
    // activates it. Without a texture on both sides the IDs are both 0, and the call is a repeat
    // just when count, depth and colours match too.
    if (textureID == m_TargetTexture.GetInstanceID())
    {
        bool same = count == m_TargetColorCount && depth == m_TargetDepth;
        for (int i = 0; same && i < count; ++i)
            same = colors[i] == m_TargetColor[i];
        if (texture != nullptr || same)
            return;
    }

    RenderManager* manager = GetRenderManagerPtr();
    // Both answers describe the old state, so they must be read before the target fields are
    // overwritten and before relisting.
    const bool hadTarget = GetTargetTexture() != nullptr || GetTargetOwnerTexture() != nullptr;
    const bool wasCurrent = manager != nullptr && manager->GetCurrentCameraID() == GetInstanceID();

    m_TargetTexture = PPtr<RenderTexture>(texture);
    // Slots past the count are reset to invalid handles, so no surface of an earlier target stays
    // behind in the array.
    for (int i = 0; i < kMaxColorSurfaces; ++i)
        m_TargetColor[i] = i < count ? colors[i] : RenderSurfaceHandle();
    m_TargetColorCount = count;
    m_TargetDepth = depth;
    m_TargetOwner = PPtr<RenderTexture>(owner);

    if (m_ImplicitAspect)
        ResetAspect();

    if (IsAddedToManager() && manager != nullptr)
    {
        RelistInRenderManager();
        const bool hasTarget = texture != nullptr || owner != nullptr;
        // Relisting has dropped the camera as the current one. It is put back when it drew to a
        // texture before and still does; a camera moving between screen and texture is not made
        // current again.
        if (wasCurrent && hadTarget && hasTarget)
            manager->SetCurrentCamera(this);
    }
}

// ---- Decisions ------------------------------------------------------------------

int Camera::GetRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        // Without player settings the camera falls back to forward rendering.
        path = settings != nullptr ? settings->GetMobileRenderingPath() : kRenderPathForward;
    }
    if (IsDeferredPath(path))
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        const bool supported = path == kRenderPathPrePass ? caps.hasDeferredLighting : caps.hasDeferredShading;
        // Projections built from the lens settings have zeros in these two entries. A tilted near
        // plane makes one of them non-zero, and the deferred paths are then given up. Asking for
        // the matrix may rebuild the cached projection, even from this const method.
        const Matrix4x4f& projection = GetProjectionMatrix();
        const bool oblique = projection.Get(2, 0) != 0.0f || projection.Get(2, 1) != 0.0f;
        if (!supported || m_Orthographic || !RenderTexture::IsEnabled() || oblique)
            path = kRenderPathForward;
    }
    return path;
}

bool Camera::CalculateUsingHDR() const
{
    if (!m_HDR || !SupportsDefaultHDRFormat())
        return false;
    const int path = GetRenderingPath();
    // Anti-aliasing rules out HDR for the paths that are not deferred. With a sample count of 4,
    // forward yields false here, while a deferred path goes on to the next check. The resolved
    // path is used, so a deferred camera that fell back to forward is treated as forward.
    if (QualityAntiAliasing() != 0 && !IsDeferredPath(path))
        return false;
    if (path == kRenderPathDeferred && !GetGraphicsCaps().hasMixedBitDepthMRT)
        return false;
    return true;
}

void Camera::HDRWarnings() const
{
    // Changes no state; CalculateUsingHDR makes the decision. The conditions are tested
    // independently, so one call can log more than one warning. AfterLoad calls this just for
    // cameras that ask for HDR.
    const int path = GetRenderingPath();
    if (QualityAntiAliasing() > 0 && path == kRenderPathForward)
        LogOutput("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will "
                  "render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.",
                  0, "", 0, LogModeWarning, GetInstanceID(), 0);
    if (!SupportsDefaultHDRFormat())
        LogOutput("HDR RenderTexture format is not supported on this platform. This camera will render without HDR "
                  "buffers.",
                  0, "", 0, LogModeWarning, GetInstanceID(), 0);
    if (path == kRenderPathDeferred && !GetGraphicsCaps().hasMixedBitDepthMRT)
        LogOutput("HDR in combination with Deferred Shading Rendering Path requires mixed bit depth MRTs, which are "
                  "not available on this platform. This camera will render without HDR buffers.",
                  0, "", 0, LogModeWarning, GetInstanceID(), 0);
}

float Camera::CalculateShadowDistance() const
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float distance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    // Shadows need not reach past the far plane: a quality distance of 150 with a far plane of 100
    // gives 100. Without quality settings the distance starts at 0.
    return std::min(distance, m_FarClip);
}

RenderTexture* Camera::GetBuiltinRenderTexture(int index) const
{
    // The camera's target belongs to the current render and not to the loop's own targets. It is
    // null when SetupMatrices chose plain surfaces that have no owner texture.
    if (index == RenderLoop::kBuiltinTargetCameraTarget)
        return m_CurrentTargetTexture;
    return m_RenderLoop->GetBuiltinTarget(index);
}

bool Camera::IsValidToRender() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    // The tests are written as negated comparisons so that a NaN, which fails every comparison,
    // also makes the camera invalid.
    if (!(r.width > 0.00001f) || !(r.height > 0.00001f))
        return false;
    // The rectangle must overlap the target. With x = -0.5, a width of 0.4 ends at -0.1 and is
    // rejected, while a width of 1 ends at 0.5 and is partly visible.
    if (!(r.x < 1.0f) || !(r.x + r.width > 0.0f) || !(r.y < 1.0f) || !(r.y + r.height > 0.0f))
        return false;
    if (!(m_NearClip < m_FarClip))
        return false;
    if (!m_Orthographic && !(m_NearClip > 0.0f))
        return false;
    const float size = m_Orthographic ? m_OrthographicSize : m_FieldOfView;
    // The absolute value lets negative sizes through; what is refused is a size near zero, which
    // would give a projection that cannot be inverted.
    return std::fabs(size) >= 0.000001f;
}

bool Camera::GetStereoEnabled() const
{
    // The target is looked at only when stereo is on at all: the query also
    // runs while the camera is destroyed, where loading the target is not
    // allowed.
    bool stereo = false;
    if (ScreenManager* screen = GetScreenManagerPtr())
        stereo = screen->IsStereoscopic();
    if (!stereo)
        if (IStereoDevice* device = GetStereoDeviceInterface())
            stereo = device->GetStereoEnabled();
    if (!stereo)
        return false;
    // A camera with a target texture counts as stereo just while a stereo render is running; a
    // screen camera does whenever stereo is on.
    return m_IsRenderingStereo || GetTargetTexture() == nullptr;
}

// ---- Matrices ------------------------------------------------------------------

Matrix4x4f Camera::ComputeProjection(float nearPlane, float farPlane) const
{
    Matrix4x4f projection;
    // The orthographic size is half the height of the view. Size 5 with an aspect of 2 spans -10
    // to 10 across and -5 to 5 upwards.
    if (m_Orthographic)
        projection.SetOrtho(-m_Aspect * m_OrthographicSize, m_Aspect * m_OrthographicSize, -m_OrthographicSize,
                            m_OrthographicSize, nearPlane, farPlane);
    else
        projection.SetPerspective(m_FieldOfView, m_Aspect, nearPlane, farPlane);
    return projection;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // An explicit matrix is returned as it is, even when the dirty flag is up, because
    // RestoreMatrixState and TransformChanged raise the flag without looking at the implicit one.
    if (m_DirtyWorldToCamera && m_ImplicitWorldToCamera)
    {
        Matrix4x4f flip;
        // The transform looks along +z but view space looks along -z, so z is negated after the
        // world-to-local step: a point 10 units ahead ends at z = -10. The matrix without scale
        // keeps a scaled game object from stretching the picture.
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Quarn::GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
        if (transform != nullptr)
        {
            const Matrix4x4f worldToLocal = transform->GetWorldToLocalMatrixNoScale();
            MultiplyMatrices4x4(&flip, &worldToLocal, &m_WorldToCameraMatrix);
        }
        else
            m_WorldToCameraMatrix = flip;
        m_DirtyWorldToCamera = 0;
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_DirtyProjection && m_ImplicitProjection)
    {
        m_ProjectionMatrix = ComputeProjection(m_NearClip, m_FarClip);
        m_DirtyProjection = 0;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // Just this matrix's own flag is tested. Code that changes the view or the projection must
    // therefore raise m_DirtyWorldToClip as well, or the old product stays in use.
    if (m_DirtyWorldToClip)
    {
        const Matrix4x4f& projection = GetProjectionMatrix();
        const Matrix4x4f& view = GetWorldToCameraMatrix();
        MultiplyMatrices4x4(&projection, &view, &m_WorldToClipMatrix);
        m_DirtyWorldToClip = 0;
    }
    return m_WorldToClipMatrix;
}

// Inverted anew on each call; nothing is cached.
Matrix4x4f Camera::GetCameraToWorldMatrix() const { return Inverse(GetWorldToCameraMatrix()); }

Vector3f Camera::GetPosition() const
{
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    // The transform no longer drives the view after this, until ResetWorldToCameraMatrix. The clip
    // matrix is a product of this one and has to be rebuilt.
    m_ImplicitWorldToCamera = 0;
    m_DirtyWorldToClip = 1;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = 0;
    m_DirtyWorldToClip = 1;
    // The base projection takes over just matrices without a tilted near plane. After a tilted one
    // is set, CalculateProjectionMatrixWithNear still works from the last untilted projection or
    // from the lens settings.
    if (matrix.Get(2, 0) == 0.0f && matrix.Get(2, 1) == 0.0f)
    {
        m_BaseProjectionMatrix = matrix;
        m_ImplicitBaseProjection = 0;
    }
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = 1;
    m_DirtyWorldToCamera = m_DirtyWorldToClip = 1;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = m_ImplicitBaseProjection = 1;
    m_DirtyProjection = m_DirtyBaseProjection = m_DirtyWorldToClip = 1;
}

void Camera::SaveMatrixState(CameraMatrixState& state) const
{
    // Copies the cached matrices without refreshing them. A stale implicit one does no harm, since
    // RestoreMatrixState has it rebuilt.
    state.worldToCamera = m_WorldToCameraMatrix;
    state.projection = m_ProjectionMatrix;
    state.baseProjection = m_BaseProjectionMatrix;
    state.implicitWorldToCamera = m_ImplicitWorldToCamera;
    state.implicitProjection = m_ImplicitProjection;
    state.implicitBaseProjection = m_ImplicitBaseProjection;
}

void Camera::RestoreMatrixState(const CameraMatrixState& state)
{
    m_WorldToCameraMatrix = state.worldToCamera;
    m_ProjectionMatrix = state.projection;
    m_BaseProjectionMatrix = state.baseProjection;
    m_ImplicitWorldToCamera = state.implicitWorldToCamera;
    m_ImplicitProjection = state.implicitProjection;
    m_ImplicitBaseProjection = state.implicitBaseProjection;
    // Everything is marked stale because lens or transform may have changed since the save.
    // Implicit matrices are rebuilt from the present settings; explicit ones keep the restored
    // values, since the getters do not recompute them.
    m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = m_DirtyBaseProjection = 1;
}

Matrix4x4f Camera::CalculateProjectionMatrixForPlanes(float nearPlane, float farPlane) const
{
    return ComputeProjection(nearPlane, farPlane);
}

Matrix4x4f Camera::CalculateProjectionMatrixWithNear(float nearPlane) const
{
    if (m_ImplicitBaseProjection)
    {
        if (m_DirtyBaseProjection)
        {
            m_BaseProjectionMatrix = ComputeProjection(m_NearClip, m_FarClip);
            m_DirtyBaseProjection = 0;
        }
        // With no explicit base, the lens settings give the answer directly and just the near
        // plane differs.
        return ComputeProjection(nearPlane, m_FarClip);
    }
    // Recovers the frustum's side planes at the new near distance from the explicit matrix. With
    // entry (0,0) = 1, entry (0,2) = 0.5 and a near plane of 0.3, left is 0.3 * -0.5 = -0.15 and
    // right is 0.3 * 1.5 = 0.45, so an off-centre view stays off-centre. The far plane comes from
    // m_FarClip, not from the matrix.
    const Matrix4x4f& m = m_BaseProjectionMatrix;
    const float left = nearPlane * (m.Get(0, 2) - 1.0f) / m.Get(0, 0);
    const float right = nearPlane * (m.Get(0, 2) + 1.0f) / m.Get(0, 0);
    const float bottom = nearPlane * (m.Get(1, 2) - 1.0f) / m.Get(1, 1);
    const float top = nearPlane * (m.Get(1, 2) + 1.0f) / m.Get(1, 1);
    Matrix4x4f result;
    result.SetFrustum(left, right, top, bottom, nearPlane, m_FarClip);
    return result;
}

namespace
{
// Whether near and far can be read from the projection: it is explicit and
// its upper-left 3x3 is diagonal.
bool ProjectionPlanesReadable(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return false;
    return true;
}

Vector4f Row(const Matrix4x4f& m, int row) { return Vector4f(m.Get(row, 0), m.Get(row, 1), m.Get(row, 2), m.Get(row, 3)); }
} // namespace

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // An implicit projection was built from m_NearClip, so no decoding is needed. An off-centre or
    // tilted matrix has entries off the diagonal and also falls back to the stored value.
    if (m_ImplicitProjection || !ProjectionPlanesReadable(m))
        return m_NearClip;
    // The near plane is the sum of the last two rows, scaled by the length of its normal. A
    // perspective matrix for near 1 and far 3 has rows (0, 0, -2, -3) and (0, 0, -1, 0): the sum
    // is (0, 0, -3, -3), and 3 / 3 gives 1.
    const Vector4f r2 = Row(m, 2), r3 = Row(m, 3);
    const Vector3f sum(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z);
    return -(r3.w + r2.w) / Magnitude(sum);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || !ProjectionPlanesReadable(m))
        return m_FarClip;
    const Vector4f r2 = Row(m, 2), r3 = Row(m, 3);
    // The far plane is the last row minus the third. For the same near 1 and far 3 the difference
    // is (0, 0, 1, 3), which gives 3.
    const Vector3f difference(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z);
    return (r3.w - r2.w) / Magnitude(difference);
}

CameraRenderMatrices Camera::GetRenderMatrices() const
{
    CameraRenderMatrices matrices;
    matrices.view = GetWorldToCameraMatrix();
    matrices.projection = GetProjectionMatrix();
    // Position, field of view and aspect come from the transform and the settings, even when the
    // view or projection was set explicitly.
    matrices.position = GetPosition();
    matrices.fieldOfView = m_FieldOfView;
    matrices.aspect = m_Aspect;
    return matrices;
}

// ---- Pixel rectangle -------------------------------------------------------------

Rectf Camera::GetCameraTargetRect(bool zeroOrigin) const
{
    if (RenderTexture* texture = GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
    float width = 0.0f, height = 0.0f;
    // The first colour surface decides the size, and an invalid handle stands for the back buffer.
    // The window is the last resort, for a camera without colour surfaces or when there is no
    // surface to measure.
    if (m_TargetColorCount > 0 && GetSurfaceSize(m_TargetColor[0], width, height))
        return Rectf(0.0f, 0.0f, width, height);
    // A display other than the first has no rectangle of its own here: every
    // screen camera covers the window.
    Rectf window = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetWindowRect() : Rectf();
    if (zeroOrigin)
        window.x = window.y = 0.0f;
    return window;
}

Rectf Camera::GetScreenViewportRect(bool zeroOrigin) const
{
    const Rectf full = GetCameraTargetRect(zeroOrigin);
    const Rectf& v = m_NormalizedViewPortRect;
    const float x = full.x + v.x * full.width;
    const float y = full.y + v.y * full.height;
    // Clips to the target. A viewport of x 0.5 and width 1 on 1920 pixels runs from 960 to 2880
    // and is cut to a width of 960. When nothing is left the size becomes 0, not negative.
    const float x0 = std::max(x, full.x);
    const float y0 = std::max(y, full.y);
    const float x1 = std::min(x + v.width * full.width, full.x + full.width);
    const float y1 = std::min(y + v.height * full.height, full.y + full.height);
    return Rectf(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

Rectf Camera::GetRenderRectangle() const
{
    // An intermediate texture of the image effects is drawn in full. When the camera draws into
    // its own target or the screen, the viewport's share of it applies.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, float(m_CurrentTargetTexture->GetDataWidth()),
                     float(m_CurrentTargetTexture->GetDataHeight()));
    return GetScreenViewportRect(false);
}

// ---- Conversions -----------------------------------------------------------------

Vector3f Camera::WorldToScreenPoint(const Vector3f& point, bool* ok) const
{
    Vector3f result;
    const bool projected =
        ProjectPoint(point, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetScreenViewportRect(true), result);
    if (ok != nullptr)
        *ok = projected;
    return result;
}

float Camera::GetViewportWorldWidth() const
{
    const Rectf rect = GetScreenViewportRect(true);
    // The z of a screen point is a depth, so both lower corners are taken at the far plane and
    // their distance measured. An orthographic camera of size 5 and aspect 2 gives 20.
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(right - left);
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& point) const
{
    Vector3f result;
    UnprojectPoint(point, GetCameraToWorldMatrix(), Inverse(GetWorldToClipMatrix()), GetScreenViewportRect(true),
                   result);
    return result;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& point) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(point));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& point) const
{
    const Rectf r = GetScreenViewportRect(true);
    // Fractions are relative to the viewport, not the whole target: in a viewport starting at x
    // 960 and 960 wide, pixel 1440 becomes 0.5. The depth in z passes through unchanged, and
    // ViewportToScreenPoint undoes this mapping.
    return Vector3f((point.x - r.x) / r.width, (point.y - r.y) / r.height, point.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& point) const
{
    const Rectf r = GetScreenViewportRect(true);
    return Vector3f(r.x + point.x * r.width, r.y + point.y * r.height, point.z);
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& point) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(point));
}

Ray Camera::ScreenPointToRay(const Vector2f& point) const
{
    const Rectf viewport = GetScreenViewportRect(true);
    // Computed once here because the perspective case unprojects two points, and each
    // ScreenToWorldPoint call would invert the matrices again.
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Matrix4x4f clipToWorld = Inverse(GetWorldToClipMatrix());
    Vector3f nearPoint;
    if (UnprojectPoint(Vector3f(point.x, point.y, m_NearClip), cameraToWorld, clipToWorld, viewport, nearPoint))
    {
        // Orthographic rays are all parallel to the view direction, which is minus the camera's z
        // axis. Perspective rays spread out, so a second point 1000 units deeper fixes the
        // direction, independent of the far plane.
        if (m_Orthographic)
            return Ray(nearPoint, Normalize(-cameraToWorld.GetAxisZ()));
        Vector3f farPoint;
        if (UnprojectPoint(Vector3f(point.x, point.y, m_NearClip + 1000.0f), cameraToWorld, clipToWorld, viewport,
                           farPoint))
            return Ray(nearPoint, Normalize(farPoint - nearPoint));
    }
    // Reached when a point cannot be unprojected: the caller still gets a usable ray, along world
    // +z from the camera's position.
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

Vector3f Camera::ViewportToCameraPoint(const Vector3f& point) const
{
    // Viewport fractions become clip coordinates from -1 to 1: x = 0.25 gives -0.5, and a depth
    // equal to the near plane gives -1.
    const Vector4f clip(2.0f * point.x - 1.0f, 2.0f * point.y - 1.0f, 2.0f * (point.z - m_NearClip) / m_FarClip - 1.0f,
                        1.0f);
    const Vector4f result = Inverse(GetProjectionMatrix()).MultiplyVector4(clip);
    // With w this close to zero the division would blow up, so x and y become 0 and z is returned
    // undivided.
    if (std::fabs(result.w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, result.z);
    return Vector3f(result.x / result.w, result.y / result.w, result.z / result.w);
}

float Camera::GetFarPlaneWorldWidth() const
{
    const Rectf r = GetScreenViewportRect(true);
    // The same measurement as in GetViewportWorldWidth, so a change to one probably belongs in the
    // other.
    const Vector3f left = ScreenToWorldPoint(Vector3f(r.x, r.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(r.x + r.width, r.y, m_FarClip));
    return Magnitude(right - left);
}

// Just raises flags, so several moves within a frame cost one rebuild at the next read.
void Camera::TransformChanged() { m_DirtyWorldToCamera = m_DirtyWorldToClip = 1; }

// ---- Render set-up -----------------------------------------------------------------

namespace
{
void SetBuiltinMatrix(BuiltinShaderParamValues& values, const char* name, const Matrix4x4f& value)
{
    int index = 0;
    // A name that is not a built-in matrix is skipped silently, so a misspelt one shows up just as
    // a value that was not set.
    if (FindBuiltinMatrixParam(name, &index))
        values.SetMatrixParam(index, value);
}
} // namespace

// Does more than its name says: besides matrices it sets keywords, picks and activates the target
// and fills the built-in values. The order matters, since HDR is settled before the filters are
// prepared, the filters before the target is picked, and the target before the viewport. The
// matrices passed in may differ from the camera's own.
void Camera::SetupMatrices(GlobalShaderProperties& shaderState, const CameraRenderMatrices& matrices, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();

    // 1. HDR and colour-space keywords.
    m_UsingHDR = CalculateUsingHDR() ? 1 : 0;
    if (g_KeywordHDR >= 0)
    {
        // Written both ways on each call, because the shared shader state still holds what the
        // previous user left in it.
        if (m_UsingHDR)
            shaderState.keywords.Enable(g_KeywordHDR);
        else
            shaderState.keywords.Disable(g_KeywordHDR);
    }
    if (g_KeywordColorSpaceGamma >= 0)
    {
        if (GetActiveColorSpace() == 1)
            shaderState.keywords.Disable(g_KeywordColorSpaceGamma);
        else
            shaderState.keywords.Enable(g_KeywordColorSpaceGamma);
    }

    // 2.-4. Whether the scene goes through an intermediate texture: always
    // for the deferred paths, never into a multisampled back buffer, else
    // when there are image effects to run on it.
    const int path = GetRenderingPath();
    const int antiAliasing = QualityAntiAliasing();
    const bool multisampledBackBuffer =
        caps.hasMultiSampleRT && antiAliasing > 1 && !caps.hasMultiSampleAutoResolve;
    ImageFilters& filters = m_RenderLoop->GetImageFilters();
    const bool intermediate = IsDeferredPath(path) || (!multisampledBackBuffer && filters.HasImageFilters());
    // Has to come before the target is chosen, since the first and second targets are asked from
    // the filters below. Sample counts are taken from a target texture on a path that is not
    // deferred; otherwise 1 is passed.
    if ((flags & kSetupPrepareImageFilters) != 0)
    {
        RenderTexture* targetForFilters = GetTargetTexture();
        const int filterAntiAliasing = targetForFilters != nullptr && caps.hasMultiSampleRT && !IsDeferredPath(path)
                                           ? targetForFilters->GetAntiAliasing()
                                           : 1;
        filters.Prepare(intermediate, m_UsingHDR != 0, filterAntiAliasing);
    }

    // 5. The render target: the screen when the camera draws straight into
    // the back buffer; else the image effects' second target (flag 0x10) or
    // their first, into which a depth-only or no-clear camera first copies
    // its target texture so that it draws over the old contents; else the
    // target texture.
    RenderTexture* targetTexture = GetTargetTexture();
    // The back buffer can be recorded in two ways, as an invalid handle or as the device's own
    // surface, and both count.
    const bool firstIsBackBuffer = !m_TargetColor[0].IsValid() || m_TargetColor[0] == device.GetBackBufferColorSurface();
    const bool straightToBackBuffer = !intermediate && targetTexture == nullptr && firstIsBackBuffer &&
                                      (multisampledBackBuffer || (m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor));
    RenderTexture* target = nullptr;
    if (!straightToBackBuffer)
    {
        if ((flags & kSetupSecondFilterTexture) != 0)
            target = filters.GetSecondTarget();
        else
        {
            target = filters.GetFirstTarget();
            if (target != nullptr && targetTexture != nullptr &&
                (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing))
                BlitOrGrab(targetTexture, target);
        }
        // Without a filter texture the camera's own texture is used. If there is none either,
        // target stays null and step 7 activates the stored surfaces.
        if (target == nullptr)
            target = targetTexture;
    }
    m_CurrentTargetTexture = target;

    // 6. The rounded pixel rectangle is the current viewport.
    const Rectf pixelRect = GetScreenViewportRect(false);
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->SetCurrentViewport(RectfToViewport(pixelRect));

    // 7. Activate the target.
    if ((flags & kSetupActivateTarget) != 0)
    {
        // Creation has to succeed before the surface handles are read, because an uncreated
        // texture has none. On failure the camera falls back to its stored surfaces.
        if (target != nullptr && RenderTexture::GetCreatedTarget(target) == nullptr)
            target = nullptr;
        m_CurrentTargetTexture = target;
        if (target != nullptr)
        {
            const RenderSurfaceHandle color = target->GetColorSurfaceHandle();
            RenderTexture::SetActiveSurfaces(1, &color, target->GetDepthSurfaceHandle(), target, 0, -1, 0);
        }
        else
        {
            RenderTexture* owner = GetTargetOwnerTexture();
            // A stored count of 0 is raised to 1, so the first slot is passed even when its handle
            // is invalid.
            RenderTexture::SetActiveSurfaces(std::max(m_TargetColorCount, 1), m_TargetColor, m_TargetDepth, owner, 0,
                                             -1, 0);
            m_CurrentTargetTexture = owner;
        }
        if (m_TargetDisplay == 0)
        {
            // The device is asked what is really active, as the choices above may have ended on
            // the back buffer. GetRenderRectangle reads m_CurrentTargetTexture, so that must be
            // final by now.
            const RenderSurfaceHandle active = device.GetActiveRenderColorSurface(0);
            const bool backBuffer = !active.IsValid() || active == device.GetBackBufferColorSurface();
            const RenderViewport rounded = RectfToViewport(backBuffer ? pixelRect : GetRenderRectangle());
            RectInt viewport(rounded.x, rounded.y, rounded.width, rounded.height);
            FlipRectForDevice(device, viewport);
            device.SetViewport(viewport);
        }
    }

    // 8. The matrices.
    device.SetProjectionMatrix(matrices.projection);
    device.SetViewMatrix(matrices.view);

    // 9. Built-in values.
    UpdateGlobalShaderTimeProperties(-1.0f);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const Vector3f& position = matrices.position;
    // The static handles are built on the first call and reused, so the name is not looked up for
    // every render.
    static const BuiltinVectorHandle cameraPosition("_WorldSpaceCameraPos");
    cameraPosition.Set(values, Vector4f(position.x, position.y, position.z, 0.0f));
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f worldToCamera;
    // The view matrix already negates z, and negating it again cancels that: a point 10 units
    // ahead is at -10 in the view matrix and at +10 in _WorldToCamera.
    MultiplyMatrices4x4(&flip, &matrices.view, &worldToCamera);
    Matrix4x4f cameraToWorld;
    worldToCamera.InvertAffine(cameraToWorld);
    SetBuiltinMatrix(values, "_WorldToCamera", worldToCamera);
    SetBuiltinMatrix(values, "_CameraToWorld", cameraToWorld);
    Matrix4x4f rotation = worldToCamera;
    // Dropping the translation leaves a matrix for directions. The mirror stands on the right, so
    // a world direction has its y negated first and is then rotated into camera space.
    rotation.Get(0, 3) = rotation.Get(1, 3) = rotation.Get(2, 3) = 0.0f;
    Matrix4x4f mirror;
    mirror.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    Matrix4x4f reflection;
    MultiplyMatrices4x4(&rotation, &mirror, &reflection);
    FastPropertyName reflectionName;
    reflectionName.Init("_Reflection");
    shaderState.GetSheet().SetMatrix(reflectionName, reflection);

    // Near and far come from the camera's own projection, which may be explicit, and not from the
    // matrices passed in.
    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    static const BuiltinVectorHandle projectionParams("_ProjectionParams");
    static const BuiltinVectorHandle screenParams("_ScreenParams");
    static const BuiltinVectorHandle zBufferParams("_ZBufferParams");
    static const BuiltinVectorHandle orthoParams("quarn_OrthoParams");
    projectionParams.Set(values, Vector4f(device.GetInvertProjectionMatrix() ? -1.0f : 1.0f, nearPlane, farPlane,
                                          farPlane != 0.0f ? 1.0f / farPlane : 1.0f));
    const Rectf screen = GetScreenViewportRect(true);
    // The last two values are 1 plus the size of one pixel: a 1920x1080 viewport gives about
    // 1.00052 and 1.00093.
    screenParams.Set(values, Vector4f(screen.width, screen.height, 1.0f + 1.0f / screen.width, 1.0f + 1.0f / screen.height));
    // Lets a shader turn stored depth d into distance as 1 / (z * d + w). Near 0.5 and far 1000
    // give (-1999, 2000, -1.999, 2): d = 0 yields 0.5 and d = 1 yields 1000. A near plane of 0 is
    // replaced by 1 to avoid dividing by it.
    const float farOverNear = farPlane / (nearPlane != 0.0f ? nearPlane : 1.0f);
    zBufferParams.Set(values, Vector4f(1.0f - farOverNear, farOverNear, (1.0f - farOverNear) / farPlane, farOverNear / farPlane));
    const Matrix4x4f& projection = matrices.projection;
    float orthographic = 0.0f;
    // Read from the matrix in use and not from m_Orthographic, so an overriding projection is
    // recognised. An orthographic matrix ends in the row (0, 0, 0, 1); a perspective one has -1 in
    // the third place and yields 0.
    if (projection.Get(3, 0) == 0.0f && projection.Get(3, 1) == 0.0f && projection.Get(3, 2) == 0.0f)
        orthographic = projection.Get(3, 3) == 1.0f ? 1.0f : 0.0f;
    orthoParams.Set(values, Vector4f(m_OrthographicSize * m_Aspect, m_OrthographicSize, 0.0f, orthographic));
    SetBuiltinMatrix(values, "quarn_CameraProjection", projection);
    SetBuiltinMatrix(values, "quarn_CameraInvProjection", Inverse(projection));
}
