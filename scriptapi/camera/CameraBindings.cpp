#include "scriptapi/camera/CameraBindings.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtAction.h"
#include "scriptapi/EngineImage.h"
#include "scene/Behaviour.h"
#include "scene/GameObject.h"

namespace QuarnEngine
{
CameraStatics* GetCameraStatics() { return mrt::StaticFields<CameraStatics>(mrt::GetClass<Camera>()); }

void CameraCallback::Invoke(Camera* cam)
{
    void* args[] = {cam};
    mrt::InvokeDelegate(this, args);
}

namespace
{
void Fire(CameraCallback* callback, Camera* cam)
{
    if (callback != nullptr)
        callback->Invoke(cam);
}
} // namespace

void Camera::FireOnPreCull(Camera* cam) { Fire(GetCameraStatics()->onPreCull, cam); }
void Camera::FireOnPreRender(Camera* cam) { Fire(GetCameraStatics()->onPreRender, cam); }
void Camera::FireOnPostRender(Camera* cam) { Fire(GetCameraStatics()->onPostRender, cam); }

Camera* Camera::get_main() { return QUARN_ICALL(Camera_get_main)(); }

MRT_CLASS(Camera, Behaviour, kQuarnEngineImage, "QuarnEngine", "Camera")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSealed);
    c.StaticField("onPreCull", &CameraStatics::onPreCull);
    c.StaticField("onPreRender", &CameraStatics::onPreRender);
    c.StaticField("onPostRender", &CameraStatics::onPostRender);
    c.Method<&Camera::FireOnPreCull>("FireOnPreCull", mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&Camera::FireOnPreRender>("FireOnPreRender", mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&Camera::FireOnPostRender>("FireOnPostRender", mrt::kMethodPrivate | mrt::kMethodHideBySig);
    c.Method<&Camera::get_main>("get_main", mrt::kMethodPublic | mrt::kMethodStatic | mrt::kMethodHideBySig |
                                                mrt::kMethodSpecialName);
}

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
QuarnEngine::Camera* Camera_get_main() { return WrapperOf<QuarnEngine::Camera>(Quarn::FindMainCamera()); }
} // namespace icall

void RegisterCameraInternalCalls()
{
    QuarnEngine::LinkCameraClass();
    QUARN_CAMERA_INTERNAL_CALLS(QUARN_ICALL_REGISTER)
}
