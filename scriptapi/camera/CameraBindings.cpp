/*
 * Carries Camera calls from script to engine in two layers and registers the managed classes
 * involved. The wrappers in QuarnEngine go through QUARN_ICALL to the natives in icall, which turn
 * the script object into the engine's camera with Self, convert vectors and rectangles, and wrap
 * engine objects on the way back. In the other direction the FireOn methods read a delegate from
 * the class's static fields and invoke it. RegisterCameraInternalCalls supplies the natives under
 * their managed names.
 */
#include "scriptapi/camera/CameraBindings.h"
#include "physics/IRaycast.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtAsync.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "scene/Behaviour.h"
#include "scene/GameObject.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/core/CoreClasses.h"
#include "core/utility/ModuleInterfaces.h"
#include <cmath>

namespace QuarnEngine
{
// The statics live in storage that belongs to the runtime class, and the struct is a typed view of
// it. Members read through the returned pointer are therefore the current subscriptions.
CameraStatics* GetCameraStatics() { return mrt::StaticFields<CameraStatics>(mrt::GetClass<Camera>()); }

void CameraCallback::Invoke(Camera* cam)
{
    // A reference argument goes into the array as the object pointer itself, not as the address of
    // a variable holding it.
    void* args[] = {cam};
    mrt::InvokeDelegate(this, args);
}

namespace
{
// The delegate arrives as a parameter, so the static field is read once and the pointer tested is
// the one invoked, even if a callback changes the subscriptions meanwhile.
void Fire(CameraCallback* callback, Camera* cam)
{
    if (callback != nullptr)
        callback->Invoke(cam);
}
} // namespace

void Camera::FireOnPreCull(Camera* cam) { Fire(GetCameraStatics()->onPreCull, cam); }
void Camera::FireOnPreRender(Camera* cam) { Fire(GetCameraStatics()->onPreRender, cam); }
void Camera::FireOnPostRender(Camera* cam) { Fire(GetCameraStatics()->onPostRender, cam); }

float Camera::get_nearClipPlane() { return QUARN_ICALL(Camera_get_nearClipPlane)(this); }
float Camera::get_farClipPlane() { return QUARN_ICALL(Camera_get_farClipPlane)(this); }
float Camera::get_orthographicSize() { return QUARN_ICALL(Camera_get_orthographicSize)(this); }
bool Camera::get_orthographic() { return QUARN_ICALL(Camera_get_orthographic)(this) != 0; }
float Camera::get_aspect() { return QUARN_ICALL(Camera_get_aspect)(this); }
int32_t Camera::get_cullingMask() { return QUARN_ICALL(Camera_get_cullingMask)(this); }
int32_t Camera::get_eventMask() { return QUARN_ICALL(Camera_get_eventMask)(this); }
Rect Camera::get_pixelRect()
{
    // The rectangle comes back through a reference parameter, so a variable is needed here for the
    // native to fill. It starts out as zeros.
    Rect value(0.0f, 0.0f, 0.0f, 0.0f);
    QUARN_ICALL(Camera_INTERNAL_get_pixelRect)(this, value);
    return value;
}
RenderTexture* Camera::get_targetTexture() { return QUARN_ICALL(Camera_get_targetTexture)(this); }
int32_t Camera::get_clearFlags() { return QUARN_ICALL(Camera_get_clearFlags)(this); }

Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    // The position is this method's own copy, so passing it by reference to the native cannot
    // change the caller's vector.
    return QUARN_ICALL(Camera_INTERNAL_CALL_WorldToViewportPoint)(this, position);
}
Vector3 Camera::ViewportToWorldPoint(Vector3 position)
{
    return QUARN_ICALL(Camera_INTERNAL_CALL_ViewportToWorldPoint)(this, position);
}
Vector3 Camera::ScreenToWorldPoint(Vector3 position)
{
    return QUARN_ICALL(Camera_INTERNAL_CALL_ScreenToWorldPoint)(this, position);
}
Ray Camera::ScreenPointToRay(Vector3 position) { return QUARN_ICALL(Camera_INTERNAL_CALL_ScreenPointToRay)(this, position); }

