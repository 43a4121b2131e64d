#pragma once
// QuarnEngine.Camera: read access to the engine's cameras (clip planes,
// projection, masks, pixel rectangle, target texture, clear flags), point
// conversion between world, viewport and screen space, the ray through a
// screen point, the main camera, the list of all cameras, the two raycasts of
// the mouse-event dispatch, and the three static render callbacks with the
// methods the engine calls by name around each camera's rendering
// ("FireOnPreCull", "FireOnPreRender", "FireOnPostRender").
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Ray.h"
#include "scriptapi/math/Rect.h"
#include "scriptapi/math/Vector3.h"

// The internal calls of the camera API: native, full managed name.
#define QUARN_CAMERA_INTERNAL_CALLS(X)                                                                                 \
    X(Camera_get_nearClipPlane, "QuarnEngine.Camera::get_nearClipPlane()")                                             \
    X(Camera_get_farClipPlane, "QuarnEngine.Camera::get_farClipPlane()")                                               \
    X(Camera_get_orthographicSize, "QuarnEngine.Camera::get_orthographicSize()")                                       \
    X(Camera_get_orthographic, "QuarnEngine.Camera::get_orthographic()")                                               \
    X(Camera_get_aspect, "QuarnEngine.Camera::get_aspect()")                                                           \
    X(Camera_get_cullingMask, "QuarnEngine.Camera::get_cullingMask()")                                                 \
    X(Camera_get_eventMask, "QuarnEngine.Camera::get_eventMask()")                                                     \
    X(Camera_INTERNAL_get_pixelRect, "QuarnEngine.Camera::INTERNAL_get_pixelRect(QuarnEngine.Rect&)")                 \
    X(Camera_get_targetTexture, "QuarnEngine.Camera::get_targetTexture()")                                             \
    X(Camera_get_clearFlags, "QuarnEngine.Camera::get_clearFlags()")                                                   \
    X(Camera_INTERNAL_CALL_WorldToViewportPoint,                                                                       \
      "QuarnEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(QuarnEngine.Camera,QuarnEngine.Vector3&)")               \
    X(Camera_INTERNAL_CALL_ViewportToWorldPoint,                                                                       \
      "QuarnEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(QuarnEngine.Camera,QuarnEngine.Vector3&)")               \
    X(Camera_INTERNAL_CALL_ScreenToWorldPoint,                                                                         \
      "QuarnEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint(QuarnEngine.Camera,QuarnEngine.Vector3&)")                 \
    X(Camera_INTERNAL_CALL_ScreenPointToRay,                                                                           \
      "QuarnEngine.Camera::INTERNAL_CALL_ScreenPointToRay(QuarnEngine.Camera,QuarnEngine.Vector3&)")                   \
    X(Camera_get_main, "QuarnEngine.Camera::get_main()")                                                               \
    X(Camera_get_allCamerasCount, "QuarnEngine.Camera::get_allCamerasCount()")                                         \
    X(Camera_GetAllCameras, "QuarnEngine.Camera::GetAllCameras(QuarnEngine.Camera[])")                                 \
    X(Camera_INTERNAL_CALL_RaycastTry,                                                                                 \
      "QuarnEngine.Camera::INTERNAL_CALL_RaycastTry(QuarnEngine.Camera,QuarnEngine.Ray&,System.Single,System.Int32)")  \
    X(Camera_INTERNAL_CALL_RaycastTry2D,                                                                               \
      "QuarnEngine.Camera::INTERNAL_CALL_RaycastTry2D(QuarnEngine.Camera,QuarnEngine.Ray&,System.Single,System.Int32)")

namespace QuarnEngine
{
struct CameraCallback;

// What a camera clears before rendering: 1 skybox, 2 solid colour, 3 depth
// only, 4 nothing.
enum CameraClearFlags : int32_t
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4,
};

// Adds no instance fields to Behaviour. A dead camera raises
// NullReferenceException from every instance member.
struct Camera : Behaviour
{
    float get_nearClipPlane();
    float get_farClipPlane();
    float get_orthographicSize();
    bool get_orthographic();
    float get_aspect();
    int32_t get_cullingMask();
    int32_t get_eventMask();
    // The camera's rectangle in pixels of its target.
    Rect get_pixelRect();
    RenderTexture* get_targetTexture();
    int32_t get_clearFlags();

