#pragma once
// The run's score multiplier while it is 2 or more: its text in a colour
// between a low and a high one, an object per value and per unlocked level,
// a punch when it rises and, when it drops back below the smallest value
// shown, a shake, the drop object of the value it fell from and the panel
// hidden a little later. It follows the combo meter's change event.
#include "game/frontend/TweenConfig.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
struct ComboChangedHandler;
struct MenuPanel;
struct ShadowText;
struct MultiplierDisplay;

struct MultiplierDisplayStatics
{
    MultiplierDisplay* Instance;
};

struct MultiplierDisplay : QuarnEngine::MonoBehaviour
{
    // Settings.
    QuarnEngine::GameObject* punchTarget;
    ShadowText* label;
    mrt::ArrayOf<QuarnEngine::GameObject*>* digitObjects;
    mrt::ArrayOf<QuarnEngine::Renderer*>* levelRenderers;
    mrt::ArrayOf<QuarnEngine::GameObject*>* levelObjects;
    mrt::ArrayOf<QuarnEngine::GameObject*>* dropObjects;
    int32_t minShown;
    int32_t maxColourAt;
    QuarnEngine::Color colourLow;
    QuarnEngine::Color colourHigh;
    QuarnEngine::Material* activeMaterial;
    QuarnEngine::Material* droppedMaterial;
    MenuPanel* panel;

    // Run-time state.
    int32_t current;
    int32_t levelCount;
    TweenConfig* punchConfig;
    TweenConfig* dropConfig;
    ComboChangedHandler* changeHandler;

    static MultiplierDisplayStatics& Statics();
    static MultiplierDisplay* get_Instance() { return Statics().Instance; }
    static void set_Instance(MultiplierDisplay* value) { Statics().Instance = value; }

    void Constructor();
    void Awake() { set_Instance(this); }
    // Start-up: follows the combo meter's changes.
    void Subscribe();
    void Start() { Subscribe(); }
    void OnDestroy();

    void OnMultiplierChanged(int32_t value);
    // Every digit and drop object off, only the level object of the rank's
    // unlocked levels on, the text empty and no value shown.
    void Reset();
    void HidePanel();
    void ClearCurrent() { current = 0; }
    int32_t get_Current() const { return current; }

    // The label's colour for a value: the low colour at 2, the high one from
    // maxColourAt on.
    QuarnEngine::Color ColourFor(int32_t value) const;

private:
    void Dropped();
    void Shown(int32_t value);
    void Punch(TweenConfig* config);
};
} // namespace Game
