#pragma once
// The toggles of the title's screens. Each shows one screen of the game
// controller; turning one on first closes every other screen (in its own
// order) and lets the popup viewer make way, so at most one screen is up;
// turning it off hides only its own screen. The rank and high-score toggles
// save before any screen changes. PopupToggle opens the help archive as the
// seventh screen.
#include "game/frontend/menus/MenuToggle.h"

namespace Game
{
// The goal review (the controller's menu screen).
struct RankScreenToggle : ScreenToggle
{
    void Constructor() { ScreenToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// The optional overlay D.
struct ExtraScreenToggle : ScreenToggle
{
    void Constructor() { ScreenToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// The high-score screen (the controller's HUD panel).
struct HighScoreToggle : ScreenToggle
{
    void Constructor() { ScreenToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// The news screen (the optional overlay C): off without one.
struct NewsToggle : ScreenToggle
{
    void Constructor() { ScreenToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// The overlay panel A.
struct PanelToggle : ScreenToggle
{
    void Constructor() { ScreenToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// The overlay panel B.
struct OverlayToggle : ScreenToggle
{
    void Constructor() { ScreenToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// The popup viewer on the help archive.
struct PopupToggle : ScreenToggle
{
    void Constructor() { ScreenToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
    // The per-frame refresh: the objects by the value, materials untouched.
    void Refresh() { ShowObjects(Value()); }
};
} // namespace Game
