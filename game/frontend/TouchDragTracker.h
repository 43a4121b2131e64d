#pragma once
// One finger's hold on a menu button: the button the touch began on, the last
// world point of the touch and the camera that converts its screen points.
// Begin presses the button at the touch's world point, Move drags it by the
// world movement since the previous point, End releases it. A new begin while
// a button is held ends that hold first, so a button gets one end per begin.
#include "scriptapi/camera/CameraBindings.h"

namespace Game
{
struct MenuButton;

struct TouchDragTracker : mrt::Object
{
    MenuButton* target;
    QuarnEngine::Vector3 lastPoint;
    QuarnEngine::Camera* camera;

    static TouchDragTracker* New();
    MenuButton* get_Target() const { return target; }
    // The button's depth seen through the tracker's camera: its distance from
    // the camera along the view direction, where screen points of the touch
    // meet the button's plane.
    float get_Depth();
    void Begin(MenuButton* button, QuarnEngine::Camera* through, float x, float y);
    void Move(float x, float y, float depth);
    // Releases a target that still exists and forgets it.
    void End();

    // The depth of a point seen through a camera (see get_Depth).
    static float DepthOf(QuarnEngine::Camera* through, QuarnEngine::Vector3 point);
};
} // namespace Game
