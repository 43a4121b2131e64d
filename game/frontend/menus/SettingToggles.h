#pragma once
// Toggles of settings: a player preference (on by default), the texture
// quality, music, sound effects and the pause of a run; and the toggle that
// is always on (it refuses every change, so a tap does nothing).
#include "game/frontend/menus/MenuToggle.h"

namespace Game
{
// On while the preference reads 0 (a missing key reads 0).
struct PreferenceToggle : MenuToggle
{
    void Constructor() { MenuToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// The device quality; a change flips the stored flag.
struct QualityToggle : MenuToggle
{
    void Constructor() { MenuToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
    // Deactivates the toggle's object; a message it answers when sent.
    void HideSelf() { get_gameObject()->SetActive(false); }
};

struct MusicToggle : MenuToggle
{
    void Constructor() { MenuToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

struct SoundToggle : MenuToggle
{
    void Constructor() { MenuToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
};

// Pauses or resumes a run; outside the playing and paused states the value
// stays, so a tap does nothing. The run is paused and resumed by more than
// one button (and by the application going to the background), so while
// enabled the toggle follows the game's state changes: it shows the pause
// sign whenever the game runs, whichever button resumed it.
struct PauseToggle : MenuToggle
{
    void Constructor() { MenuToggle::Constructor(); }
    bool Value();
    void SetTo(bool value);
    void OnEnable();
    void OnDisable();
    void OnGameStateChanged(int32_t state);
};

// Always on; it is available in every row of buttons.
struct AlwaysOnToggle : MenuToggle
{
    void Constructor() { MenuToggle::Constructor(); }
    bool Value() { return true; }
    void SetTo(bool) {}
    bool Available() { return true; }
};
} // namespace Game
