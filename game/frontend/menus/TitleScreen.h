#pragma once
// The title screen object of the game controller: it slides between its
// shown and its hidden viewport point of the interface camera, with a tween
// or at once. Its sub-screens (the title menu drawer) come with the title
// menus; until then it has none, so it is never in one and a slide out has no
// follow-up.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct TitleScreen : QuarnEngine::MonoBehaviour
{
    // Settings: viewport points with z the distance from the camera.
    QuarnEngine::Vector3 ShownPoint;
    QuarnEngine::Vector3 HiddenPoint;
    float SlideDuration;
    // Run-time state.
    bool IsIn;

    void Constructor() { SlideDuration = 1.0f; }
    bool get_IsIn() { return IsIn; }
    // Slides to the shown point, once: nothing while it is in.
    void SlideIn();
    void SlideOut(bool followUp);
    void SnapIn();
    void SnapOut();
    bool get_InSubScreen() { return false; }
    // Leaves the sub-screen; without one there is nothing to leave.
    void Back() {}

private:
    void SlideTo(QuarnEngine::Vector3 viewportPoint);
    void SnapTo(QuarnEngine::Vector3 viewportPoint);
};
} // namespace Game