    Vector3 WorldToViewportPoint(Vector3 position);
    Vector3 ViewportToWorldPoint(Vector3 position);
    Vector3 ScreenToWorldPoint(Vector3 position);
    Ray ScreenPointToRay(Vector3 position);

    // The enabled camera of the first active game object tagged "MainCamera";
    // null when there is none.
    static Camera* get_main();
    static int32_t get_allCamerasCount();
    // Fills the array with every camera (on-screen first), clears the rest and
    // answers the number written.
    static int32_t GetAllCameras(mrt::ArrayOf<Camera*>* cameras);

    // The game object the ray hits within the distance on the layers this
    // camera draws and sends events to (never layer 2); null without physics.
    GameObject* RaycastTry(Ray ray, float distance, int32_t layerMask);
    // The same against 2-D physics, which this system does not have: null.
    GameObject* RaycastTry2D(Ray ray, float distance, int32_t layerMask);

    // Each invokes its callback with the camera when the callback is set.
    static void FireOnPreCull(Camera* cam);
    static void FireOnPreRender(Camera* cam);
    static void FireOnPostRender(Camera* cam);
};

// On a script's OnRenderImage: the effect turns a high-dynamic-range image
// into a low-dynamic-range one.
struct ImageEffectTransformsToLDR : mrt::corlib::Attribute {};
// On a script's OnRenderImage: the effect runs after the opaque geometry.
struct ImageEffectOpaque : mrt::corlib::Attribute {};

// Camera.CameraCallback: a multicast delegate taking one Camera.
struct CameraCallback : mrt::MulticastDelegate
{
    // Runs the entries in the order they were added; an exception of one
    // entry ends the call and travels on to the caller.
    void Invoke(Camera* cam);
};

// The static fields, in order; each null while nothing is subscribed.
struct CameraStatics
{
    CameraCallback* onPreCull;
    CameraCallback* onPreRender;
    CameraCallback* onPostRender;
};

CameraStatics* GetCameraStatics();
// Links this file into programs that register the internal calls.
void LinkCameraClass();
} // namespace QuarnEngine

namespace icall
{
float Camera_get_nearClipPlane(QuarnEngine::Camera* self);
float Camera_get_farClipPlane(QuarnEngine::Camera* self);
float Camera_get_orthographicSize(QuarnEngine::Camera* self);
int32_t Camera_get_orthographic(QuarnEngine::Camera* self);
float Camera_get_aspect(QuarnEngine::Camera* self);
int32_t Camera_get_cullingMask(QuarnEngine::Camera* self);
int32_t Camera_get_eventMask(QuarnEngine::Camera* self);
void Camera_INTERNAL_get_pixelRect(QuarnEngine::Camera* self, QuarnEngine::Rect& value);
QuarnEngine::RenderTexture* Camera_get_targetTexture(QuarnEngine::Camera* self);
int32_t Camera_get_clearFlags(QuarnEngine::Camera* self);
QuarnEngine::Vector3 Camera_INTERNAL_CALL_WorldToViewportPoint(QuarnEngine::Camera* self,
                                                               QuarnEngine::Vector3& position);
QuarnEngine::Vector3 Camera_INTERNAL_CALL_ViewportToWorldPoint(QuarnEngine::Camera* self,
                                                               QuarnEngine::Vector3& position);
QuarnEngine::Vector3 Camera_INTERNAL_CALL_ScreenToWorldPoint(QuarnEngine::Camera* self,
                                                             QuarnEngine::Vector3& position);
QuarnEngine::Ray Camera_INTERNAL_CALL_ScreenPointToRay(QuarnEngine::Camera* self, QuarnEngine::Vector3& position);
QuarnEngine::Camera* Camera_get_main();
int32_t Camera_get_allCamerasCount();
int32_t Camera_GetAllCameras(mrt::ArrayOf<QuarnEngine::Camera*>* cameras);
QuarnEngine::GameObject* Camera_INTERNAL_CALL_RaycastTry(QuarnEngine::Camera* self, QuarnEngine::Ray& ray,
                                                         float distance, int32_t layerMask);
QuarnEngine::GameObject* Camera_INTERNAL_CALL_RaycastTry2D(QuarnEngine::Camera* self, QuarnEngine::Ray& ray,
                                                           float distance, int32_t layerMask);
} // namespace icall
QUARN_CAMERA_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

void RegisterCameraInternalCalls();
