#pragma once
// Buttons that act the moment they are touched (none keeps a press effect):
// start a run, leave the run or the menu, open a web link, and show the cloud
// save's status and ask the cloud store to synchronise.
#include "game/frontend/menus/MenuButton.h"

namespace Game
{
struct ShadowText;

// Starts a run and switches the view spawner on. No click sound.
struct PlayButton : MenuButton
{
    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// In the menu it closes the menu; anywhere else it leaves the run without a
// follow-up.
struct ExitButton : MenuButton
{
    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// Opens its link, or its fallback link when the first is not opened.
struct LinkButton : MenuButton
{
    mrt::String* url;
    mrt::String* fallbackUrl;

    void Constructor();
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// Shows the cloud save's status: 1 without network or while the cloud store
// reports a download pending, 2 when it is in step, 3 when the cloud is not
// available; each status shows its own object and text with the badge.
struct CloudStatusButton : MenuButton
{
    ShadowText* label;
    QuarnEngine::GameObject* statusBadge;
    QuarnEngine::GameObject* statusObject2;
    QuarnEngine::GameObject* statusObject1;
    QuarnEngine::GameObject* statusObject3;
    int32_t status;

    void Constructor() { MenuButton::Constructor(); }
    // The object of the current status (none for 0).
    QuarnEngine::GameObject* GetStateObject();
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    // A drag hides the status: the next frame shows it afresh.
    void OnTouchMove(QuarnEngine::Vector3 worldDelta);
    void Update();
};
} // namespace Game
