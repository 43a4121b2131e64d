#include "game/frontend/TouchDragTracker.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/MenuButton.h"

namespace Game
{
namespace QE = QuarnEngine;

TouchDragTracker* TouchDragTracker::New()
{
    return static_cast<TouchDragTracker*>(mrt::ObjectNew(mrt::GetClass<TouchDragTracker>()));
}

float TouchDragTracker::DepthOf(QE::Camera* through, QE::Vector3 point)
{
    if (through == nullptr)
        mrt::RaiseNullReference();
    // The viewport point's z is the distance in front of the camera.
    return through->WorldToViewportPoint(point).z;
}

float TouchDragTracker::get_Depth()
{
    if (target == nullptr)
        mrt::RaiseNullReference();
    return DepthOf(camera, target->get_transform()->get_position());
}

void TouchDragTracker::Begin(MenuButton* button, QE::Camera* through, float x, float y)
{
    if (target != nullptr)
        End();
    if (button == nullptr || through == nullptr)
        mrt::RaiseNullReference();
    target = button;
    camera = through;
    lastPoint = camera->ScreenToWorldPoint(QE::Vector3(x, y, get_Depth()));
    MenuButton::CallOnTouchDown(target, lastPoint);
}

void TouchDragTracker::Move(float x, float y, float depth)
{
    if (target == nullptr || camera == nullptr)
        mrt::RaiseNullReference();
    const QE::Vector3 point = camera->ScreenToWorldPoint(QE::Vector3(x, y, depth));
    const QE::Vector3 delta(point.x - lastPoint.x, point.y - lastPoint.y, point.z - lastPoint.z);
    lastPoint = point;
    MenuButton::CallOnTouchMove(target, delta);
}

void TouchDragTracker::End()
{
    MenuButton* held = target;
    target = nullptr;
    // A button destroyed while held gets no notification.
    if (QE::Object::op_Implicit(held))
        MenuButton::CallOnTouchUp(held);
}

MRT_CLASS(TouchDragTracker, mrt::Object, GameLiterals::kImage, "", "TouchDragTracker")
{
    c.Field("target", &TouchDragTracker::target, mrt::kFieldPrivate);
    c.Field("lastPoint", &TouchDragTracker::lastPoint, mrt::kFieldPrivate);
    c.Field("camera", &TouchDragTracker::camera, mrt::kFieldPrivate);
    c.Method<&TouchDragTracker::get_Target>("get_Target", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TouchDragTracker::get_Depth>("get_Depth", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&TouchDragTracker::Begin>("Begin");
    c.Method<&TouchDragTracker::Move>("Move");
    c.Method<&TouchDragTracker::End>("End");
}
} // namespace Game
