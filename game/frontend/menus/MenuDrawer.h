#pragma once
// The sliding tray of menu buttons on the title screen, itself a toggle whose
// value is whether it is open. When it wakes it lays out its row from its
// button prefabs (those available, without gaps), puts the end cap behind the
// last one and works out how far it slides to open. It has three places:
// hidden (out of view), closed (only its handle shows) and open. A tap flips
// between closed and open; closing also closes every title screen. A badge
// on the drawer shows the picture of the first news entry not seen yet.
// The places are viewport points of the controller's interface camera,
// turned into world points each time they are used.
#include "game/frontend/menus/MenuToggle.h"

namespace Game
{
struct MenuDrawer : MenuToggle
{
    enum DrawerState : int32_t
    {
        kHidden = 0,
        kClosed = 1,
        kOpen = 2,
    };

    // Settings.
    QuarnEngine::Vector3 hiddenPoint;
    QuarnEngine::Vector3 closedPoint;
    QuarnEngine::Vector3 openOffset;
    float slideDuration;
    SoundAsset* openSound;
    SoundAsset* closeSound;
    mrt::ArrayOf<MenuButton*>* buttonPrefabs;
    QuarnEngine::Vector3 firstSlot;
    QuarnEngine::Vector3 slotStep;
    QuarnEngine::Transform* endCap;
    QuarnEngine::Vector3 endCapGap;
    QuarnEngine::Vector3 openMargin;
    QuarnEngine::Renderer* badge;
    QuarnEngine::Vector3 badgeClosedPosition;
    QuarnEngine::Vector3 badgeOpenPosition;
    // Run-time state.
    int32_t state;
    mrt::String* badgePicture;

    void Constructor();
    void Awake() { LayOutButtons(); }
    void OnEnable();

    bool get_IsOpen() { return state == kOpen; }
    int32_t get_State() { return state; }
    bool Value() { return get_IsOpen(); }
    void SetTo(bool value);
    void Open();
    void Close();
    // Slides out of view; with deactivateAfter the drawer is switched off once
    // the slide is done (unless it is shown again first).
    void Hide(bool deactivateAfter);
    void HideImmediate();
    // From hidden only: slides (or jumps) back to the closed place.
    void Show();
    void ShowImmediate();
    // Closes the title's screens and lets the popup viewer make way.
    static void CloseAllScreens();
    void Deactivate();
    void OnTouchMove(QuarnEngine::Vector3 worldDelta);

    // The controller's names for the same steps.
    void SlideIn() { Show(); }
    void SnapIn() { ShowImmediate(); }
    void SlideOut(bool followUp) { Hide(followUp); }
    void SnapOut() { HideImmediate(); }
    void SlideAside() { Open(); }
    bool get_InSubScreen() { return get_IsOpen(); }
    void Back() { Close(); }

    void LayOutButtons();
    void Reposition();
    void RefreshBadge();
    void SlideBadgeClosed();

private:
    QuarnEngine::Vector3 ClosedPlace();
    QuarnEngine::Vector3 OpenPlace();
    QuarnEngine::Vector3 HiddenPlace();
    void SlideTo(QuarnEngine::Vector3 place);
    void PlaceAt(QuarnEngine::Vector3 place);
    void MoveBadge(QuarnEngine::Vector3 localPosition);
    void ActivateIfNeeded();
    bool BadgeShown();
};
} // namespace Game