Camera* Camera::get_main() { return QUARN_ICALL(Camera_get_main)(); }
int32_t Camera::get_allCamerasCount() { return QUARN_ICALL(Camera_get_allCamerasCount)(); }
int32_t Camera::GetAllCameras(mrt::ArrayOf<Camera*>* cameras) { return QUARN_ICALL(Camera_GetAllCameras)(cameras); }

GameObject* Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    return QUARN_ICALL(Camera_INTERNAL_CALL_RaycastTry)(this, ray, distance, layerMask);
}
GameObject* Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    return QUARN_ICALL(Camera_INTERNAL_CALL_RaycastTry2D)(this, ray, distance, layerMask);
}

namespace
{
constexpr uint16_t kManagedInternal = 0x3 | mrt::kMethodHideBySig;
constexpr uint16_t kManagedStatic = mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig;
// Static property getters add the special-name flag that marks accessors in .NET metadata. A plain
// static method such as GetAllCameras uses kManagedStatic.
constexpr uint16_t kManagedStaticSpecial = kManagedStatic | mrt::kMethodSpecialName;
} // namespace

MRT_CLASS(Camera, Behaviour, kQuarnEngineImage, "QuarnEngine", "Camera")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    // The static fields are bound by member pointer, so the managed names and the members of
    // CameraStatics have to be changed together.
    c.StaticField("onPreCull", &CameraStatics::onPreCull);
    c.StaticField("onPreRender", &CameraStatics::onPreRender);
    c.StaticField("onPostRender", &CameraStatics::onPostRender);
    c.Method<&Camera::get_nearClipPlane>("get_nearClipPlane", kManagedSpecial);
    c.Method<&Camera::get_farClipPlane>("get_farClipPlane", kManagedSpecial);
    c.Method<&Camera::get_orthographicSize>("get_orthographicSize", kManagedSpecial);
    c.Method<&Camera::get_orthographic>("get_orthographic", kManagedSpecial);
    c.Method<&Camera::get_aspect>("get_aspect", kManagedSpecial);
    c.Method<&Camera::get_cullingMask>("get_cullingMask", kManagedSpecial);
    c.Method<&Camera::get_eventMask>("get_eventMask", kManagedSpecial);
    c.Method<&Camera::get_pixelRect>("get_pixelRect", kManagedSpecial);
    c.Method<&Camera::get_targetTexture>("get_targetTexture", kManagedSpecial);
    c.Method<&Camera::get_clearFlags>("get_clearFlags", kManagedSpecial);
    c.Method<&Camera::WorldToViewportPoint>("WorldToViewportPoint");
    c.Method<&Camera::ViewportToWorldPoint>("ViewportToWorldPoint");
    c.Method<&Camera::ScreenToWorldPoint>("ScreenToWorldPoint");
    c.Method<&Camera::ScreenPointToRay>("ScreenPointToRay");
    c.Method<&Camera::get_main>("get_main", kManagedStaticSpecial);
    c.Method<&Camera::get_allCamerasCount>("get_allCamerasCount", kManagedStaticSpecial);
    c.Method<&Camera::GetAllCameras>("GetAllCameras", kManagedStatic);
    c.Method<&Camera::RaycastTry>("RaycastTry", kManagedInternal);
    c.Method<&Camera::RaycastTry2D>("RaycastTry2D", kManagedInternal);
    c.Method<&Camera::FireOnPreCull>("FireOnPreCull", mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&Camera::FireOnPreRender>("FireOnPreRender", mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&Camera::FireOnPostRender>("FireOnPostRender", mrt::kMethodPrivate | mrt::kMethodHideBySig);
}

MRT_CLASS(ImageEffectTransformsToLDR, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ImageEffectTransformsToLDR") {}
MRT_CLASS(ImageEffectOpaque, mrt::corlib::Attribute, kQuarnEngineImage, "QuarnEngine", "ImageEffectOpaque") {}

// The slash in the name is the runtime's notation for a type nested in Camera.
MRT_CLASS(CameraCallback, mrt::MulticastDelegate, kQuarnEngineImage, "QuarnEngine", "Camera/CameraCallback")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.Method<&CameraCallback::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot |
                                                    mrt::kMethodHideBySig);
    mrt::RegisterAsyncInvoke<void(Camera*)>(c);
}

