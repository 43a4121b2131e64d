#pragma once
// The two-state button. Its value lives in the system it controls: a touch
// reads the value, writes its negation and reads it back; only when the value
// really changed does it click and show its on or off object (and give its
// renderers the on or off material). A subclass may refuse a change.
//
// ScreenToggle is the toggle of one title screen: its value is whether its
// screen is shown, and every frame it shows its objects by that value, so a
// screen closed elsewhere turns its toggle off by the next frame.
#include "game/frontend/menus/MenuButton.h"

namespace Game
{
struct MenuToggle : MenuButton
{
    // Settings.
    QuarnEngine::GameObject* OnObject;
    QuarnEngine::GameObject* OffObject;
    QuarnEngine::Renderer* RendererA;
    QuarnEngine::Renderer* RendererB;
    QuarnEngine::Material* OnMaterial;
    QuarnEngine::Material* OffMaterial;

    void Constructor() { MenuButton::Constructor(); }
    // The value and its change, supplied by each subclass (virtual).
    bool get_Value();
    void set_Value(bool value);
    // Names the title menus' callers use for the same operations.
    bool GetValue() { return get_Value(); }
    void SetValue(bool value) { set_Value(value); }

    void OnTouchDown(QuarnEngine::Vector3 worldPoint);
    void OnEnable();
    void UpdateVisual();
    // The on and off objects by the value, materials left as they are.
    void ShowObjects(bool value);
};

struct ScreenToggle : MenuToggle
{
    void Constructor() { MenuToggle::Constructor(); }
    // The per-frame refresh (virtual): the on and off objects by the value.
    void Refresh();
    static void CallRefresh(ScreenToggle* toggle);
    void Update() { CallRefresh(this); }
};
} // namespace Game
