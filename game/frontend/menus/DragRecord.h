#pragma once
// One finger's hold on a menu button: the button, the camera the touch was
// tested through and the last world point, with the three steps of a drag
// (begin presses the button, move drags it, end releases it).
#include "scriptapi/camera/CameraBindings.h"

namespace Game
{
struct MenuButton;

struct DragRecord : mrt::Object
{
    MenuButton* button;
    QuarnEngine::Camera* camera;
    QuarnEngine::Vector3 lastPoint;

    static DragRecord* New();
    // Ends a drag still held, then presses the button at the touch's world
    // point at the depth of the button.
    void Begin(MenuButton* pressed, QuarnEngine::Camera* through, float x, float y);
    // Drags the button by the world movement since the last point.
    void Move(QuarnEngine::Vector3 screenPoint);
    // Releases the button and forgets it.
    void End();
    MenuButton* get_Button() const { return button; }

private:
    QuarnEngine::Vector3 WorldPoint(float x, float y);
};
} // namespace Game