// Referenced by the registration of the internal calls, so that these
// classes are linked wherever the natives are.
void LinkCameraClass() {}
} // namespace QuarnEngine

namespace icall
{
using QuarnEngine::FromEngine;
using QuarnEngine::ToEngine;

namespace
{
::Camera& Self(QuarnEngine::Camera* self) { return *UnwrapSelfOrRaise<::Camera>(self); }

// Appends the wrappers of a list's live cameras from index `written`.
int32_t WriteCameras(const RenderManager::CameraList& list, mrt::ArrayOf<QuarnEngine::Camera*>* out, int32_t written)
{
    // Continues at the index passed in and ends with the next free one, so one list can be
    // appended after another in the same array.
    for (const PPtr<::Camera>& entry : list)
    {
        if (written >= out->Length())
            break;
        out->Items()[written++] = WrapperOf<QuarnEngine::Camera>(entry.Dereference());
    }
    return written;
}
} // namespace

float Camera_get_nearClipPlane(QuarnEngine::Camera* self) { return Self(self).GetNear(); }
float Camera_get_farClipPlane(QuarnEngine::Camera* self) { return Self(self).GetFar(); }
float Camera_get_orthographicSize(QuarnEngine::Camera* self) { return Self(self).GetOrthographicSize(); }
int32_t Camera_get_orthographic(QuarnEngine::Camera* self) { return ScriptingBool(Self(self).GetOrthographic()); }
float Camera_get_aspect(QuarnEngine::Camera* self) { return Self(self).GetAspect(); }
// The cast keeps all 32 bits, so a mask with every layer set reads as -1 in script.
int32_t Camera_get_cullingMask(QuarnEngine::Camera* self) { return int32_t(Self(self).GetCullingMask()); }
int32_t Camera_get_eventMask(QuarnEngine::Camera* self) { return int32_t(Self(self).GetEventMask()); }
void Camera_INTERNAL_get_pixelRect(QuarnEngine::Camera* self, QuarnEngine::Rect& value)
{
    const Rectf rect = Self(self).GetScreenViewportRect();
    value = QuarnEngine::Rect(rect.x, rect.y, rect.width, rect.height);
}
QuarnEngine::RenderTexture* Camera_get_targetTexture(QuarnEngine::Camera* self)
{
    return WrapperOf<QuarnEngine::RenderTexture>(Self(self).GetTargetTexture());
}
int32_t Camera_get_clearFlags(QuarnEngine::Camera* self) { return int32_t(Self(self).GetClearFlags()); }

QuarnEngine::Vector3 Camera_INTERNAL_CALL_WorldToViewportPoint(QuarnEngine::Camera* self,
                                                               QuarnEngine::Vector3& position)
{
    return FromEngine(Self(self).WorldToViewportPoint(ToEngine(position)));
}
QuarnEngine::Vector3 Camera_INTERNAL_CALL_ViewportToWorldPoint(QuarnEngine::Camera* self,
                                                               QuarnEngine::Vector3& position)
{
    return FromEngine(Self(self).ViewportToWorldPoint(ToEngine(position)));
}
QuarnEngine::Vector3 Camera_INTERNAL_CALL_ScreenToWorldPoint(QuarnEngine::Camera* self,
                                                             QuarnEngine::Vector3& position)
{
    return FromEngine(Self(self).ScreenToWorldPoint(ToEngine(position)));
}
QuarnEngine::Ray Camera_INTERNAL_CALL_ScreenPointToRay(QuarnEngine::Camera* self, QuarnEngine::Vector3& position)
{
    // Only x and y take part. Whatever the script put in z has no effect on the ray.
    const ::Ray ray = Self(self).ScreenPointToRay(Vector2f(position.x, position.y));
    QuarnEngine::Ray result;
    result.m_Origin = FromEngine(ray.origin);
    result.m_Direction = FromEngine(ray.direction);
    return result;
}

QuarnEngine::Camera* Camera_get_main() { return WrapperOf<QuarnEngine::Camera>(Quarn::FindMainCamera()); }

int32_t Camera_get_allCamerasCount()
{
    RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager the count is 0, which lets GetAllCameras accept even an empty array
    // and return 0.
    return manager != nullptr ? manager->GetCameraCount() : 0;
}

int32_t Camera_GetAllCameras(mrt::ArrayOf<QuarnEngine::Camera*>* cameras)
{
    if (cameras == nullptr)
        RaiseNullReferenceException("(null)");
    // The array may be longer than needed but not shorter, so a script gets an error instead of a
    // partial list.
    if (cameras->Length() < Camera_get_allCamerasCount())
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use "
                               "Camera.allCamerasCount to get the needed size.");
    // With two on-screen cameras, one off-screen camera and an array of five, the first call
    // returns 2, the second fills slot 2 and returns 3, slots 3 and 4 are set to null, and the
    // result is 3.
    int32_t written = 0;
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        written = WriteCameras(manager->GetOnscreenCameras(), cameras, written);
        written = WriteCameras(manager->GetOffscreenCameras(), cameras, written);
    }
    // Clears leftovers, so an array reused from an earlier call does not keep cameras that are
    // gone.
    for (int32_t i = written; i < cameras->Length(); ++i)
        cameras->Items()[i] = nullptr;
    return written;
}

