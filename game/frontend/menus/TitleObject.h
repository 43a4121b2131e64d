#pragma once
// The title menu object of the game controller: the title panel, whether the
// start gate stands on the slope, the slope's reveal effect, and the end of
// its intro, which the controller waits for before the title screen starts.
// The intro lasts a set time (none by default).
#include "game/frontend/menus/MenuPanel.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
// The title screen's reveal of the slope as far as the title object resets
// and replays it: its renderers at rest, and whether a reveal has finished.
// The staged fade and fill with their materials, particles and sounds come
// with the title screen's effects; until then no reveal runs, so none is
// ever done and a replay has nothing to repeat.
struct RevealEffect : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Renderer* FillRenderer;
    QuarnEngine::Renderer* FinalRenderer;
    QuarnEngine::Renderer* ExtraRenderer;
    bool Done;

    bool get_Done() { return Done; }
    // The fill renderer on, the final and the extra renderer off (each when set).
    void Reset();
    void Replay();
};

struct TitleObject : QuarnEngine::MonoBehaviour
{
    // Settings.
    MenuPanel* panel;
    float introTime;
    RevealEffect* slopeEffect;
    // Run-time state.
    bool gatePlaced;
    bool introFinished;
    float introElapsed;

    MenuPanel* get_Panel() { return panel; }
    bool get_GatePlaced() { return gatePlaced; }
    void set_GatePlaced(bool value) { gatePlaced = value; }
    bool get_IntroFinished() { return introFinished; }
    // Counts the intro's time; finished once it has passed.
    void Update();
    void ResetSlopeEffect();
    void ReplaySlopeEffect();
};
} // namespace Game
