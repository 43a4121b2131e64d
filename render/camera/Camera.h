#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Ray.h"
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/utility/GlobalCallbacks.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/LightingTransfer.h"
#include "scene/Behaviour.h"
#include "scene/PPtr.h"
#include "serialize/StoredValueChecks.h"
#include <algorithm>
#include <cstdio>
#include <string>

class Camera;
class CameraCommandBufferLists;
class CullResults;
class IntermediateRenderers;
class Texture;
struct CullingParameters;
class AABB;
struct RendererSceneSlot;
typedef int (*CustomCullCallback)(const AABB* bounds, const RendererSceneSlot* slots, int* indices, int count,
                                  void* userData);
class RenderLoop;
class Shader;
class ShadowMapCache;
struct GlobalShaderProperties;

// The matrices a render is driven by.
struct CameraRenderMatrices
{
    Matrix4x4f view;
    Matrix4x4f projection;
    Vector3f position;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
};

// What a culling call asks for.
struct CullingRequest
{
    Camera* camera = nullptr;
    Shader* replacementShader = nullptr;
    int replacementTagID = -1;
    int cullingFlags = 0;
    // Called by the culling jobs after the built-in tests (see CullResults.h).
    CustomCullCallback customCull = nullptr;
    void* customCullUserData = nullptr;
};

// The device state a standalone render saves and restores.
struct RenderStateSnapshot
{
    RectInt viewport;
    int activeRenderTextureID = 0; // 0 for the screen
    bool wireframe = false;
    int currentCameraID = 0;
    Matrix4x4f view;
    Matrix4x4f world;
    Matrix4x4f projection;
};

// The saved form of a camera's matrices and their implicit flags.
struct CameraMatrixState
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Matrix4x4f baseProjection;
    uint8_t implicitWorldToCamera = 1;
    uint8_t implicitProjection = 1;
    uint8_t implicitBaseProjection = 1;
};

// The component that turns the scene into an image. An enabled camera on an
// active game object is listed by the render manager (on-screen or off-screen
// by whether it has a target texture, in depth order). The camera keeps its
// world-to-camera, projection and world-to-clip matrices lazily: each is
// recomputed on use after a change of what it depends on, unless an explicit
// matrix was installed. The camera looks down its negative z axis.
//
// Screen points are in pixels of the camera's target with the origin at the
// bottom left; viewport points are 0..1 over the camera's pixel rectangle; the
// z of both is the distance in front of the camera in world units.
class Camera : public Behaviour
{
    QUARN_DECLARE_OBJECT(Camera, Behaviour)
public:
    // Clear flags.
    enum
    {
        kClearSkybox = 1,
        kClearSolidColor = 2,
        kClearDepthOnly = 3,
        kClearNothing = 4,
    };
    // Rendering paths; -1 takes the player settings' path.
    enum
    {
        kRenderPathUsePlayerSettings = -1,
        kRenderPathVertexLit = 0,
        kRenderPathForward = 1,
        kRenderPathPrePass = 2,
        kRenderPathDeferred = 3,
    };
    enum
    {
        kLayerCount = 32,
        kMaxColorSurfaces = 8,
    };