QuarnEngine::GameObject* Camera_INTERNAL_CALL_RaycastTry(QuarnEngine::Camera* self, QuarnEngine::Ray& ray,
                                                         float distance, int32_t layerMask)
{
    // The mask argument is the caller's culling mask AND event mask; the
    // camera's own masks are taken instead, without the layer that ignores
    // raycasts (2).
    (void)layerMask;
    ::Camera& camera = Self(self);
    IRaycast* raycast = GetIRaycast();
    // The negated comparison refuses a NaN distance along with zero and negative ones.
    if (raycast == nullptr || !(distance >= 1.1920929e-7f))
        return nullptr;
    const Vector3f direction = ToEngine(ray.m_Direction);
    const float length = Magnitude(direction);
    // Guards the division below against a zero direction, and the negated form again turns away
    // NaN.
    if (!(length > 1e-5f))
        return nullptr;
    // A layer counts only if the camera both draws it and sends events to it. Culling mask
    // 0xFFFFFFFF and event mask 0x7 give 0x7, and clearing bit 2 leaves 0x3, which is layers 0 and
    // 1.
    const uint32_t mask = (camera.GetCullingMask() & camera.GetEventMask()) & ~4u;
    RaycastHit hit;
    // The direction is scaled to length 1, so the length of the script's vector does not affect
    // the reach: a direction of (0, 0, 10) is cast as (0, 0, 1).
    if (!raycast->Raycast(::Ray(ToEngine(ray.m_Origin), direction / length), distance, mask, hit))
        return nullptr;
    return WrapperOf<QuarnEngine::GameObject>(raycast->GetHitOwner(hit));
}

QuarnEngine::GameObject* Camera_INTERNAL_CALL_RaycastTry2D(QuarnEngine::Camera* self, QuarnEngine::Ray& ray,
                                                           float distance, int32_t layerMask)
{
    // No module provides 2-D physics in this system.
    (void)ray;
    (void)distance;
    (void)layerMask;
    // Called for its check alone: a dead camera raises here just as in the other instance natives,
    // before the null answer.
    Self(self);
    return nullptr;
}
} // namespace icall

void RegisterCameraInternalCalls()
{
    QuarnEngine::LinkCameraClass();
    // Each entry of the list becomes one registration, so a native added to the header's list
    // needs no change here.
    QUARN_CAMERA_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
