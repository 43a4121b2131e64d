#pragma once
// Buttons of the title menus: the item badge that opens the menu, the
// leaderboard button, the play button of a panel, and the page steps of the
// popup viewer.
#include "game/frontend/menus/MenuButton.h"

namespace Game
{
struct MenuPanel;
struct SocialResultHandler;

// Opens the menu. When enabled it shows its badge while an item waits to be
// seen, and moves its icon aside while an affordable item waits to be
// unlocked.
struct ItemBadgeButton : MenuButton
{
    QuarnEngine::Vector3 NormalIconPosition;
    QuarnEngine::Vector3 AltIconPosition;
    QuarnEngine::GameObject* Badge;
    bool UseAltIconPosition;

    void Constructor();
    bool get_UseAltIconPosition() { return UseAltIconPosition; }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void OnEnable();
};

// Signs in (at once when signed in already) and shows the leaderboard of the
// selection screen's entry, or of the controller's high-score table without
// one; a failed sign-in shakes the button with its error sound. One answer
// per wait, however often it is touched meanwhile.
struct LeaderboardButton : MenuButton
{
    SoundAsset* ErrorSound;
    // Run-time state: the handler while a sign-in answer is awaited.
    SocialResultHandler* pendingHandler;

    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void OnSignInResult(bool success);
    void OnEnable();
};

// Starts a run and makes its run panel show at once when it starts.
struct PanelPlayButton : MenuButton
{
    MenuPanel* RunPanel;

    void Constructor() { MenuButton::Constructor(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};

// One page forward (or back) in the popup viewer, with a scale punch from the
// button's resting scale.
struct StepButton : MenuButton
{
    bool Step;
    QuarnEngine::Vector3 RestingScale;

    void Constructor();
    void Awake() { RestingScale = get_transform()->get_localScale(); }
    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
};
} // namespace Game