    Camera(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Camera() override;

    // Class hooks: the old stored name "is ortho graphic" of "orthographic"
    // and the handler of "OnTransformChanged".
    static void InitializeClass();
    static void CleanupClass() {}
    // Indices of the keywords "QUARN_HDR_ON" and "QUARN_COLORSPACE_GAMMA"
    // (-1 before class initialisation).
    static int GetHDRKeyword();
    static int GetColorSpaceGammaKeyword();

    // Drops the command buffers, releases the target texture's surfaces,
    // cleans up after the last render and leaves the LOD groups' records.
    void ReleaseBeforeDelete() override;
    // Behaviour's; a listed camera is listed again (its list and depth place
    // are refreshed); the matrices are marked dirty; an implicit aspect is
    // recomputed.
    void AfterLoad(int loadMode) override;
    // Brings the rendering path, target eye, near and far into range.
    void CheckConsistency() override;
    void ResetToDefaults() override;
    // Joins / leaves the render manager's lists.
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;

    // ---- Fields -----------------------------------------------------------
    float GetNear() const { return m_NearClip; }
    float GetFar() const { return m_FarClip; }
    float GetFov() const { return m_FieldOfView; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetAspect() const { return m_Aspect; }
    float GetDepth() const { return m_Depth; }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    int GetTargetDisplay() const { return int(m_TargetDisplay); }
    int GetTargetEye() const { return m_TargetEye; }
    // Bit 0 the left eye, bit 1 the right; other values mean both (3).
    void SetTargetEye(int eyes) { m_TargetEye = eyes == 1 || eyes == 2 ? eyes : 3; }
    int GetRenderingPathField() const { return m_RenderingPath; }
    bool GetHDR() const { return m_HDR; }
    bool GetOcclusionCulling() const { return m_OcclusionCulling; }
    void SetOcclusionCulling(bool value) { m_OcclusionCulling = value; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    bool GetStereoMirrorMode() const { return m_StereoMirrorMode; }
    void SetStereoMirrorMode(bool mirror) { m_StereoMirrorMode = mirror; }
    int GetOpaqueSortMode() const { return m_OpaqueSortMode; }
    // The deferred paths clear the stencil buffer after their light pass.
    bool GetClearStencilAfterLighting() const { return m_ClearStencilAfterLighting != 0; }
    void SetClearStencilAfterLighting(bool clear) { m_ClearStencilAfterLighting = clear ? 1 : 0; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    // 32 distances, one per layer (0: the far plane).
    void SetLayerCullDistances(const float* distances)
    {
        for (int layer = 0; layer < kLayerCount; ++layer)
            m_LayerCullDistances[layer] = distances[layer];
    }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical ? 1 : 0; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    PPtr<Shader> GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }

    // The target texture, or null when the camera draws to the screen.
    RenderTexture* GetTargetTexture() const { return m_TargetTexture.DereferenceChecked(); }
    PPtr<RenderTexture> GetTargetTexturePPtr() const { return m_TargetTexture; }
    // The texture the current or last render drew into; null for the screen.
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

    // Setters of values the projection depends on mark the projection and
    // world-to-clip matrices dirty.
    void SetNear(float value);
    void SetFar(float value);
    void SetFov(float value);
    void SetOrthographicSize(float value);
    void SetOrthographic(bool value);
    // An explicit aspect: no longer follows the pixel rectangle.
    void SetAspect(float value);
    // Aspect = width / height of the zero-origin pixel rectangle (1 when the
    // height is 0); the aspect follows the pixel rectangle again.
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect != 0; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The size of the window changed (called by the render manager).
    void WindowSizeHasChanged();
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    // Lists the camera again in its new depth place when it is listed.
    void SetDepth(float depth);
    void SetTargetDisplay(int display) { m_TargetDisplay = uint32_t(display); }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    void SetOpaqueSortMode(int mode) { m_OpaqueSortMode = mode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    void SetReplacementShader(PPtr<Shader> shader, const std::string& tag)
    {
        m_ReplacementShader = shader;
        m_ReplacementTag = tag;
    }
    void ResetReplacementShader() { SetReplacementShader(PPtr<Shader>(), std::string()); }

    // ---- Render targets ---------------------------------------------------
    // A texture target passes the texture's surfaces, null the back buffer's.
    // A camera that is listed moves between the on-screen and off-screen lists.
    void SetTargetTexture(RenderTexture* texture);
    // Stores the target and its surfaces (a missing colour or depth surface
    // means the back buffer's); see SetTargetTexture.
    void SetTargetBuffers(RenderTexture* texture, int count, const RenderSurfaceHandle* colors,
                          RenderSurfaceHandle depth, RenderTexture* owner);
    int GetTargetColorSurfaceCount() const { return m_TargetColorCount; }
    // The stored surface handles (invalid: the back buffer's).
    RenderSurfaceHandle GetTargetColorSurface(int index) const { return m_TargetColor[index]; }
    RenderSurfaceHandle GetTargetDepthSurface() const { return m_TargetDepth; }
    RenderTexture* GetTargetOwnerTexture() const { return m_TargetOwner.DereferenceChecked(); }

    bool IsRendering() const { return m_IsRendering != 0; }
    bool IsCulling() const { return m_IsCulling != 0; }

    // ---- Decisions asked of the camera -------------------------------------
    // The path to render with: the field (or the player settings' path), with
    // a deferred path falling back to forward where it cannot run.
    int GetRenderingPath() const;
    // Whether HDR buffers are used (the field, device support, anti-aliasing).
    bool CalculateUsingHDR() const;
    bool GetUsingHDR() const { return m_UsingHDR != 0; }
    // Whether the viewport, the clip planes and the projection size allow a render.
    bool IsValidToRender() const;
    // Whether the camera renders both eyes.
    bool GetStereoEnabled() const;
    // The smaller of the quality level's shadow distance and the far plane.
    float CalculateShadowDistance() const;
    // A render texture command buffers name by type: 2 the camera's current
    // target; any other type is the render loop's (1 the texture active on
    // the device; the deferred paths register the others while they render).
    RenderTexture* GetBuiltinRenderTexture(int index) const;

    // ---- Render state owned by the camera -----------------------------------
    RenderLoop& GetRenderLoop() const { return *m_RenderLoop; }
    // Shadow maps rendered in the current render, by light.
    ShadowMapCache& GetShadowMapCache() const { return *m_ShadowMapCache; }
    // Renderers drawn by this camera for one frame only.
    IntermediateRenderers& GetIntermediateRenderers() const { return *m_IntermediateRenderers; }
    // The command buffers run at each camera event.
    CameraCommandBufferLists& GetCommandBuffers() const { return *m_CommandBuffers; }
    // The temporary depth and depth-and-normals textures of the current
    // render (null when not held).
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // Gives both depth textures back to the temporary-texture pool.
    void ReleaseDepthTextures();
    // Image effects of the camera's game object, kept by the render loop.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(Quarn::Component* target, ImageFilterCallback callback);
    // Gives back what a render took: the command buffers' and the render
    // loop's temporary textures, the grab passes' textures, the depth
    // textures and, unless rendering
    // in stereo, the cached shadow maps.
    void CleanupAfterRender();

    // ---- Matrices ----------------------------------------------------------
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    Vector3f GetPosition() const;
    // Explicit matrices replace the computed ones until the matrix state is
    // restored or Reset*Matrix is called.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    void ResetProjectionMatrix();
    bool IsProjectionImplicit() const { return m_ImplicitProjection != 0; }
    void SaveMatrixState(CameraMatrixState& state) const;
    void RestoreMatrixState(const CameraMatrixState& state);
    // The camera's projection with other near and far planes.
    Matrix4x4f CalculateProjectionMatrixForPlanes(float nearPlane, float farPlane) const;
    // The base projection with another near plane.
    Matrix4x4f CalculateProjectionMatrixWithNear(float nearPlane) const;
    // Near and far distances, read from an explicit projection where it allows.
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    CameraRenderMatrices GetRenderMatrices() const;

    // Flags of SetupMatrices.
    enum
    {
        kSetupActivateTarget = 2,
        kSetupPrepareImageFilters = 4,
        kSetupSecondFilterTexture = 0x10,
    };
    // Loads a render's set-up into the device: the HDR and colour-space
    // keywords of the shader state, the current render target (activated
    // with kSetupActivateTarget) and viewport, the matrices, and the
    // camera's built-in shader values. The rounded pixel rectangle becomes
    // the render manager's current viewport.
    void SetupMatrices(GlobalShaderProperties& shaderState, const CameraRenderMatrices& matrices, uint32_t flags);

    // ---- Culling -----------------------------------------------------------
    // Culls with lights (and occlusion when the camera asks for it, which
    // changes nothing), without a replacement shader.
    void Cull(CullResults& results);
    // The same for an explicit request: the camera is culled even when it is
    // disabled or inactive; the tag names the replacement shader's tag.
    void CullWithReplacement(Shader* replacement, const std::string& tag, CullResults& results);
    // The culling sequence: "OnPreCull" and the managed pre-cull event, the
    // renderer, light and per-object light culling; marks the results culled.
    void CustomCull(const CullingRequest& request, CullResults& results);
    // The camera's part of the culling parameters: planes, layer distances,
    // matrices and viewport.
    void CalculateCullingParameters(CullingParameters& parameters) const;

    // ---- Rendering -----------------------------------------------------------
    // Render flags.
    enum
    {
        kRenderFlagExplicit = 1,            // flares, effects, GUI layer and event 20 even when disabled
        kRenderFlagSetRenderTarget = 2,     // activate the target and viewport
        kRenderFlagPrepareImageFilters = 4,
        kRenderFlagStandaloneNoSave = 8,    // standalone render without saving the device state
        kRenderFlagSecondFilterTexture = 0x10,
        kRenderFlagNoScripts = 0x20,        // no "OnPreRender", "OnPostRender" or GUI layer
        kRenderFlagKeepIntermediates = 0x40,
    };
    // The camera's own matrices, then RenderWithMatrices.
    void Render(CullResults& results, GlobalShaderProperties& shaderState, int flags);
    // One culled camera's render: callbacks, set-up, the render loop, image
    // effects, GUI layer, event 20 and the clean-up.
    void RenderWithMatrices(CullResults& results, GlobalShaderProperties& shaderState,
                            const CameraRenderMatrices& matrices, int flags);
    // The render loop and "OnPostRender".
    void DoRender(CullResults& results, int flags);
    // Keywords and the depth textures the render needs.
    void SetupRender(CullResults& results);
    // Clears what the clear flags ask for (only colour with colorOnly) over
    // the render rectangle; a linear colour space clears with the background
    // colour converted from sRGB.
    void Clear(bool colorOnly);
    void ClearWithRect(uint32_t clearMask, const ColorRGBAf& color, const Rectf& rect);
    // Events 14 and 15 around the skybox for a skybox-clearing camera with a
    // skybox material (there is no skybox drawing yet: nothing is drawn).
    void RenderSkybox();
    // A render outside the frame (replacement-shader renders, probes): culls
    // and renders the camera alone, saving and restoring the device state.
    void StandaloneRender(int flags, Shader* replacement, const std::string& replacementTag);
    // One render per eye through the stereo device (nothing more without
    // one): culled once with the device's combined matrices, every eye but
    // the last keeping the one-frame renderers (kRenderFlagKeepIntermediates);
    // the camera's matrices, viewport and aspect are restored afterwards.
    void RenderStereo(int flags);
    // Renders the faces of the mask (bit i face i: +X, -X, +Y, -Y, +Z, -Z)
    // from the camera's position into a readable RGB24 or ARGB32 Cubemap or
    // a cube render texture, with a field of view of 90 and the forward path
    // for deferred cameras; the camera is restored afterwards. False, with a
    // report, for a texture it cannot render into.
    bool RenderToCubemap(Texture* texture, int faceMask);
    bool IsRenderingStereo() const { return m_IsRenderingStereo != 0; }
    // What a render outside the camera loop changes: viewport, target,
    // wireframe, current camera and the three matrices.
    static void SaveRenderState(RenderStateSnapshot& state);
    static void RestoreRenderState(const RenderStateSnapshot& state);

    // ---- Pixel rectangle ---------------------------------------------------
    // The rectangle of the target the camera covers, in pixels: the viewport
    // rectangle over the target texture, else over the target's colour
    // surface, else over the render manager's window (whose origin counts
    // unless zeroOrigin), cut to that full rectangle.
    Rectf GetScreenViewportRect(bool zeroOrigin = true) const;
    // The rectangle to render into now: an intermediate texture's full size,
    // else the pixel rectangle (window origin included).
    Rectf GetRenderRectangle() const;

    // ---- Conversions --------------------------------------------------------
    // False in ok (when given) and (0, 0, 0) when the point is on the camera plane.
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    // z of the screen point is the distance from the camera.
    Vector3f ScreenToWorldPoint(const Vector3f& point) const;
    // The world distance between the bottom corners of the pixel rectangle
    // at the far clip distance: the viewport's width there.
    float GetViewportWorldWidth() const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    // The ray from the near plane under the screen point (x, y), unit
    // direction; (camera position, (0, 0, 1)) when the point cannot be
    // unprojected.
    Ray ScreenPointToRay(const Vector2f& point) const;
    // A viewport point (z: depth between near and far) in camera space.
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    // The world width of the view at the far plane.
    float GetFarPlaneWorldWidth() const;

    // "OnTransformChanged": the world-to-camera and world-to-clip matrices follow.
    void TransformChanged();

    // The Behaviour fields, then the camera's stored fields (version 2).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // After a read: names and replaces stored values the camera cannot draw with.
    template<class TransferFunction>
    void CheckStoredFields(TransferFunction& transfer);

private:
    // The colour and layer-mask stored forms the lighting classes share.
    using StoredColor = lightingtransfer::StoredColor;
    using StoredMask = lightingtransfer::StoredMask;

    // The depth and depth-and-normals textures of a render, with their
    // camera events.
    void SetupDepthTexture(const CullResults& results, GlobalShaderProperties& shaderState);
    void SetupDepthNormalsTexture(const CullResults& results, GlobalShaderProperties& shaderState);
    void SetDirtyProjection() { m_DirtyProjection = m_DirtyWorldToClip = 1; }
    void SetDirtyAll() { m_DirtyWorldToCamera = m_DirtyProjection = m_DirtyWorldToClip = 1; }
    // The full rectangle of the target (step 1 of the pixel rectangle).
    Rectf GetCameraTargetRect(bool zeroOrigin) const;
    // The projection for the fields with the given near and far planes.
    Matrix4x4f ComputeProjection(float nearPlane, float farPlane) const;
    // Remove and add again when listed by the render manager.
    void RelistInRenderManager();
    void HDRWarnings() const;

    // Stored fields.
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    float m_FieldOfView;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    uint32_t m_CullingMask;
    int m_RenderingPath;
    PPtr<RenderTexture> m_TargetTexture;
    uint32_t m_TargetDisplay;
    int m_TargetEye;
    bool m_HDR;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;
    bool m_StereoMirrorMode;

    // Run-time state.
    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    mutable Matrix4x4f m_BaseProjectionMatrix;
    RenderLoop* m_RenderLoop;
    ShadowMapCache* m_ShadowMapCache;
    RenderSurfaceHandle m_TargetColor[kMaxColorSurfaces];
    int m_TargetColorCount;
    RenderSurfaceHandle m_TargetDepth;
    PPtr<RenderTexture> m_TargetOwner;
    RenderTexture* m_DepthTexture;
    RenderTexture* m_DepthNormalsTexture;
    RenderTexture* m_CurrentTargetTexture;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    IntermediateRenderers* m_IntermediateRenderers;
    uint32_t m_EventMask;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_LayerCullDistances[kLayerCount];
    float m_Aspect;
    int m_OpaqueSortMode;
    int m_TransparencySortMode;
    int m_DepthTextureMode;
    mutable uint8_t m_DirtyWorldToCamera;
    mutable uint8_t m_DirtyProjection;
    mutable uint8_t m_DirtyWorldToClip;
    mutable uint8_t m_DirtyBaseProjection;
    uint8_t m_ImplicitWorldToCamera;
    uint8_t m_ImplicitProjection;
    uint8_t m_ImplicitBaseProjection;
    uint8_t m_ImplicitAspect;
    uint8_t m_LayerCullSpherical;
    uint8_t m_UsingHDR;
    uint8_t m_IsRendering;
    uint8_t m_IsRenderingStereo;
    uint8_t m_IsCulling;
    uint8_t m_ClearStencilAfterLighting;
    CameraCommandBufferLists* m_CommandBuffers;
};

// The view basis of each cube face, as rows: x, y and z axes (the camera's
// cube renders and the GI environment capture).
extern const Vector3f kCubeFaceAxes[6][3];

// Bounds of the camera's stored values past which they are damage.
// The displays a camera can target: a device drives at most eight.
constexpr uint32_t kMaxCameraTargetDisplay = 7;
// Depths order a scene's cameras: no scene has near a million of them.
constexpr float kMaxCameraDepth = 1e6f;
// A perspective near plane nearer than this (at or behind the camera) has
// no projection.
constexpr float kMinPerspectiveNearClip = 1e-6f;
// The background colour a camera reads as when its stored one is damaged.
constexpr ColorRGBAf kDefaultCameraBackgroundColor(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);

template<class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", 0x800);
    StoredColor color{m_BackGroundColor};
    transfer.Transfer(color, "m_BackGroundColor", 0x800 | 0x200000);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    StoredMask mask{m_CullingMask};
    transfer.Transfer(mask, "m_CullingMask", 0x400001);
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    if (transfer.IsReading())
        CheckStoredFields(transfer);
}

template<class TransferFunction>
void Camera::CheckStoredFields(TransferFunction& transfer)
{
    // A clear flag past the four clears colour, depth and stencil: it stays,
    // named. The rendering path and eyes read as the consistency check
    // makes them.
    CheckStoredEnumeration(transfer, m_ClearFlags, "m_ClearFlags", kClearSkybox, kClearNothing, m_ClearFlags);
    CheckStoredEnumeration(transfer, m_RenderingPath, "m_RenderingPath", kRenderPathUsePlayerSettings,
                           kRenderPathDeferred, std::clamp(m_RenderingPath, int(kRenderPathUsePlayerSettings),
                                                           int(kRenderPathDeferred)));
    CheckStoredEnumeration(transfer, m_TargetEye, "m_TargetEye", 0, 3, 3);
    // A display past those a device can have is damage and reads as the
    // main display; one the device lacks is kept (the camera disables
    // itself when it joins).
    CheckStoredEnumeration(transfer, m_TargetDisplay, "m_TargetDisplay", 0, kMaxCameraTargetDisplay, 0u);
    CheckStoredColor(transfer, m_BackGroundColor, "m_BackGroundColor", kDefaultCameraBackgroundColor);
    // Floats the projection and viewport are built from: finite and inside
    // any scene; a perspective view needs an angle it can take the tangent
    // of, an orthographic one a size, and the far plane lies past the near.
    const float kLimit = kMaxStoredCoordinate;
    CheckStoredFloat(transfer, m_NormalizedViewPortRect.x, "m_NormalizedViewPortRect", kLimit, 0.0f);
    CheckStoredFloat(transfer, m_NormalizedViewPortRect.y, "m_NormalizedViewPortRect", kLimit, 0.0f);
    CheckStoredFloat(transfer, m_NormalizedViewPortRect.width, "m_NormalizedViewPortRect", kLimit, 1.0f);
    CheckStoredFloat(transfer, m_NormalizedViewPortRect.height, "m_NormalizedViewPortRect", kLimit, 1.0f);
    const bool nearKept = CheckStoredFloat(transfer, m_NearClip, "near clip plane", kLimit, 0.3f);
    // A perspective view's near plane lies in front of the camera.
    if (nearKept && !m_Orthographic && !(m_NearClip >= kMinPerspectiveNearClip))
    {
        ReportDamagedStoredValue(transfer, "near clip plane",
                                 DescribeDamagedRange(m_NearClip, kMinPerspectiveNearClip, kLimit, 0.3f));
        m_NearClip = 0.3f;
    }
    const bool farKept = CheckStoredFloat(transfer, m_FarClip, "far clip plane", kLimit, 1000.0f);
    if (nearKept && farKept && !(m_FarClip >= m_NearClip + 0.01f))
    {
        char what[160];
        std::snprintf(what, sizeof(what), "the value %g, not past the near clip plane %g: it reads as %g", double(m_FarClip),
                      double(m_NearClip), double(m_NearClip + 0.01f));
        ReportDamagedStoredValue(transfer, "far clip plane", what);
        m_FarClip = m_NearClip + 0.01f;
    }
    if (CheckStoredFloat(transfer, m_FieldOfView, "field of view", kLimit, 60.0f) && !m_Orthographic &&
        !(m_FieldOfView > 0.0f && m_FieldOfView < 180.0f))
    {
        ReportDamagedStoredValue(transfer, "field of view", DescribeDamagedFloat(m_FieldOfView, 60.0f));
        m_FieldOfView = 60.0f;
    }
    if (CheckStoredFloat(transfer, m_OrthographicSize, "orthographic size", kLimit, 5.0f) && m_Orthographic &&
        m_OrthographicSize == 0.0f)
    {
        ReportDamagedStoredValue(transfer, "orthographic size", DescribeDamagedFloat(m_OrthographicSize, 5.0f));
        m_OrthographicSize = 5.0f;
    }
    CheckStoredFloat(transfer, m_Depth, "m_Depth", kMaxCameraDepth, 0.0f);
    CheckStoredFloat(transfer, m_StereoConvergence, "m_StereoConvergence", kLimit, 10.0f);
    CheckStoredFloat(transfer, m_StereoSeparation, "m_StereoSeparation", kLimit, 0.022f);
}

// The number of displays cameras may target: the shell's display count, and
// never less than one (the main display is there before the shell has listed
// its screens).
int GetCameraDisplayCount();
// The shell's display manager gives its display count through this source,
// installed at static initialisation; it answers 0 while there is no display
// manager yet. Without a source the count is 1.
typedef int (*DisplayCountSource)();
void SetDisplayCountSource(DisplayCountSource source);
