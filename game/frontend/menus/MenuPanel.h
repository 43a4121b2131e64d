#pragma once
// A piece of the interface that slides in and out of view: it moves its own
// transform between two points given in viewport coordinates of the menu
// camera (the game controller's interface camera, or the main camera while
// no controller exists), plays a sound as each move starts, and switches its
// object on before a show and off (or destroys it) after a hide.
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct SoundAsset;

struct MenuPanel : QuarnEngine::MonoBehaviour
{
    // What the panel does when it starts.
    enum StartModes : int32_t
    {
        kStartHidden = 0,
        kStartShown = 1,
        kStartSlideIn = 2,
    };

    // Settings.
    QuarnEngine::Vector3 ShownPoint;
    QuarnEngine::Vector3 HiddenPoint;
    float ShowDuration;
    float HideDuration;
    SoundAsset* ShowSound;
    SoundAsset* HideSound;
    int32_t StartMode;
    bool DestroyOnHide;
    bool KeepActive;

    // Run-time state: shown or hidden since the start of the last move, and
    // whether the next switch-on by others schedules the deferred action.
    bool IsShown;
    bool DeferredActionArmed;

    void Constructor();
    bool get_IsShown() const { return IsShown; }

    void Show();
    void ShowImmediate();
    void Hide();
    void HideImmediate();
    // Slides a shown panel to another viewport point; the shown point stays.
    void MoveTo(float x, float y, float z);
    // Puts a shown panel at its shown point at once.
    void Reanchor();
    // After a hide: destroy, keep, or stop and switch off the object.
    void Deactivate();
    void Start();
    // What the start mode does. It is also the deferred action, run by name
    // on the frame after the panel was switched on by others, so that such a
    // panel returns to its configured start state.
    void ApplyStartMode();
    // Switched on (OnEnable): not shown, a pending deactivation dropped, and
    // the deferred action scheduled for the next frame while armed.
    void ResetShownState();
    // Switched off (OnDisable).
    void ArmDeferredAction() { DeferredActionArmed = true; }
    void OnEnable() { ResetShownState(); }
    void OnDisable() { ArmDeferredAction(); }

private:
    QuarnEngine::Vector3 WorldPoint(QuarnEngine::Vector3 viewportPoint);
    void CancelDeferredAction();
    void CancelDeactivate();
    void SlideTo(QuarnEngine::Vector3 viewportPoint, float duration);
};
} // namespace Game
