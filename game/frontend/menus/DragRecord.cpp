/*
 * Turns one touch in screen coordinates into down, move and up calls on the button it began on, in
 * world space. Begin must come before Move, because Move needs the button, camera and last point
 * it stores.
 */
#include "game/frontend/menus/DragRecord.h"
#include "game/GameLiterals.h"
#include "game/frontend/menus/MenuButton.h"

namespace Game
{
namespace QE = QuarnEngine;

DragRecord* DragRecord::New() { return static_cast<DragRecord*>(mrt::ObjectNew(mrt::GetClass<DragRecord>())); }

QE::Vector3 DragRecord::WorldPoint(float x, float y)
{
    if (camera == nullptr || button == nullptr)
        mrt::RaiseNullReference();
    const float depth = button->get_transform()->get_position().z;
    return camera->ScreenToWorldPoint(QE::Vector3(x, y, depth));
}

void DragRecord::Begin(MenuButton* pressed, QE::Camera* through, float x, float y)
{
    // A live button still held gets its touch-up before the new one takes its place.
    if (QE::Object::op_Implicit(button))
        End();
    button = pressed;
    camera = through;
    lastPoint = WorldPoint(x, y);
    MenuButton::CallOnTouchDown(button, lastPoint);
}

void DragRecord::Move(QE::Vector3 screenPoint)
{
    const QE::Vector3 point = WorldPoint(screenPoint.x, screenPoint.y);
    const QE::Vector3 delta(point.x - lastPoint.x, point.y - lastPoint.y, point.z - lastPoint.z);
    // Each delta runs from the previous point: world x 2, 2.5, 2.25 gives 0.5, then -0.25.
    lastPoint = point;
    MenuButton::CallOnTouchMove(button, delta);
}

void DragRecord::End()
{
    MenuButton* held = button;
    // Cleared before the call, so an End from within the handler finds nothing held and sends no
    // second touch-up.
    button = nullptr;
    if (QE::Object::op_Implicit(held))
        MenuButton::CallOnTouchUp(held);
}

MRT_CLASS(DragRecord, mrt::Object, GameLiterals::kImage, "", "DragRecord")
{
    c.Field("button", &DragRecord::button, mrt::kFieldPrivate);
    c.Field("camera", &DragRecord::camera, mrt::kFieldPrivate);
    c.Field("lastPoint", &DragRecord::lastPoint, mrt::kFieldPrivate);
    c.Method<&DragRecord::Begin>("Begin");
    c.Method<&DragRecord::Move>("Move");
    c.Method<&DragRecord::End>("End");
    c.Method<&DragRecord::get_Button>("get_Button");
}
} // namespace Game
